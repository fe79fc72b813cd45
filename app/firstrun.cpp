// Used by scripts/run.sh: remembers the given wiki folder as the last one opened, unless
// Pluvo already remembers one, so that a first run shows the example wiki.
#include <QCoreApplication>
#include <QDir>
#include <QSettings>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Halvek"));
    QCoreApplication::setApplicationName(QStringLiteral("Pluvo"));
    const QStringList args = app.arguments();
    if (args.size() != 2)
        return 2;
    QSettings settings;
    if (settings.value(QStringLiteral("lastWikiLocation")).toString().isEmpty())
        settings.setValue(QStringLiteral("lastWikiLocation"), QDir(args[1]).absolutePath());
    return 0;
}
