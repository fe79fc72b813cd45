#pragma once

#include <QString>

QT_BEGIN_NAMESPACE
class QWidget;
QT_END_NAMESPACE

class Wiki;

// The HTML export as the window offers it, with its dialogs parented to `parent`.

// How an export went: nothing was written when the user cancelled.
struct ExportOutcome
{
    bool ran = false;
    int exported = 0;
    int failed = 0;
    QString destination;
};

// Asks for the destination folder, warns when it is the wiki's own folder, then exports.
ExportOutcome exportWikiInteractively(QWidget *parent, const Wiki &wiki);

// Asks for the export options, makes the destination folder when it is missing, then writes
// every page of the wiki into it with a progress dialog, and tells how it went, with a button
// that opens the folder.
ExportOutcome exportWikiTo(QWidget *parent, const Wiki &wiki, const QString &destination);

// "1 204 pages exportées dans /dossier", "aucune page exportée dans /dossier", with the pages
// that failed when there are some.
QString exportedMessage(int exported, int failed, const QString &destination);
