#include "export/htmlexport.h"

#include "core/fileerror.h"
#include "core/markup.h"
#include "core/pagestore.h"
#include "core/titles.h"
#include "core/wikitohtml.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#endif

namespace {

const QLatin1String documentStart("<!DOCTYPE HTML><html><head><title>");
const QLatin1String headEnd(
    "</title><meta charset=\"utf-8\"/><style type=\"text/css\">p, li { white-space: pre-wrap; "
    "}</style></head><body style=\"font-family:'Sans'; font-size:10pt; font-weight:400; "
    "font-style:normal;\">");
const QLatin1String documentEnd("</body></html>");
const QLatin1String linkSuffix(".html");

QString render(const QString &markup)
{
    return wikiToHtml(lineFeedText(markup), linkSuffix, HrefMode::FileLink);
}

// The texts that every page shares, worked out once per export.
struct PageFrame
{
    QString titleSuffix;
    QString heading;
    bool categoriesLinks;

    explicit PageFrame(const ExportOptions &options)
        : titleSuffix(exportTitleSuffix(options)), heading(exportHeadingText(options)),
          categoriesLinks(options.categoriesLinks)
    {}

    QString html(const QString &title, const QString &text, const QStringList &categoryNames) const
    {
        QString pageHeading = heading;
        if (categoriesLinks)
            pageHeading += exportCategoryLine(categoryNames);
        const QString renderedHeading = render(pageHeading);
        const QString renderedText = render(text);
        QString out;
        out.reserve(documentStart.size() + title.size() + titleSuffix.size() + headEnd.size() +
                    renderedHeading.size() + renderedText.size() + documentEnd.size());
        out += documentStart;
        out += title;
        out += titleSuffix;
        out += headEnd;
        out += renderedHeading;
        out += renderedText;
        out += documentEnd;
        return out;
    }
};

#ifdef Q_OS_UNIX
bool failWith(int errorNumber, QString *error)
{
    return failWith(error, fileErrorText(errorNumber));
}

// Writes the page's HTML in UTF-8 through a hidden temporary file of the destination renamed
// over the target, so that a failed write leaves no partial file and a file that was there
// stays whole. Unlike QSaveFile it does not wait for the disk after every file (fdatasync),
// which made the export of a large wiki ten times slower than copying the folder; the export
// can always be made again from the wiki.
bool writeExportFile(const QString &path, const QString &html, QString *error)
{
    static unsigned counter = 0;
    static const pid_t pid = getpid();
    const QString folder = path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = QFile::encodeName(
            folder + QStringLiteral(".pluvo-export-%1-%2").arg(pid).arg(counter++));
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        // The real cause: the folder itself may be gone, or be no folder.
        const int saved = errno;
        struct stat info;
        const QString where = path.left(path.lastIndexOf(QLatin1Char('/')));
        if (::stat(QFile::encodeName(where).constData(), &info) != 0) {
            if (errno == ENOENT)
                return failWith(error, QStringLiteral("le dossier d'export « ") + where +
                                           QStringLiteral(" » n'existe pas"));
        } else if (!S_ISDIR(info.st_mode)) {
            return failWith(error, QStringLiteral("« ") + where +
                                       QStringLiteral(" » n'est pas un dossier"));
        }
        return failWith(saved, error);
    }
    // A file that is replaced keeps its permissions, as with QSaveFile.
    struct stat existing;
    if (::stat(QFile::encodeName(path).constData(), &existing) == 0 && S_ISREG(existing.st_mode))
        ::fchmod(fd, existing.st_mode & 07777);

    const QByteArray data = html.toUtf8();
    const char *p = data.constData();
    qint64 left = data.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, p, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            const int saved = written < 0 ? errno : ENOSPC;
            ::close(fd);
            ::unlink(temporary.constData());
            return failWith(saved, error);
        }
        p += written;
        left -= written;
    }
    if (::close(fd) != 0 ||
        ::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0) {
        const int saved = errno;
        ::unlink(temporary.constData());
        return failWith(saved, error);
    }
    return true;
}
#endif

// The page of the wiki that an exported file would replace, looked for when the file is about
// to be written, among the page files of the folder as they are then: a page made after the
// wiki was opened, by any program, is never replaced. Files are compared by device and inode,
// so that the wiki folder named otherwise (a trailing separator, a symbolic link, its real
// path), hard links and pages that are symbolic links are all recognised.
class PageFileGuard
{
public:
    explicit PageFileGuard(const PageStore &store) : store(store) {}

    // The title of the page whose file is at path, or a null string.
    QString pageAt(const QString &path)
    {
#ifdef Q_OS_UNIX
        struct stat target;
        if (::stat(QFile::encodeName(path).constData(), &target) != 0)
            return QString(); // nothing there to replace
        const int slash = path.lastIndexOf(QLatin1Char('/'));
        const QString name = path.mid(slash + 1);
        // In the wiki folder itself, every plain file is a page.
        struct stat parent;
        struct stat wiki;
        if (S_ISREG(target.st_mode) && !name.startsWith(QLatin1Char('.')) &&
            ::stat(
                QFile::encodeName(slash > 0 ? path.left(slash) : QStringLiteral("/")).constData(),
                &parent) == 0 &&
            ::stat(QFile::encodeName(store.dir()).constData(), &wiki) == 0 &&
            parent.st_dev == wiki.st_dev && parent.st_ino == wiki.st_ino)
            return name;
        // Elsewhere, a page may be another link to the same file: the folder is listed again
        // when it changed since it was last listed, or when the file has other names.
        if (target.st_nlink > 1 || listingIsStale())
            list();
        return titles.value(FileId(quint64(target.st_dev), quint64(target.st_ino)));
#else
        const QString canonical = QFileInfo(path).canonicalFilePath();
        if (canonical.isEmpty())
            return QString();
        for (const QString &title : store.titles()) {
            if (QFileInfo(store.pathOf(title)).canonicalFilePath() == canonical)
                return title;
        }
        return QString();
#endif
    }

private:
    using FileId = QPair<quint64, quint64>;

#ifdef Q_OS_UNIX
    static qint64 nanoseconds(const struct timespec &time)
    {
        return qint64(time.tv_sec) * 1000000000 + time.tv_nsec;
    }

    // A change of the folder after the listing changes its times, unless it came within the
    // same tick of the clock as the change before the listing: a listing made less than a
    // second after the folder's last change is not trusted.
    bool listingIsStale() const
    {
        struct stat folder;
        if (::stat(QFile::encodeName(store.dir()).constData(), &folder) != 0)
            return true;
        return !listed || nanoseconds(folder.st_mtim) != folderModified ||
               nanoseconds(folder.st_ctim) != folderChanged ||
               listedAt - folderModified < 1000000000;
    }

    void list()
    {
        struct stat folder;
        listed = ::stat(QFile::encodeName(store.dir()).constData(), &folder) == 0;
        if (listed) {
            folderModified = nanoseconds(folder.st_mtim);
            folderChanged = nanoseconds(folder.st_ctim);
        }
        struct timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        listedAt = nanoseconds(now);
        titles.clear();
        for (const QString &title : store.titles()) {
            struct stat page;
            if (::stat(QFile::encodeName(store.pathOf(title)).constData(), &page) == 0)
                titles.insert(FileId(quint64(page.st_dev), quint64(page.st_ino)), title);
        }
    }

    bool listed = false;
    qint64 folderModified = 0;
    qint64 folderChanged = 0;
    qint64 listedAt = 0;
    QHash<FileId, QString> titles;
#endif

    const PageStore &store;
};

} // namespace

QString exportTitleSuffix(const ExportOptions &options)
{
    if (!options.nameTitle)
        return QString();
    return QStringLiteral(" - ") + options.wikiName;
}

QString exportHeadingText(const ExportOptions &options)
{
    if (!options.nameTop)
        return QString();
    if (options.indexLink)
        return QStringLiteral("<h1>[[") + options.linksPage + QStringLiteral("]]((") +
               options.wikiName + QStringLiteral("))</h1>");
    return QStringLiteral("<h1>") + options.wikiName + QStringLiteral("</h1>");
}

QString exportCategoryLine(const QStringList &categoryNames)
{
    QString line = QStringLiteral("Catégories : ");
    for (const QString &name : categoryNames) {
        const QString link = linkMarkup(categoryFileName(name), name);
        if (!link.isEmpty())
            line += QLatin1Char(' ') + link;
    }
    line += QStringLiteral("\n\n");
    return line;
}

QString exportedFileName(const QString &title)
{
    return title + linkSuffix;
}

QString exportedPageHtml(const QString &title, const QString &text,
                         const QStringList &categoryNames, const ExportOptions &options)
{
    return PageFrame(options).html(title, text, categoryNames);
}

QVector<ExportFailure> exportWikiPages(const PageStore &store, const QStringList &pageFiles,
                                       const QMap<QString, QStringList> &pageCategories,
                                       const QString &destination, const ExportOptions &options,
                                       const ExportProgress &progress)
{
    const PageFrame frame(options);
    PageFileGuard guard(store);
    QVector<ExportFailure> failures;
    for (int i = 0; i < pageFiles.size(); ++i) {
        const QString &title = pageFiles.at(i);
        QString text;
        QString error;
        if (!store.readText(title, &text, &error)) {
            failures.append({title, ExportFailure::Reading, store.pathOf(title), error});
        } else {
            const QString target = destination + QLatin1Char('/') + exportedFileName(title);
            const QString page = guard.pageAt(target);
            if (!page.isNull()) {
                failures.append({title, ExportFailure::Writing, target,
                                 QStringLiteral("c'est le fichier de la page « ") + page +
                                     QStringLiteral(" » du wiki, que l'export ne remplace "
                                                    "jamais")});
            } else {
                const QString html = frame.html(title, text, pageCategories.value(title));
                text.clear();
                if (!writeExportFile(target, html, &error))
                    failures.append({title, ExportFailure::Writing, target, error});
            }
        }
        if (progress)
            progress(i + 1);
    }
    return failures;
}

QString exportFailureLine(const ExportFailure &failure)
{
    const QString what = failure.stage == ExportFailure::Reading
                             ? QStringLiteral("la page n'a pas pu être lue")
                             : QStringLiteral("le fichier « ") + exportedFileName(failure.title) +
                                   QStringLiteral(" » n'a pas pu être écrit");
    return QStringLiteral("« ") + failure.title + QStringLiteral(" » : ") + what +
           QStringLiteral(" (") + failure.reason + QStringLiteral(")");
}

QString exportFailureCount(int failed, int pageCount)
{
    if (failed == 1)
        return QStringLiteral("1 page sur %1 n'a pas pu être exportée").arg(pageCount);
    return QStringLiteral("%1 pages sur %2 n'ont pas pu être exportées").arg(failed).arg(pageCount);
}

QString exportFailureReport(const QVector<ExportFailure> &failures, int pageCount, int maxNamed)
{
    const int failed = failures.size();
    QString report = exportFailureCount(failed, pageCount) + QStringLiteral(" :");
    for (int i = 0; i < failed && i < maxNamed; ++i)
        report += QStringLiteral("\n") + exportFailureLine(failures.at(i));
    const int unnamed = failed - maxNamed;
    if (unnamed == 1)
        report += QStringLiteral("\net 1 autre.");
    else if (unnamed > 1)
        report += QStringLiteral("\net %1 autres.").arg(unnamed);
    if (failed < pageCount)
        report += QStringLiteral("\n\nLes autres pages ont été exportées.");
    return report;
}

bool isSameFolder(const QString &a, const QString &b)
{
#ifdef Q_OS_UNIX
    struct stat first, second;
    return ::stat(QFile::encodeName(a).constData(), &first) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &second) == 0 && S_ISDIR(first.st_mode) &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
#else
    const QString canonical = QFileInfo(a).canonicalFilePath();
    return !canonical.isEmpty() && canonical == QFileInfo(b).canonicalFilePath();
#endif
}
