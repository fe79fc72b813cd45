#pragma once

#include <QtGlobal>

QT_BEGIN_NAMESPACE
class QMenu;
QT_END_NAMESPACE

// « Vérifier l'orthographe » and « Police à chasse fixe » at the end of the menu: switches that
// every page editor follows (EditorOptions), read from the settings keys spellCheck and fixedFont
// and written back on each change.
void addEditorSwitches(QMenu *menu);
