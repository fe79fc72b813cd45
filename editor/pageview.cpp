#include "editor/pageview.h"

#include "core/markup.h"
#include "core/pagelimits.h"
#include "core/pagestore.h"
#include "core/titles.h"
#include "core/wikitohtml.h"
#include "editor/lineblocks.h"
#include "editor/missinglinks.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTextCursor>
#include <QTextDocument>
#include <QThread>

#include <QUrl>
#include <atomic>

namespace {

// A page's rendering made away from the window's thread: it loads what the page refers to as
// the view does, from whichever thread it is in.
class RenderedDocument : public QTextDocument
{
public:
    explicit RenderedDocument(const QString &folder) : folder(folder) {}
    QVariant loadResource(int type, const QUrl &name) override
    {
        return PageView::pageResource(type, PageView::resourceInWiki(folder, name));
    }

private:
    const QString folder;
};

QString renderingNote()
{
    return QStringLiteral("Mise en forme de la page…");
}

// Marks the links to pages that do not exist; once cancelled is set, asks no more.
void markMissingLinks(QTextDocument *document, const PageStore &store,
                      const std::atomic<bool> *cancelled = nullptr)
{
    if (store.dir().isEmpty())
        return;
    markMissingPageLinks(document, [&store, cancelled](const QString &title) {
        return (cancelled && *cancelled) || (namesPageFile(title) && store.stampOf(title).exists);
    });
}

} // namespace

// A rendering in the making: the thread sets page when it is done, unless cancelled first, or
// tooLong when the page is to be shown as plain text after all.
struct PageView::Rendering
{
    std::atomic<bool> cancelled{false};
    std::unique_ptr<QTextDocument> page;
    bool tooLong = false;
    QString text;
};

PageView::PageView(QWidget *parent) : QTextBrowser(parent) {}

// The threads that still render end before the view goes: what they use goes with the program.
PageView::~PageView()
{
    stopRendering();
    for (QThread *worker : findChildren<QThread *>(QString(), Qt::FindDirectChildrenOnly))
        worker->wait();
}

void PageView::setStore(const PageStore &store)
{
    this->store = store;
}

void PageView::showPage(const QString &text)
{
    stopRendering();
    if (rendersAsHtml(text)) {
        setHtml(wikiToHtml(lineFeedText(text), QString()));
        splitLinesIntoBlocks(document());
        markMissingLinks(document(), store);
        emit pageShown();
        return;
    }
    if (rendersInBackground(text)) {
        renderInBackground(text);
        return;
    }
    showTooLong(text);
}

void PageView::showTooLong(const QString &text)
{
    QString note = QStringLiteral("Cette page est trop grande pour être mise en forme : elle est "
                                  "affichée en texte brut.");
    if (text.size() > previewLength)
        note += QStringLiteral(" Seul son début est affiché ; le mode édition la montre en "
                               "entier.");
    showPlainText(note, text);
    emit pageShown();
}

// The HTML is made and parsed into a document of its own in another thread; the view then
// takes that document whole, and lays it out in steps. The side box goes above the body, so
// that the body is in no table, which the view would lay out whole.
void PageView::renderInBackground(const QString &text)
{
    setPlainText(renderingNote());
    const PageStore pages = store;
    QThread *gui = thread();
    auto made = std::make_shared<Rendering>();
    rendering = made;
    QThread *worker = QThread::create([this, text, pages, gui, made] {
        auto page = std::make_unique<RenderedDocument>(pages.dir());
        page->setHtml(wikiToLongPageHtml(lineFeedText(text)));
        if (made->cancelled)
            return;
        if (!showsRenderedTables(text.size(), longestTableLength(page.get()))) {
            made->tooLong = true;
            made->text = text;
            QMetaObject::invokeMethod(
                this, [this, made] { takeRendering(made); }, Qt::QueuedConnection);
            return;
        }
        splitLinesIntoBlocks(page.get(), &made->cancelled);
        if (made->cancelled)
            return;
        markMissingLinks(page.get(), pages, &made->cancelled);
        if (made->cancelled)
            return;
        page->moveToThread(gui);
        made->page = std::move(page);
        QMetaObject::invokeMethod(
            this, [this, made] { takeRendering(made); }, Qt::QueuedConnection);
    });
    worker->setParent(this);
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start(QThread::LowPriority);
}

void PageView::takeRendering(const std::shared_ptr<Rendering> &done)
{
    if (done != rendering || !(done->page || done->tooLong))
        return;
    rendering.reset();
    if (done->tooLong) {
        showTooLong(done->text);
        return;
    }
    QTextDocument *page = done->page.release();
    page->setParent(this);
    page->setDefaultFont(document()->defaultFont());
    QPointer<QTextDocument> previous = rendered;
    rendered = page;
    setDocument(page);
    if (previous)
        previous->deleteLater();
    emit pageShown();
}

// Whatever the thread still renders is thrown away.
void PageView::stopRendering()
{
    if (rendering)
        rendering->cancelled = true;
    rendering.reset();
}

void PageView::showPlainText(const QString &note, const QString &text)
{
    stopRendering();
    setPlainText(note + QLatin1String("\n\n") + previewLines(text));
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    cursor.mergeCharFormat(bold);
}

QImage PageView::missingImage()
{
    QImage image(QStringLiteral(":/qt-project.org/styles/commonstyle/images/file-16.png"));
    if (image.isNull()) {
        image = QImage(16, 16, QImage::Format_ARGB32);
        image.fill(Qt::lightGray);
    }
    return image;
}

QImage PageView::decodeImage(const QByteArray &data)
{
    QByteArray bytes = data;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > maxImagePixels)
        return missingImage();
    QImage image = reader.read();
    if (image.isNull() || qint64(image.width()) * image.height() > maxImagePixels)
        return missingImage();
    return image;
}

// The data of a "data:" URL, which the page itself holds.
static QByteArray dataUrlContent(const QUrl &url)
{
    const QByteArray encoded = url.toEncoded(QUrl::RemoveScheme);
    const int comma = encoded.indexOf(',');
    if (comma < 0)
        return QByteArray();
    const QByteArray payload = QByteArray::fromPercentEncoding(encoded.mid(comma + 1));
    if (encoded.left(comma).endsWith(";base64"))
        return QByteArray::fromBase64(payload);
    return payload;
}

// A refused resource is answered with something that is not null: for a null answer the
// document, and the image handler after it, would open the file themselves.
QVariant PageView::loadResource(int type, const QUrl &name)
{
    return pageResource(type, resourceInWiki(store.dir(), name));
}

QUrl PageView::resourceInWiki(const QString &folder, const QUrl &name)
{
    const QString path = name.path();
    if (folder.isEmpty() || !name.scheme().isEmpty() || !name.authority().isEmpty() ||
        path.isEmpty() || path.startsWith(QLatin1Char('/')) || path.startsWith(QLatin1Char(':')))
        return name;
    return QUrl::fromLocalFile(folder + QLatin1Char('/') + path);
}

QVariant PageView::pageResource(int type, const QUrl &name)
{
    const QString scheme = name.scheme();
    const bool image = type == QTextDocument::ImageResource;
    QByteArray data;
    bool found = false;
    if (scheme == QLatin1String("qrc") ||
        (scheme.isEmpty() && name.path().startsWith(QLatin1Char(':')))) {
        const QString path = name.path();
        QFile embedded(path.startsWith(QLatin1Char(':')) ? path : QLatin1Char(':') + path);
        found = embedded.size() <= maxResourceSize && embedded.open(QIODevice::ReadOnly);
        if (found)
            data = embedded.readAll();
    } else if (scheme == QLatin1String("data")) {
        data = dataUrlContent(name);
        found = true;
    } else if (scheme.isEmpty() || name.isLocalFile()) {
        const QString path = scheme.isEmpty() ? name.path() : name.toLocalFile();
        found = !path.isEmpty() && PageStore::readRegularFile(path, maxResourceSize, true, &data);
    }
    if (image)
        return found ? decodeImage(data) : missingImage();
    if (!found || data.isNull())
        return QByteArray("", 0);
    return data;
}
