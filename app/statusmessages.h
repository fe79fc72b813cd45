#pragma once

#include "core/frenchcount.h"
#include "export/exportflow.h"

#include <QString>

// The messages of the status bar after the window's work is done. (The count of an export,
// exportedMessage, is the export's own.)

// How long such a message stays, in milliseconds.
constexpr int statusMessageTimeout = 10000;

// "« Tomates » enregistrée".
QString savedMessage(const QString &title);

// "Page « index » générée : 1 204 pages".
QString indexMessage(int pages);

// "« Tomates » exportée en PDF dans /dossier/Tomates.pdf".
QString pdfMessage(const QString &title, const QString &path);
