// Used by scripts/run.sh: on a first run, when Pluvo remembers no wiki yet, copies the example
// wiki given into the user's data folder and remembers that copy, with its page « Accueil »
// open, so that Pluvo starts on it. The example folder itself is only read.
#include "app/examplewiki.h"
#include "common/filesizesignal.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char *argv[])
{
    ignoreFileSizeSignal();
    ignoreBrokenPipeSignal();
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Halvek"));
    QCoreApplication::setApplicationName(QStringLiteral("Pluvo"));
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fputs("Utilisation : pluvo-first-run DOSSIER_EXEMPLE\n", stderr);
        return 2;
    }
    QString error;
    if (!prepareFirstRun(args[1], &error)) {
        std::fputs(QString(QStringLiteral("pluvo-first-run : ") + error + QLatin1Char('\n'))
                       .toLocal8Bit()
                       .constData(),
                   stderr);
        return 1;
    }
    return 0;
}
