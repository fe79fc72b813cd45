/*
 * Renders a text document to a PDF file and decides where such a file may go and what it is
 * called. The functions share no state and report only through their return values. writePdf goes
 * through three stages, rendering into a byte array, checking its header, then saving through a
 * temporary file, and returns at the first that fails.
 */
#include "editor/pagepdf.h"

#include "core/fileerror.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QPageLayout>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>

#include <cerrno>

// The PDF is made in memory first: Qt's PDF engine does not report a failed write, the file
// written from memory does.
PdfOutcome writePdf(const QTextDocument &document, const QString &title, const QString &path)
{
    PdfOutcome outcome;
    if (QFileInfo(path).isDir()) {
        outcome.error = fileErrorText(EISDIR);
        return outcome;
    }
    // The end of this block destroys the writer, then the buffer it writes to, so nothing still
    // works on bytes when they are checked below.
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Pluvo"));
        writer.setResolution(300);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter));
        document.print(&writer);
    }
    if (!bytes.startsWith("%PDF")) {
        outcome.error = QStringLiteral("la page n'a pas pu être mise en PDF");
        return outcome;
    }
    QSaveFile file(path);
    // Cleared so that a value left by an earlier call is not reported as the cause of this
    // failure.
    errno = 0;
    if (!file.open(QIODevice::WriteOnly)) {
        outcome.error = fileErrorText(errno, file.errorString());
        return outcome;
    }
    errno = 0;
    // The flush makes a full disk show up here, while the temporary file can still be dropped.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        outcome.error = fileErrorText(errno, file.errorString());
        file.cancelWriting();
        return outcome;
    }
    errno = 0;
    if (!file.commit()) {
        outcome.error = fileErrorText(errno, file.errorString());
        return outcome;
    }
    outcome.written = true;
    return outcome;
}

QString pdfPathRefusal(const QString &path, const QString &wikiDir)
{
    if (wikiDir.isEmpty())
        return QString();
    const QFileInfo folder(QFileInfo(path).absolutePath());
    const QFileInfo wiki(wikiDir);
    // A folder that does not exist has an empty canonical path, so cleaned absolute paths are
    // compared instead. Otherwise symbolic links are resolved, and a link to the wiki folder
    // counts as that folder. Subfolders of the wiki are not refused.
    const bool inWiki =
        folder.canonicalFilePath().isEmpty()
            ? QDir::cleanPath(folder.absoluteFilePath()) == QDir::cleanPath(wiki.absoluteFilePath())
            : folder.canonicalFilePath() == wiki.canonicalFilePath();
    if (!inWiki)
        return QString();
    return QStringLiteral("Un fichier PDF enregistré dans le dossier du wiki y deviendrait une "
                          "page. Choisissez un autre dossier.");
}

QString defaultPdfPath(const QString &title, const QString &folder)
{
    QString name = title;
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    name.remove(QChar(0));
    // These names would give no usable file name before the extension. A title such as "a/b" has
    // already become "a-b".
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        name = QStringLiteral("page");
    return QDir(folder).filePath(name + QStringLiteral(".pdf"));
}
