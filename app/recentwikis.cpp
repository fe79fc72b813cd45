/*
 * Keeps the list of recently opened wikis free of doubles and shows it as a menu. Paths are
 * compared by where they lead but stored as absolute paths, so a link keeps the name it was opened
 * under.
 */
#include "app/recentwikis.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>

namespace {

QString absolute(const QString &folder)
{
    return QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
}

QString sameFolderKey(const QString &folder)
{
    // canonicalFilePath() is empty for a folder that does not exist; the clean absolute path then
    // serves as the key.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical.isEmpty() ? absolute(folder) : canonical;
}

} // namespace

QStringList rememberRecentWiki(const QStringList &recent, const QString &folder)
{
    QStringList list;
    QStringList keys;
    const auto add = [&](const QString &path) {
        if (path.isEmpty() || list.size() >= recentWikisKept)
            return;
        const QString key = sameFolderKey(path);
        if (keys.contains(key))
            return;
        keys << key;
        list << absolute(path);
    };
    // Added first, so an older entry for the same folder is the one dropped.
    add(folder);
    for (const QString &path : recent)
        add(path);
    return list;
}

void fillRecentWikisMenu(QMenu *menu, const QStringList &recent)
{
    menu->clear();
    if (recent.isEmpty()) {
        menu->addAction(QStringLiteral("Aucun wiki récent"))->setEnabled(false);
        return;
    }
    for (const QString &path : recent) {
        const QString shown = QDir::toNativeSeparators(path);
        // A single & in a menu text marks a shortcut letter; doubled, it shows as itself.
        QAction *action =
            menu->addAction(QString(shown).replace(QLatin1Char('&'), QStringLiteral("&&")));
        action->setData(path);
        if (!QFileInfo(path).isDir()) {
            action->setEnabled(false);
            action->setToolTip(QStringLiteral("Le dossier « ") + shown +
                               QStringLiteral(" » n'existe plus"));
        }
    }
}
