/*
 * Keeps the language part of the system locale's name to choose the catalogue; installing the
 * translator is left to the caller.
 */
#include "common/qttranslation.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

void loadQtTranslation(QTranslator &translator)
{
    const QString language = QLocale::system().name().section(QLatin1Char('_'), 0, 0);
    translator.load(QLatin1String("qt_") + language,
                    QLibraryInfo::location(QLibraryInfo::TranslationsPath));
}
