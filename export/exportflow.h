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

// Asks for the export options, then writes every page of the wiki into destination with a
// progress dialog, and tells how it went.
ExportOutcome exportWikiTo(QWidget *parent, const Wiki &wiki, const QString &destination);
