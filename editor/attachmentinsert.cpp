/*
 * Turns dropped or pasted data into files of the wiki's folder of files and into the markup that
 * shows or links them. attachMimeData() prefers local files and falls back to the image; both ways
 * store their bytes through addThroughDoor(), which gives up at once when the wiki is busy. Markup
 * and failure messages gather in one Attached, so some files can succeed while others fail. The
 * data must not be null there, which bringsAttachments() checks beforehand.
 */
#include "editor/attachmentinsert.h"

#include "core/attachments.h"
#include "core/pagestore.h"
#include "core/wiki.h"
#include "core/wikiwrite.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QMimeData>
#include <QUrl>

namespace {

QStringList localFiles(const QMimeData *data)
{
    QStringList paths;
    if (!data->hasUrls())
        return paths;
    // Web addresses are skipped, so a mixed drop yields its local files alone.
    for (const QUrl &url : data->urls()) {
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            paths << url.toLocalFile();
    }
    return paths;
}

// Judges by the content, not the file name: PNG bytes in a file named notes.txt count as an image.
bool isImage(const QByteArray &bytes)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return !QImageReader::imageFormat(&buffer).isEmpty();
}

QString markupOf(const QString &name, bool image)
{
    return image ? attachmentImageMarkup(name) : attachmentLinkMarkup(name);
}

// Writes bytes under name (made unique) through the wiki's door, without waiting for another
// writer: the window never waits. The name taken, or a null string and the reason.
QString addThroughDoor(Wiki *wiki, const QString &name, const QByteArray &bytes, QString *error)
{
    QString written;
    bool added = false;
    // Two outcomes are kept apart: ran tells whether the work was run at all, added whether the
    // file was stored. When it was not run, addFile() has set no reason, so the busy message is
    // given instead.
    const bool ran =
        wiki->change([&](WikiWrite &write) { added = write.addFile(name, bytes, &written, error); },
                     Wiki::Wait::No);
    if (!ran) {
        *error = Wiki::busyReason();
        return QString();
    }
    return added ? written : QString();
}

void append(Attached *attached, const QString &markup)
{
    // The line feed goes between entries only: two files give "first\nsecond", with none at the
    // end.
    if (!attached->markup.isEmpty())
        attached->markup += QLatin1Char('\n');
    attached->markup += markup;
}

} // namespace

bool bringsAttachments(const QMimeData *data)
{
    if (!data)
        return false;
    if (!localFiles(data).isEmpty())
        return true;
    // A picture that comes with text does not count, which leaves such data to be pasted as text.
    return data->hasImage() && !data->hasText();
}

Attached attachFiles(Wiki *wiki, const QStringList &paths)
{
    Attached attached;
    // Empty when the folder does not exist yet; the test below then never takes a file as already
    // inside it.
    const QString folder = QFileInfo(attachmentsFolder(wiki->dir())).canonicalFilePath();
    for (const QString &path : paths) {
        const QFileInfo file(path);
        const qint64 size = PageStore::regularFileSize(path);
        const QString quoted = QStringLiteral("« ") + path + QStringLiteral(" » : ");
        if (size < 0) {
            attached.failures << quoted + QStringLiteral("ce n'est pas un fichier ordinaire");
            continue;
        }
        if (size > maxAttachmentSize) {
            attached.failures << quoted + QStringLiteral("fichier trop grand (plus de %1 Mo)")
                                              .arg(maxAttachmentSize / (1024 * 1024));
            continue;
        }
        QByteArray bytes;
        // The limit is passed again because the file can grow after its size was read.
        if (!PageStore::readRegularFile(path, maxAttachmentSize, true, &bytes)) {
            attached.failures << quoted + QStringLiteral("lecture impossible");
            continue;
        }
        // A file of the wiki's own folder of files is linked as it is.
        if (!folder.isEmpty() && file.canonicalPath() == folder && !file.isSymLink() &&
            attachmentNameRefusal(file.fileName()).isEmpty()) {
            append(&attached, markupOf(file.fileName(), isImage(bytes)));
            continue;
        }
        QString error;
        const QString name =
            addThroughDoor(wiki, cleanAttachmentName(file.fileName()), bytes, &error);
        if (name.isNull()) {
            attached.failures << quoted + error;
            continue;
        }
        // The markup uses the name returned, which can differ from the file's own once cleaned and
        // made unique.
        append(&attached, markupOf(name, isImage(bytes)));
    }
    return attached;
}

Attached attachImage(Wiki *wiki, const QString &title, const QImage &image, const QDateTime &when)
{
    Attached attached;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (image.isNull() || !image.save(&buffer, "PNG")) {
        attached.failures << QStringLiteral("l'image collée n'a pas pu être enregistrée en PNG");
        return attached;
    }
    QString error;
    const QString name = addThroughDoor(wiki, pastedImageName(title, when), bytes, &error);
    if (name.isNull()) {
        attached.failures << QStringLiteral("image collée : ") + error;
        return attached;
    }
    attached.markup = attachmentImageMarkup(name);
    return attached;
}

Attached attachMimeData(Wiki *wiki, const QString &title, const QMimeData *data,
                        const QDateTime &when)
{
    const QStringList files = localFiles(data);
    if (!files.isEmpty())
        return attachFiles(wiki, files);
    // Without a usable image the cast gives a null QImage, which attachImage() reports as a
    // failure.
    return attachImage(wiki, title, qvariant_cast<QImage>(data->imageData()), when);
}
