#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

// The files of a wiki that are no pages: the pictures and the other files that pages show or
// link to. They live in one folder at the root of the wiki, « fichiers », which the page list
// ignores as it ignores every sub-folder; pages refer to them by relative paths
// ("fichiers/photo.png"), so that the wiki folder, moved, synced or exported, keeps them with
// its pages. One folder for the whole wiki: a page renamed or deleted moves no file and breaks
// no link, and one file may serve several pages.

// The name of the folder, directly inside the wiki folder.
QString attachmentsFolderName();
// Its path in the wiki folder dir.
QString attachmentsFolder(const QString &dir);

// The largest file that is copied into the wiki or into an export.
constexpr qint64 maxAttachmentSize = 256 * 1024 * 1024;

// The French reason why name cannot be the name of a file of the folder, empty when it can:
// empty, "." or "..", hidden, holding a slash or a control character, or too long.
QString attachmentNameRefusal(const QString &name);
// A name that the folder can hold, made from any file name: control characters and slashes
// become "_", leading dots go, and a name too long is cut before its extension.
QString cleanAttachmentName(const QString &name);
// The name of an image pasted into the page titled title at the time when:
// "Titre-AAAAMMJJ-HHMMSS.png".
QString pastedImageName(const QString &title, const QDateTime &when);
// The n-th name tried for name (n from 1): the name itself, then "photo-2.png",
// "photo-3.png"...
QString numberedAttachmentName(const QString &name, int n);

// The relative URL of the file named name, as a page writes it: the folder, a slash and the
// name, its characters that a browser or the view would read otherwise percent-encoded.
QString attachmentSource(const QString &name);
// The markup that shows the image named name in a page.
QString attachmentImageMarkup(const QString &name);
// The markup of a link to the file named name, showing its name.
QString attachmentLinkMarkup(const QString &name);
// The name of the file of the folder that a page's relative URL names (attachmentSource's
// inverse), or a null string when it names none.
QString attachmentNameOfSource(const QString &source);

// The path of the file named name in the folder of the wiki dir, or a null string with the
// reason when name is refused or the folder is none of the wiki's own (a link, a file).
QString attachmentPath(const QString &dir, const QString &name, QString *error = nullptr);

// The names of the files of the folder that a page's text refers to, in src and href
// attributes written as attachmentSource writes them, each once, in the order met.
QStringList attachmentsOfText(const QString &text);

// Puts bytes into a new file of the folder of the wiki dir (made when missing), under name or,
// when a file has that name, the first free numberedAttachmentName; never replaces a file.
// written receives the name taken. The file reaches the disk before it takes its name. Only
// the wiki's door calls it (WikiWrite::addFile), under the wiki's lock.
bool addAttachment(const QString &dir, const QString &name, const QByteArray &bytes,
                   QString *written, QString *error = nullptr);

// Copies the files of the folder of the wiki dir into the folder of the same name in
// destination (made when missing), each one replaced whole or not at all. Only regular files
// are copied: no symbolic link, no sub-folder. Nothing to do when the wiki has no such folder
// or when destination is the wiki folder itself. failures receives one French line per file
// that could not be copied. False when some could not.
bool copyAttachments(const QString &dir, const QString &destination, QStringList *failures);
