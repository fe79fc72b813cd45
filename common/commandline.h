#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QTranslator>

// The conventions shared by the project's command-line tools: Qt's catalogue for the system
// language installed before any option exists, French texts for what Qt says about the command
// line (usage, option headings, errors), -h/--help and -v/--version described in French, errors
// written as "<program> : <message>" on standard error with the exit code 2.
//
// Usage, once the QCoreApplication and its application name and version exist:
//     CommandLine commandLine(QStringLiteral("Ce que fait l'outil."));
//     commandLine.parser.addOption(...);
//     const int exitCode = commandLine.process();
//     if (exitCode >= 0)
//         return exitCode;
class CommandLine
{
public:
    explicit CommandLine(const QString &description);
    ~CommandLine();
    CommandLine(const CommandLine &) = delete;
    CommandLine &operator=(const CommandLine &) = delete;

    // Parses the application's arguments. Returns -1 when the program goes on; otherwise the
    // exit code to return at once: 0 once --help or --version is printed on standard output,
    // 2 once the error is printed on standard error.
    int process();

    // Writes "<application name> : <message>" and a line break on standard error.
    static void printError(const QString &message);

    // A path as messages show it: « path », with the system's separators.
    static QString quoted(const QString &path);

    QCommandLineParser parser;

    enum ExitCode
    {
        UsageError = 2
    };

private:
    QTranslator qtCatalogue;
    QTranslator *frenchTexts;
    QCommandLineOption helpOption;
    QCommandLineOption versionOption;
};
