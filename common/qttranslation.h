#pragma once

#include <QtGlobal>

QT_BEGIN_NAMESPACE
class QTranslator;
QT_END_NAMESPACE

// Loads Qt's own catalogue for the system language (qt_fr for fr_FR) from Qt's translations
// folder. The translator stays empty when there is none.
void loadQtTranslation(QTranslator &translator);
