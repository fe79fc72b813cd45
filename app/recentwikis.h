#pragma once

#include <QString>
#include <QStringList>

QT_BEGIN_NAMESPACE
class QMenu;
QT_END_NAMESPACE

// The wikis opened last, most recent first, as kept under Session::recentWikis.

// How many wikis the list keeps.
constexpr int recentWikisKept = 10;

// The list after the wiki in `folder` was opened: that folder first (as an absolute path), then
// the others in their order, without another entry for the same folder (two paths are the same
// folder when they lead to the same canonical path, or, for folders that no longer exist, the
// same clean absolute path), at most recentWikisKept entries.
QStringList rememberRecentWiki(const QStringList &recent, const QString &folder);

// Fills `menu` with one entry a wiki, its path as text and as data (QAction::data()): the folders
// that no longer exist are greyed. An empty list gives one greyed entry « Aucun wiki récent ».
void fillRecentWikisMenu(QMenu *menu, const QStringList &recent);
