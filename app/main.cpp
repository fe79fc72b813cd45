#include "app/editwindow.h"
#include "resources/resources.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

int main(int argc, char *argv[])
{
    initPluvoResources();
    QApplication app(argc, argv);

    const QString language = QLocale::system().name().section(QLatin1Char('_'), 0, 0);
    QTranslator translator;
    translator.load(QLatin1String("qt_") + language,
                    QLibraryInfo::location(QLibraryInfo::TranslationsPath));
    app.installTranslator(&translator);

    QCoreApplication::setOrganizationName(QStringLiteral("Halvek"));
    QCoreApplication::setApplicationName(QStringLiteral("Pluvo"));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.halvek.Pluvo"));

    EditWindow window;
    window.show();
    return app.exec();
}
