#pragma once

#include "childprocess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QMetaMethod>
#include <QPair>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVector>
#include <QtTest>

#include <cstdio>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

// Children of the test suites run as another user: the unprivileged user 65534 ("nobody"),
// started by setpriv from a suite run as root. That user may not enter the checkout (a clone in
// a home folder of mode 0700, as root's is), so nothing the child needs comes from there: it
// runs a copy of the test program from a temporary folder it can enter, with copies of the files
// its sanitizer options name, and a home, a temporary folder and a working folder of its own.
// No folder of the user's is opened up for it.

// The options of a sanitizer (ASAN_OPTIONS, LSAN_OPTIONS...) as its runtime reads them: name=value
// pairs separated by spaces, commas, colons, tabs or line breaks, a value quoted with ' or "
// when it holds one of them (a path with a space). A name without a value has a null value.
using SanitizerOptions = QVector<QPair<QString, QString>>;

inline bool isSanitizerSeparator(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char(',') || c == QLatin1Char(':') ||
           c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

inline SanitizerOptions parseSanitizerOptions(const QString &text)
{
    SanitizerOptions options;
    int i = 0;
    const int size = text.size();
    while (true) {
        while (i < size && isSanitizerSeparator(text[i]))
            ++i;
        if (i == size)
            break;
        const int nameStart = i;
        while (i < size && text[i] != QLatin1Char('=') && !isSanitizerSeparator(text[i]))
            ++i;
        const QString name = text.mid(nameStart, i - nameStart);
        if (i == size || text[i] != QLatin1Char('=')) {
            options.append({name, QString()});
            continue;
        }
        ++i;
        QString value = QLatin1String(""); // not null: "name=" has an empty value
        if (i < size && (text[i] == QLatin1Char('\'') || text[i] == QLatin1Char('"'))) {
            const QChar quote = text[i++];
            const int end = text.indexOf(quote, i);
            value += text.mid(i, end < 0 ? -1 : end - i);
            i = end < 0 ? size : end + 1;
        } else {
            const int valueStart = i;
            while (i < size && !isSanitizerSeparator(text[i]))
                ++i;
            value += text.mid(valueStart, i - valueStart);
        }
        options.append({name, value});
    }
    return options;
}

// The options joined with colons, each value that needs it quoted.
inline QString joinSanitizerOptions(const SanitizerOptions &options)
{
    QStringList parts;
    for (const auto &option : options) {
        QString value = option.second;
        if (value.isNull()) {
            parts << option.first;
            continue;
        }
        bool plain = !value.startsWith(QLatin1Char('\'')) && !value.startsWith(QLatin1Char('"'));
        for (const QChar c : value)
            plain = plain && !isSanitizerSeparator(c);
        if (!plain) {
            const QChar quote =
                value.contains(QLatin1Char('"')) ? QLatin1Char('\'') : QLatin1Char('"');
            value = quote + value + quote;
        }
        parts << option.first + QLatin1Char('=') + value;
    }
    return parts.join(QLatin1Char(':'));
}

class OtherUser
{
public:
    static constexpr uint id = 65534;

    // Why no child can run as that user on this machine (not root, no setpriv, no such user,
    // no temporary folder it can enter), or an empty string when one can.
    static QString unavailable() { return state().reason; }

    // Prepares the child's folder; error() says what failed.
    OtherUser()
    {
        if (!unavailable().isEmpty()) {
            failure = unavailable();
            return;
        }
        dir.reset(new QTemporaryDir(state().base + QStringLiteral("/pluvo-other-user-XXXXXX")));
        if (!dir->isValid()) {
            failure = QStringLiteral("cannot make a temporary folder in ") + state().base;
            return;
        }
        const QString root = dir->path();
        const QString self = QCoreApplication::applicationFilePath();
        program = root + QLatin1Char('/') + QFileInfo(self).fileName();
        if (!setMode(root, 0755) || !QDir().mkdir(root + QStringLiteral("/fixtures")) ||
            !setMode(root + QStringLiteral("/fixtures"), 0755) || !QFile::copy(self, program) ||
            !setMode(program, 0755)) {
            failure = QStringLiteral("cannot copy %1 into %2").arg(self, root);
            return;
        }
        // The child's own folders, for its settings, caches, temporary files and sockets.
        const QString home = root + QStringLiteral("/home");
        const QString runtime = root + QStringLiteral("/runtime");
        const QString temporary = root + QStringLiteral("/tmp");
        for (const QString &path : {home, runtime, temporary}) {
            if (!QDir().mkdir(path) || !giveToChild(path)) {
                failure = QStringLiteral("cannot make the folder ") + path;
                return;
            }
        }
        environment = {{QStringLiteral("HOME"), home},
                       {QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config")},
                       {QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache")},
                       {QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share")},
                       {QStringLiteral("XDG_RUNTIME_DIR"), runtime},
                       {QStringLiteral("TMPDIR"), temporary}};
        workingFolder = home;
        copySanitizerFiles(root);
    }

    QString error() const { return failure; }

    // A folder of the test's own that the child can enter, for the fixtures.
    QString folder() const { return dir ? dir->path() + QStringLiteral("/fixtures") : QString(); }

    // Runs the copy of this test program as that user, with the variables added to its
    // environment: its main() sees them and plays the part they name.
    ProcessRun runThisTest(const QMap<QString, QString> &variables, int timeout = 300000) const
    {
        if (!failure.isEmpty()) {
            ProcessRun run;
            run.err = failure.toLocal8Bit();
            return run;
        }
        QMap<QString, QString> all = environment;
        for (auto it = variables.begin(); it != variables.end(); ++it)
            all.insert(it.key(), it.value());
        QProcess process;
        process.setWorkingDirectory(workingFolder);
        return runProcess(state().setpriv, wrapper() << program, all, timeout, &process);
    }

private:
    struct State
    {
        QString reason;  // why no child can run as the other user
        QString setpriv; // the program
        QString base;    // a folder the other user can enter
    };

    static QStringList wrapper()
    {
        return {QStringLiteral("--reuid=%1").arg(id), QStringLiteral("--regid=%1").arg(id),
                QStringLiteral("--clear-groups")};
    }

    static const State &state()
    {
        static const State found = [] {
            State s;
            if (::geteuid() != 0) {
                s.reason = QStringLiteral("only root may run a child as another user");
                return s;
            }
            s.setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
            if (s.setpriv.isEmpty()) {
                s.reason = QStringLiteral("setpriv is not installed (package util-linux)");
                return s;
            }
            const ProcessRun probe = runProcess(
                s.setpriv, wrapper() << QStringLiteral("id") << QStringLiteral("-u"), {}, 60000);
            if (!probe.finished || probe.exitCode != 0 ||
                probe.out.trimmed() != QByteArray::number(id)) {
                s.reason = QStringLiteral("setpriv cannot run a child as user %1: %2")
                               .arg(id)
                               .arg(probe.errText().trimmed());
                return s;
            }
            QStringList tried;
            for (const QString &candidate :
                 {QDir::tempPath(), QStringLiteral("/tmp"), QStringLiteral("/var/tmp")}) {
                if (tried.contains(candidate))
                    continue;
                tried << candidate;
                const ProcessRun enter = runProcess(s.setpriv,
                                                    wrapper() << QStringLiteral("test")
                                                              << QStringLiteral("-x") << candidate,
                                                    {}, 60000);
                if (enter.finished && enter.exitCode == 0) {
                    s.base = candidate;
                    return s;
                }
            }
            s.reason = QStringLiteral("user %1 can enter no temporary folder (%2)")
                           .arg(id)
                           .arg(tried.join(QStringLiteral(", ")));
            return s;
        }();
        return found;
    }

    static bool setMode(const QString &path, mode_t mode)
    {
        return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
    }

    static bool giveToChild(const QString &path)
    {
        return ::chown(QFile::encodeName(path).constData(), id, id) == 0 && setMode(path, 0700);
    }

    // The files that the sanitizer options name (suppressions) are read by the child's
    // sanitizer runtime: copied where it can read them, the options changed to name the copies.
    void copySanitizerFiles(const QString &root)
    {
        const char *const variables[] = {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS",
                                         "TSAN_OPTIONS", "MSAN_OPTIONS"};
        for (const char *variable : variables) {
            if (!qEnvironmentVariableIsSet(variable))
                continue;
            SanitizerOptions options = parseSanitizerOptions(qEnvironmentVariable(variable));
            for (auto &option : options) {
                if (option.first != QLatin1String("suppressions") || option.second.isEmpty())
                    continue;
                QString source = QDir::current().absoluteFilePath(option.second);
                if (!QFileInfo::exists(source)) // the runtime's second guess
                    source = QDir(QCoreApplication::applicationDirPath())
                                 .absoluteFilePath(option.second);
                const QString copy = root + QLatin1Char('/') +
                                     QString::fromLatin1(variable).toLower() +
                                     QStringLiteral(".supp");
                if (!QFile::copy(source, copy) || !setMode(copy, 0644)) {
                    failure = QStringLiteral("cannot copy %1 named by %2 into %3")
                                  .arg(source, QString::fromLatin1(variable), root);
                    return;
                }
                option.second = copy;
            }
            environment.insert(QString::fromLatin1(variable), joinSanitizerOptions(options));
        }
    }

    std::unique_ptr<QTemporaryDir> dir;
    QString failure;
    QString program;
    QString workingFolder;
    QMap<QString, QString> environment;
};

// The functions of a suite that run a child as another user are a ctest test of their own
// (pluvo_add_other_user_test in tests/CMakeLists.txt). With PLUVO_OTHER_USER_TESTS=only the suite
// runs those functions alone, or says why no child can run as another user here and exits 77,
// which ctest counts as skipped; with PLUVO_OTHER_USER_TESTS=without it runs all the others.
// Without the variable, or with arguments, it runs as QTest::qExec does.
inline int execSuite(QObject *test, int argc, char **argv, const QStringList &otherUserFunctions)
{
    const QString part = qEnvironmentVariable("PLUVO_OTHER_USER_TESTS");
    if (argc > 1 || part.isEmpty())
        return QTest::qExec(test, argc, argv);

    QStringList functions;
    const QMetaObject *meta = test->metaObject();
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        const QString name = QString::fromLatin1(method.name());
        if (method.methodType() == QMetaMethod::Slot && method.access() == QMetaMethod::Private &&
            method.parameterCount() == 0 && !name.endsWith(QLatin1String("_data")) &&
            name != QLatin1String("initTestCase") && name != QLatin1String("cleanupTestCase") &&
            name != QLatin1String("init") && name != QLatin1String("cleanup"))
            functions << name;
    }
    for (const QString &name : otherUserFunctions) {
        if (!functions.contains(name)) {
            std::fprintf(stderr, "FAIL: %s is no test function of %s\n", qPrintable(name),
                         meta->className());
            return 1;
        }
    }
    QStringList chosen;
    if (part == QLatin1String("only")) {
        const QString why = OtherUser::unavailable();
        if (!why.isEmpty()) {
            std::printf("SKIP: %s: %s\n", qPrintable(otherUserFunctions.join(QStringLiteral(", "))),
                        qPrintable(why));
            return 77;
        }
        chosen = otherUserFunctions;
    } else if (part == QLatin1String("without")) {
        for (const QString &name : functions) {
            if (!otherUserFunctions.contains(name))
                chosen << name;
        }
    } else {
        std::fprintf(stderr, "FAIL: PLUVO_OTHER_USER_TESTS is neither only nor without\n");
        return 1;
    }
    if (chosen.isEmpty()) {
        std::printf("SKIP: no test function to run\n");
        return 77;
    }
    return QTest::qExec(test, QStringList{QString::fromLocal8Bit(argv[0])} + chosen);
}
