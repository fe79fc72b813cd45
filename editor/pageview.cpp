#include "editor/pageview.h"

#include "core/markup.h"
#include "core/pagelimits.h"
#include "core/pagestore.h"
#include "core/titles.h"
#include "core/wikitohtml.h"
#include "editor/missinglinks.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

PageView::PageView(QWidget *parent) : QTextBrowser(parent) {}

void PageView::setStore(const PageStore &store)
{
    this->store = store;
}

void PageView::showPage(const QString &text)
{
    if (rendersAsHtml(text)) {
        setHtml(wikiToHtml(lineFeedText(text), QString()));
        if (!store.dir().isEmpty())
            markMissingPageLinks(document(), [this](const QString &title) {
                return namesPageFile(title) && store.stampOf(title).exists;
            });
        return;
    }
    QString note = QStringLiteral("Cette page est trop grande pour être mise en forme : elle est "
                                  "affichée en texte brut.");
    if (text.size() > previewLength)
        note += QStringLiteral(" Seul son début est affiché ; le mode édition la montre en "
                               "entier.");
    showPlainText(note, text);
}

void PageView::showPlainText(const QString &note, const QString &text)
{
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
    const QString scheme = name.scheme();
    const bool image = type == QTextDocument::ImageResource;
    QByteArray data;
    bool found = false;
    if (scheme == QLatin1String("qrc") ||
        (scheme.isEmpty() && name.path().startsWith(QLatin1Char(':')))) {
        const QVariant embedded = QTextBrowser::loadResource(type, name);
        data = embedded.toByteArray();
        found = !embedded.isNull();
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
