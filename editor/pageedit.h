#pragma once

#include <QPlainTextEdit>

class PageDocument;

// The plain text editor of a page: what is typed or pasted goes into the page's document with
// the page's own line breaks (see PageDocument::insertText).
class PageEdit : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit PageEdit(QWidget *parent = nullptr);

    void setPage(PageDocument *page);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    void insert(const QString &text);

    PageDocument *page = nullptr;
};
