#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

QT_BEGIN_NAMESPACE
class QImage;
class QMimeData;
QT_END_NAMESPACE

class Wiki;

// Pictures and files brought into a page (pasted, dropped, or chosen in a dialog): each is
// copied into the wiki's folder of files (core/attachments.h) through the wiki's door, and the
// page receives the markup that shows it (an image) or links to it (any other file).

struct Attached
{
    // The markup of the files copied, one a line, to insert into the page.
    QString markup;
    // One French line for each file that could not be copied.
    QStringList failures;
};

// Whether the data brings files of this computer, or an image without any text (a text comes
// with a picture of itself from some programs: the text is what is pasted then).
bool bringsAttachments(const QMimeData *data);

// Copies the files at paths into the wiki. A file already in the wiki's folder of files is
// only linked.
Attached attachFiles(Wiki *wiki, const QStringList &paths);
// Writes the image as a PNG file named after the page titled title and the time when.
Attached attachImage(Wiki *wiki, const QString &title, const QImage &image, const QDateTime &when);
// The files or the image of the data (see bringsAttachments).
Attached attachMimeData(Wiki *wiki, const QString &title, const QMimeData *data,
                        const QDateTime &when);
