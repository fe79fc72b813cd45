#pragma once

#include "core/pagestore.h"

#include <QTextBrowser>

QT_BEGIN_NAMESPACE
class QByteArray;
class QImage;
QT_END_NAMESPACE

// The rendered view of a page. It renders short pages as HTML and shows longer ones as plain
// text under a note, and it loads the images and style sheets that a page refers to only from
// regular files of bounded size: anything else shows as a missing image.
class PageView : public QTextBrowser
{
    Q_OBJECT

public:
    explicit PageView(QWidget *parent = nullptr);

    // The folder whose pages the links lead to: links to pages it does not hold are shown
    // as pages to create.
    void setStore(const PageStore &store);

    // Shows the page text rendered, or as plain text when rendering it would hold the window.
    void showPage(const QString &text);
    // Shows a note, then the beginning of the text as plain text.
    void showPlainText(const QString &note, const QString &text);

    QVariant loadResource(int type, const QUrl &name) override;

    static QImage missingImage();
    static QImage decodeImage(const QByteArray &data);

private:
    PageStore store;
};
