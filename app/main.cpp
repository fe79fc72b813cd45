#include "app/editwindow.h"
#include "common/filesizesignal.h"
#include "common/qttranslation.h"
#include "resources/resources.h"

#include <QApplication>
#include <QTranslator>

int main(int argc, char *argv[])
{
    ignoreFileSizeSignal();
    initPluvoResources();
    QApplication app(argc, argv);

    QTranslator translator;
    loadQtTranslation(translator);
    app.installTranslator(&translator);

    QCoreApplication::setOrganizationName(QStringLiteral("Halvek"));
    QCoreApplication::setApplicationName(QStringLiteral("Pluvo"));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.halvek.Pluvo"));

    EditWindow window;
    window.show();
    return app.exec();
}
