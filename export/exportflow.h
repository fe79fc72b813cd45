#pragma once

#include <QString>

QT_BEGIN_NAMESPACE
class QWidget;
QT_END_NAMESPACE

class Wiki;

// The HTML export as the window offers it, with its dialogs parented to `parent`.

// Asks for the destination folder, warns when it is the wiki's own folder, then exports.
void exportWikiInteractively(QWidget *parent, const Wiki &wiki);

// Asks for the export options, then writes every page of the wiki into destination with a
// progress dialog, and tells how it went.
void exportWikiTo(QWidget *parent, const Wiki &wiki, const QString &destination);
