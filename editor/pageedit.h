#pragma once

#include <QPlainTextEdit>

QT_BEGIN_NAMESPACE
class QMenu;
QT_END_NAMESPACE

struct Attached;
class MarkupHighlighter;
class PageDocument;
class TitleCompletion;

// The plain text editor of a page: what is typed or pasted goes into the page's document with
// the page's own line breaks (see PageDocument::insertText). Titles are completed after "[[",
// and the context menu offers the corrections of a misspelled word.
class PageEdit : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit PageEdit(QWidget *parent = nullptr);

    void setPage(PageDocument *page);
    PageDocument *page() const { return pageDocument; }
    void setHighlighter(MarkupHighlighter *highlighter);
    TitleCompletion *titleCompletion() const { return completion; }

    // The context menu at pos: the corrections of the misspelled word there, if any, above the
    // usual entries. The caller owns it.
    QMenu *createContextMenu(const QPoint &pos);
    // The fixed-width font of the system, or the usual one; the size stays.
    void setFixedFont(bool fixed);
    // Copies the files into the wiki and inserts their markup at the cursor
    // (editor/attachmentinsert.h); the files that could not be copied are said in a message box.
    void attachFiles(const QStringList &paths);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    // Files and images (pasted or dropped) go into the wiki, their markup into the page.
    void insertFromMimeData(const QMimeData *source) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void insert(const QString &text);
    void insertAttached(const Attached &attached);

    PageDocument *pageDocument = nullptr;
    MarkupHighlighter *highlighter = nullptr;
    TitleCompletion *completion;
};
