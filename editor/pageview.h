#pragma once

#include "core/pagestore.h"

#include <QPointer>
#include <QTextBrowser>

#include <memory>

QT_BEGIN_NAMESPACE
class QByteArray;
class QImage;
QT_END_NAMESPACE

// The rendered view of a page. It renders short pages as HTML at once, longer ones away from
// the window's thread (showing a note meanwhile), and shows the longest as plain text under a
// note. It loads the images and style sheets that a page refers to only from regular files of
// bounded size: anything else shows as a missing image. Relative paths are read in the wiki
// folder.
class PageView : public QTextBrowser
{
    Q_OBJECT

public:
    explicit PageView(QWidget *parent = nullptr);
    ~PageView() override;

    // The folder whose pages the links lead to: links to pages it does not hold are shown
    // as pages to create.
    void setStore(const PageStore &store);

    // Shows the page text rendered, or as plain text when rendering it would hold the window.
    void showPage(const QString &text);
    // Shows a note, then the beginning of the text as plain text.
    void showPlainText(const QString &note, const QString &text);

    // Whether a page given to showPage is still being rendered.
    bool isRendering() const { return rendering != nullptr; }

    QVariant loadResource(int type, const QUrl &name) override;

    // An image or style sheet that a page refers to, loaded as the view loads them.
    static QVariant pageResource(int type, const QUrl &name);
    // The resource that a page of the wiki folder refers to by name: a relative path is in the
    // wiki folder (as "fichiers/photo.png", core/attachments.h), whatever the program's own
    // folder. Any other name stays as it is.
    static QUrl resourceInWiki(const QString &folder, const QUrl &name);
    static QImage missingImage();
    static QImage decodeImage(const QByteArray &data);

signals:
    // A page given to showPage is in the view (rendered or as plain text).
    void pageShown();

private:
    void renderInBackground(const QString &text);
    // Shows the page as plain text under the note that says why.
    void showTooLong(const QString &text);
    struct Rendering;
    void takeRendering(const std::shared_ptr<Rendering> &done);
    void stopRendering();

    PageStore store;
    // The rendering of the page last given to showPage, while it is made.
    std::shared_ptr<Rendering> rendering;
    // The last document rendered away from the window's thread, which the view owns.
    QPointer<QTextDocument> rendered;
};
