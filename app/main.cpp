#include "app/editwindow.h"
#include "app/recovery.h"
#include "common/filesizesignal.h"
#include "common/qttranslation.h"
#include "resources/resources.h"

#include <QApplication>
#include <QTimer>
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

    // Logging out or shutting down ends Pluvo with the unsaved texts in recovery copies.
    Recovery::handleTerminationSignals();
    EditWindow window;
    window.show();
    QTimer::singleShot(0, &window, &EditWindow::offerRecoveryCopies);
    return app.exec();
}
