/*
 * Gives a first run a wiki to open. prepareFirstRun() looks at the settings, has copyExampleWiki()
 * fill a staging folder and rename it to its final place, then records that place in the settings.
 * Each step runs after the one before has succeeded, so the settings are not pointed at a copy
 * that failed. Failures travel back as an empty path or false, with a French sentence in `error`.
 */
#include "app/examplewiki.h"

#include "app/session.h"
#include "core/fileerror.h"
#include "core/pagestore.h"
#include "core/titles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cerrno>

namespace {

QString quoted(const QString &path)
{
    return QStringLiteral("« ") + QDir::toNativeSeparators(path) + QStringLiteral(" »");
}

} // namespace

QString bundledExampleWiki()
{
    const QString relative = QStringLiteral("pluvo/carnet");
    const QString beside =
        QCoreApplication::applicationDirPath() + QStringLiteral("/../share/") + relative;
    // The path holds a "bin/../share" step, which cleanPath() folds away before the path is
    // returned.
    if (QFileInfo(beside).isDir())
        return QDir::cleanPath(beside);
    return QStandardPaths::locate(QStandardPaths::GenericDataLocation, relative,
                                  QStandardPaths::LocateDirectory);
}

QString exampleCopyLocation(const QString &exampleDir)
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // cleanPath() drops a trailing slash, since fileName() of "/x/carnet/" would be empty while
    // "/x/carnet" gives "carnet".
    return data + QLatin1Char('/') + QFileInfo(QDir::cleanPath(exampleDir)).fileName();
}

QString copyExampleWiki(const QString &exampleDir, QString *error)
{
    const QString target = exampleCopyLocation(exampleDir);
    if (QFileInfo(target).isDir())
        return target;
    // exists() follows links and answers false for a dangling one, so isSymLink() is needed to
    // notice that the name is taken.
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink()) {
        failWith(error, quoted(target) + QStringLiteral(" existe et n'est pas un dossier"));
        return QString();
    }
    const QDir source(exampleDir);
    if (!source.exists()) {
        failWith(error, quoted(exampleDir) + QStringLiteral(" n'est pas un dossier"));
        return QString();
    }
    const QString parent = QFileInfo(target).absolutePath();
    // Cleared so that a failure of mkpath() is not explained by an error left over from an earlier
    // call.
    errno = 0;
    if (!QDir().mkpath(parent)) {
        failWith(error, QStringLiteral("impossible de créer ") + quoted(parent) +
                            QStringLiteral(" : ") +
                            fileErrorText(errno, QStringLiteral("erreur inconnue")));
        return QString();
    }
    // Created beside the target, so the later rename stays in one parent folder. On each early
    // return below, the destructor removes the folder with whatever was copied into it.
    QTemporaryDir staging(target + QStringLiteral(".part-XXXXXX"));
    if (!staging.isValid()) {
        failWith(error, QStringLiteral("impossible de créer un dossier dans ") + quoted(parent) +
                            QStringLiteral(" : ") + staging.errorString());
        return QString();
    }
    QString reason;
    if (!PageStore(exampleDir).copyFilesTo(staging.path(), &reason)) {
        failWith(error, reason);
        return QString();
    }
    // The copy keeps the permissions of the files, not those of the folder it came from.
    QFile::setPermissions(staging.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                              QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                              QFileDevice::ExeOther);
    if (!QDir().rename(staging.path(), target)) {
        failWith(error, QStringLiteral("impossible de renommer ") + quoted(staging.path()) +
                            QStringLiteral(" en ") + quoted(target));
        return QString();
    }
    // The folder now lives under its final name, so the temporary object must give up its cleanup.
    staging.setAutoRemove(false);
    return target;
}

bool prepareFirstRun(const QString &exampleDir, QString *error)
{
    QSettings settings;
    if (!settings.value(Session::lastWikiLocation).toString().isEmpty())
        return true;
    const QString copy = copyExampleWiki(exampleDir, error);
    if (copy.isEmpty())
        return false;
    settings.setValue(Session::lastWikiLocation, copy);
    const QString home = QStringLiteral("Accueil");
    if (QFileInfo(copy + QLatin1Char('/') + home).isFile())
        settings.setValue(Session::lastOpenedPages, QStringList{home});
    // Written out now, because status() can report a failed write only once it has been tried.
    settings.sync();
    if (settings.status() != QSettings::NoError)
        return failWith(error, QStringLiteral("impossible d'écrire les réglages dans ") +
                                   quoted(settings.fileName()));
    return true;
}
