#pragma once

#include <QString>

// The messages of the status bar after the window's work is done.

// A count as French writes it: groups of three digits parted by a no-break space ("1 204").
QString frenchCount(qint64 count);

// "« Tomates » enregistrée".
QString savedMessage(const QString &title);

// "1 204 pages exportées dans /dossier", with the pages that failed when there are some.
QString exportedMessage(int exported, int failed, const QString &destination);

// "Page « index » générée : 1 204 pages".
QString indexMessage(int pages);
