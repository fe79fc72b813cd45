/*
 * Gives the command-line tools one behaviour for help, version and errors. The constructor
 * installs the translators before it adds options to the parser, the caller adds its own, then
 * process() parses and either prints something and returns an exit code or lets the program go on.
 * The translators stay installed as long as the object lives, since the parser asks for its texts
 * while it writes the help or an error.
 */
#include "common/commandline.h"
#include "common/qttranslation.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>

#include <cstdio>

namespace {

// Qt's texts about the command line, in French whatever the catalogue of the system language
// holds: installed after it, this translator is asked first.
class FrenchCommandLineTexts : public QTranslator
{
public:
    using QTranslator::QTranslator;

    // No catalogue is loaded here, so the base class would call this translator empty although
    // translate() has texts to give.
    bool isEmpty() const override { return false; }

    QString translate(const char *context, const char *sourceText, const char *disambiguation,
                      int n) const override
    {
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        // A null string means "not translated here": Qt then asks the translator installed before
        // this one.
        if (qstrcmp(context, "QCommandLineParser") != 0)
            return QString();
        // The keys must match Qt's source texts to the letter, or the lookup gives a null string
        // and the text falls to the next translator. Qt fills in %1 after the translation, so it
        // has to stay in the French text.
        static const QHash<QByteArray, QString> texts{
            {"Usage: %1", QStringLiteral("Utilisation : %1")},
            {"[options]", QStringLiteral("[options]")},
            {"Options:", QStringLiteral("Options :")},
            {"Arguments:", QStringLiteral("Arguments :")},
            {"Unknown option '%1'.", QStringLiteral("option inconnue « %1 »")},
            {"Unknown options: %1.", QStringLiteral("options inconnues : %1")},
            {"Missing value after '%1'.", QStringLiteral("valeur manquante après « %1 »")},
            {"Unexpected value after '%1'.", QStringLiteral("valeur inattendue après « %1 »")},
            {"Displays help on commandline options.", QStringLiteral("Affiche cette aide.")},
            {"Displays help including Qt specific options.",
             QStringLiteral("Affiche cette aide avec les options propres à Qt.")},
            {"Displays version information.", QStringLiteral("Affiche la version.")},
        };
        return texts.value(QByteArray(sourceText));
    }
};

void print(FILE *stream, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

} // namespace

CommandLine::CommandLine(const QString &description)
    : frenchTexts(new FrenchCommandLineTexts),
      helpOption({QStringLiteral("h"), QStringLiteral("help")},
                 QStringLiteral("Affiche cette aide.")),
      versionOption({QStringLiteral("v"), QStringLiteral("version")},
                    QStringLiteral("Affiche la version."))
{
    loadQtTranslation(qtCatalogue);
    QCoreApplication::installTranslator(&qtCatalogue);
    QCoreApplication::installTranslator(frenchTexts);
    parser.setApplicationDescription(description);
    parser.addOption(helpOption);
    parser.addOption(versionOption);
}

CommandLine::~CommandLine()
{
    // The application holds plain pointers to the translators, so they are withdrawn before they
    // are destroyed.
    QCoreApplication::removeTranslator(frenchTexts);
    QCoreApplication::removeTranslator(&qtCatalogue);
    delete frenchTexts;
}

int CommandLine::process()
{
    const QStringList arguments = QCoreApplication::arguments();
    // parse() only reports the outcome, whereas the parser's own process() would print and end the
    // program itself. An error comes first: a wrong option next to --help gives the error, not the
    // help.
    if (!parser.parse(arguments)) {
        QString error = parser.errorText();
        // Some of Qt's messages end with a full stop and others do not; it is dropped so that the
        // hint can follow inside the same sentence.
        if (error.endsWith(QLatin1Char('.')))
            error.chop(1);
        printError(error + QStringLiteral(" (voir --help)."));
        return UsageError;
    }
    if (parser.isSet(helpOption)) {
        // The usage line names the program as it is installed, not the path it was run from,
        // and stands apart from the description.
        QString text = parser.helpText();
        // Bounds the replacement to the usage line, so that the same words further down, in the
        // description for instance, are left alone.
        const int lineEnd = text.indexOf(QLatin1Char('\n'));
        const QString invoked = arguments.value(0);
        // Searching for an empty string would succeed at position 0 and put the program name at
        // the very start.
        const int at = invoked.isEmpty() ? -1 : text.indexOf(invoked);
        if (at >= 0 && at < lineEnd)
            text.replace(at, invoked.size(), QCoreApplication::applicationName());
        // The line break is searched again because the replacement may have moved it, which makes
        // lineEnd out of date.
        if (!parser.applicationDescription().isEmpty())
            text.insert(text.indexOf(QLatin1Char('\n')) + 1, QLatin1Char('\n'));
        print(stdout, text);
        return 0;
    }
    if (parser.isSet(versionOption)) {
        print(stdout, QCoreApplication::applicationName() + QLatin1Char(' ') +
                          QCoreApplication::applicationVersion() + QLatin1Char('\n'));
        return 0;
    }
    return -1;
}

QString CommandLine::quoted(const QString &path)
{
    return QStringLiteral("« ") + QDir::toNativeSeparators(path) + QStringLiteral(" »");
}

void CommandLine::printError(const QString &message)
{
    print(stderr, QCoreApplication::applicationName() + QStringLiteral(" : ") + message +
                      QLatin1Char('\n'));
}
