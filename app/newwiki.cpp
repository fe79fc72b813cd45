/*
 * Prepares the folder of a new wiki and adapts the dialog that asks for it. The folder checks run
 * from cheapest to most telling: a file in the way, a folder that cannot be listed, one that holds
 * pages, and only then is a missing folder created. Each refusal returns an empty string with its
 * reason.
 */
#include "app/newwiki.h"

#include "core/fileerror.h"
#include "core/pagestore.h"

#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>

#include <cerrno>

QString makeWikiFolder(const QString &path, QString *error)
{
    const QString folder = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QString quoted =
        QStringLiteral("« ") + QDir::toNativeSeparators(folder) + QStringLiteral(" »");
    const QFileInfo info(folder);
    if (info.exists() && !info.isDir()) {
        failWith(error, quoted + QStringLiteral(" existe et n'est pas un dossier"));
        return QString();
    }
    if (info.isDir()) {
        const PageStore store(folder);
        QString reason;
        // Asked before titles(), so that an unreadable folder is refused with its reason and not
        // judged by its list of pages.
        if (!store.canList(&reason)) {
            failWith(error, reason);
            return QString();
        }
        if (!store.titles().isEmpty()) {
            failWith(error, quoted + QStringLiteral(" contient déjà des pages : ouvrez-le avec "
                                                    "« Ouvrir un wiki… »"));
            return QString();
        }
        return folder;
    }
    // Cleared so that a failure below does not report an error left by an earlier call.
    errno = 0;
    if (!QDir().mkpath(folder)) {
        failWith(error, QStringLiteral("impossible de créer ") + quoted + QStringLiteral(" : ") +
                            fileErrorText(errno, QStringLiteral("erreur inconnue")));
        return QString();
    }
    return folder;
}

namespace {

// Hides the file type row each time the dialog shows: Qt makes its widgets late when a native
// dialog was tried first.
class FilterHider : public QObject
{
public:
    explicit FilterHider(QFileDialog *dialog) : QObject(dialog) { hide(dialog); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            hide(watched);
        // Only watches: the dialog must still receive its events.
        return false;
    }

private:
    static void hide(QObject *dialog)
    {
        for (const char *name : {"fileTypeCombo", "fileTypeLabel"}) {
            if (auto *widget = dialog->findChild<QWidget *>(QLatin1String(name)))
                widget->hide();
        }
    }
};

} // namespace

void hideFileTypeFilter(QFileDialog *dialog)
{
    // The dialog owns the filter, which goes with it.
    dialog->installEventFilter(new FilterHider(dialog));
}
