#pragma once

#include <QString>

// The messages of the status bar after the window's work is done.

// How long such a message stays, in milliseconds.
constexpr int statusMessageTimeout = 10000;

// A count as French writes it: groups of three digits parted by a no-break space ("1 204").
QString frenchCount(qint64 count);

// "« Tomates » enregistrée".
QString savedMessage(const QString &title);

// "1 204 pages exportées dans /dossier", with the pages that failed when there are some.
QString exportedMessage(int exported, int failed, const QString &destination);

// "Page « index » générée : 1 204 pages".
QString indexMessage(int pages);

// "« Tomates » exportée en PDF dans /dossier/Tomates.pdf".
QString pdfMessage(const QString &title, const QString &path);
