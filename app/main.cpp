/*
 * Starts the program in a fixed order: signals and resources, the Qt application with its
 * translation, the command line, then the window and its event loop. A command line that is
 * refused, or that process() settles by itself, ends the program before the window is built.
 */
#include "app/editwindow.h"
#include "app/recovery.h"
#include "common/commandline.h"
#include "common/filesizesignal.h"
#include "common/qttranslation.h"
#include "resources/resources.h"

#include <QApplication>
#include <QTimer>
#include <QTranslator>

int main(int argc, char *argv[])
{
    ignoreFileSizeSignal();
    ignoreBrokenPipeSignal();
    initPluvoResources();
    QApplication app(argc, argv);

    QTranslator translator;
    loadQtTranslation(translator);
    app.installTranslator(&translator);

    // The arguments left once Qt took its own (-platform, -style…): at most one wiki folder.
    QString folder;
    {
        QCoreApplication::setApplicationName(QStringLiteral("pluvo"));
        QCoreApplication::setApplicationVersion(QStringLiteral(PLUVO_VERSION));
        CommandLine commandLine(
            QStringLiteral("Gestionnaire de wiki de bureau : ouvre le wiki du DOSSIER donné, "
                           "sinon le dernier wiki ouvert."));
        commandLine.parser.addPositionalArgument(QStringLiteral("DOSSIER"),
                                                 QStringLiteral("Le dossier du wiki à ouvrir."),
                                                 QStringLiteral("[DOSSIER]"));
        const int exitCode = commandLine.process();
        // A negative code lets the start go on; from 0 up, it is the program's result.
        if (exitCode >= 0)
            return exitCode;
        const QStringList folders = commandLine.parser.positionalArguments();
        if (folders.size() > 1) {
            CommandLine::printError(QStringLiteral("un seul dossier à la fois (voir --help)."));
            return CommandLine::UsageError;
        }
        // Empty when no folder was given: value() returns a default string past the end.
        folder = folders.value(0);
    }

    // Replaces the name used for the command line, before the window exists: Qt derives default
    // settings paths from these names.
    QCoreApplication::setOrganizationName(QStringLiteral("Halvek"));
    QCoreApplication::setApplicationName(QStringLiteral("Pluvo"));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.halvek.Pluvo"));

    // Logging out or shutting down ends Pluvo with the unsaved texts in recovery copies.
    Recovery::handleTerminationSignals();
    EditWindow window(folder);
    window.show();
    // Runs once the event loop turns, so after show().
    QTimer::singleShot(0, &window, &EditWindow::offerRecoveryCopies);
    return app.exec();
}
