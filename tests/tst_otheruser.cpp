// Children run as another user (otheruser.h) wherever the checkout lives: from a folder that
// user cannot enter, the child still reads its program and the files its sanitizer options
// name, and writes in its home, temporary and working folders; where no child can run as
// another user, its tests are skipped and say why.

#include "childprocess.h"
#include "otheruser.h"
#include "testfiles.h"

#include <QCryptographicHash>
#include <QTemporaryFile>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <unistd.h>

namespace {

const char *const sanitizerVariables[] = {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"};

QByteArray digest(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex();
}

// PLUVO_OTHER_USER_PROBE: prints, one "key<TAB>value" line each, the user the process runs as,
// whether it can read its program, write in its home, its runtime and temporary folders, enter
// its working folder, and the digest of each suppressions file its sanitizer options name
// ("unreadable" when it cannot read one).
int probe()
{
    QTextStream out(stdout);
    const auto yes = [](bool b) { return b ? "yes" : "no"; };
    out << "uid\t" << ::getuid() << '\n';
    QFile program(QCoreApplication::applicationFilePath());
    out << "program\t" << yes(program.open(QIODevice::ReadOnly)) << '\n';
    for (const char *variable : {"HOME", "XDG_RUNTIME_DIR"}) {
        QFile file(qEnvironmentVariable(variable) + QStringLiteral("/essai"));
        out << variable << '\t' << yes(file.open(QIODevice::WriteOnly) && file.write("x") == 1)
            << '\n';
    }
    QTemporaryFile temporary;
    out << "temporary\t" << yes(temporary.open()) << '\n';
    out << "working folder\t" << yes(::access(".", R_OK | W_OK | X_OK) == 0) << '\n';
    for (const char *variable : sanitizerVariables) {
        for (const auto &option : parseSanitizerOptions(qEnvironmentVariable(variable))) {
            if (option.first == QLatin1String("suppressions")) {
                QFile file(option.second);
                out << variable << '\t'
                    << (file.open(QIODevice::ReadOnly) ? digest(file.readAll())
                                                       : QByteArray("unreadable"))
                    << '\n';
            }
        }
    }
    return 0;
}

// The options one a line, a name without a value told apart from an empty value.
QStringList described(const SanitizerOptions &options)
{
    QStringList out;
    for (const auto &option : options)
        out << (option.second.isNull() ? option.first + " (no value)"
                                       : option.first + " = [" + option.second + "]");
    return out;
}

QMap<QString, QString> lines(const QByteArray &output)
{
    QMap<QString, QString> values;
    for (const QString &line : QString::fromUtf8(output).split(QLatin1Char('\n'))) {
        if (line.contains(QLatin1Char('\t')))
            values[line.section(QLatin1Char('\t'), 0, 0)] = line.section(QLatin1Char('\t'), 1);
    }
    return values;
}

// Sets an environment variable for the life of the object.
class ScopedVariable
{
public:
    ScopedVariable(const char *name, const QByteArray &value)
        : name(name), had(qEnvironmentVariableIsSet(name)), old(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~ScopedVariable()
    {
        if (had)
            qputenv(name, old);
        else
            qunsetenv(name);
    }
    ScopedVariable(const ScopedVariable &) = delete;
    ScopedVariable &operator=(const ScopedVariable &) = delete;

private:
    const char *name;
    bool had;
    QByteArray old;
};

} // namespace

class TestOtherUser : public QObject
{
    Q_OBJECT

private slots:
    void sanitizerOptions_data();
    void sanitizerOptions();
    void childReachesWhatItNeeds();
    void otherUserTestsWithoutRoot_data();
    void otherUserTestsWithoutRoot();
};

void TestOtherUser::sanitizerOptions_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<SanitizerOptions>("options");
    QTest::addColumn<QString>("joined");
    QTest::newRow("nothing") << "" << SanitizerOptions{} << "";
    QTest::newRow("colons") << "detect_leaks=1:suppressions=/src/tests/lsan.supp"
                            << SanitizerOptions{{"detect_leaks", "1"},
                                                {"suppressions", "/src/tests/lsan.supp"}}
                            << "detect_leaks=1:suppressions=/src/tests/lsan.supp";
    QTest::newRow("spaces, commas, tabs and line breaks between options")
        << " a=1,b=2\tc=3\nd=4\r::e=5 "
        << SanitizerOptions{{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}, {"e", "5"}}
        << "a=1:b=2:c=3:d=4:e=5";
    QTest::newRow("path with a space and accents, in double quotes")
        << "suppressions=\"/root/Mes dépôts/lsan.supp\":print_suppressions=0"
        << SanitizerOptions{{"suppressions", "/root/Mes dépôts/lsan.supp"},
                            {"print_suppressions", "0"}}
        << "suppressions=\"/root/Mes dépôts/lsan.supp\":print_suppressions=0";
    QTest::newRow("single quotes around a double quote")
        << "suppressions='/a \"b\"/c:d'" << SanitizerOptions{{"suppressions", "/a \"b\"/c:d"}}
        << "suppressions='/a \"b\"/c:d'";
    QTest::newRow("a colon in a path is quoted when joined")
        << "suppressions=\"/a:b\"" << SanitizerOptions{{"suppressions", "/a:b"}}
        << "suppressions=\"/a:b\"";
    QTest::newRow("empty value") << "log_path=:x=1"
                                 << SanitizerOptions{{"log_path", ""}, {"x", "1"}}
                                 << "log_path=:x=1";
    QTest::newRow("name without a value is kept, for the runtime to refuse")
        << "a=1:lonely" << SanitizerOptions{{"a", "1"}, {"lonely", QString()}} << "a=1:lonely";
}

// The options are read as the sanitizer runtimes read them, and joined so that they read back
// the same: a path with a space, once the path of a copy, must stay one value.
void TestOtherUser::sanitizerOptions()
{
    QFETCH(QString, text);
    QFETCH(SanitizerOptions, options);
    QFETCH(QString, joined);
    const SanitizerOptions parsed = parseSanitizerOptions(text);
    QCOMPARE(described(parsed), described(options));
    QCOMPARE(joinSanitizerOptions(parsed), joined);
    QCOMPARE(described(parseSanitizerOptions(joined)), described(options));
}

// From a checkout that the other user cannot enter (a private folder whose name holds a space
// and accents, where the suppressions files lie), the child as that user reads its program and
// the very suppressions its sanitizer options name, and writes in folders of its own.
void TestOtherUser::childReachesWhatItNeeds()
{
    if (!OtherUser::unavailable().isEmpty())
        QSKIP(qPrintable(OtherUser::unavailable()));
    QTemporaryDir checkout; // mode 0700, as a home folder
    QVERIFY(checkout.isValid());
    const QString tests = checkout.path() + QStringLiteral("/Mes dépôts à moi/tests");
    QVERIFY(QDir().mkpath(tests));

    // Each variable names a suppressions file of that folder; the leak suppressions of the
    // sanitized run stay in force (the child is checked for leaks too).
    QMap<QString, QByteArray> digests;
    std::vector<std::unique_ptr<ScopedVariable>> variables;
    for (const char *variable : sanitizerVariables) {
        SanitizerOptions options = parseSanitizerOptions(qEnvironmentVariable(variable));
        QByteArray content = "# rien\n";
        const QString path = tests + QLatin1Char('/') + QString::fromLatin1(variable) + ".supp";
        auto it = std::find_if(options.begin(), options.end(),
                               [](const auto &o) { return o.first == "suppressions"; });
        if (it == options.end()) {
            options.append({"suppressions", path});
        } else {
            content = readFile(it->second);
            QVERIFY2(content != "<missing>", qPrintable(it->second));
            it->second = path;
        }
        writeFile(path, content);
        digests[variable] = digest(content);
        variables.emplace_back(
            new ScopedVariable(variable, joinSanitizerOptions(options).toLocal8Bit()));
    }

    const OtherUser user;
    QVERIFY2(user.error().isEmpty(), qPrintable(user.error()));
    const ProcessRun run = user.runThisTest({{"PLUVO_OTHER_USER_PROBE", "1"}});
    QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.diagnostics()));
    const QMap<QString, QString> seen = lines(run.out);
    QCOMPARE(seen.value("uid"), QString::number(OtherUser::id));
    for (const char *key : {"program", "HOME", "XDG_RUNTIME_DIR", "temporary", "working folder"})
        QVERIFY2(seen.value(key) == "yes", qPrintable(QString(key) + ": " + run.diagnostics()));
    for (const char *variable : sanitizerVariables)
        QCOMPARE(seen.value(variable).toUtf8(), digests.value(variable));
}

void TestOtherUser::otherUserTestsWithoutRoot_data()
{
    QTest::addColumn<QString>("part");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("notShown");
    QTest::newRow("the other user's tests: skipped, saying why")
        << "only" << 77
        << QStringList{"SKIP: childReachesWhatItNeeds, otherUserTestsWithoutRoot: only root may "
                       "run a child as another user"}
        << QStringList{"PASS", "Totals"};
    QTest::newRow("the others: run")
        << "without" << 0 << QStringList{"PASS   : TestOtherUser::sanitizerOptions(colons)"}
        << QStringList{"SKIP", "childReachesWhatItNeeds", "otherUserTestsWithoutRoot"};
}

// A suite run by a user other than root skips the tests that need another user, says why and
// exits 77, which ctest counts as skipped; its other tests run.
void TestOtherUser::otherUserTestsWithoutRoot()
{
    QFETCH(QString, part);
    QFETCH(int, exitCode);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, notShown);
    if (!OtherUser::unavailable().isEmpty())
        QSKIP(qPrintable(OtherUser::unavailable()));
    const OtherUser user;
    QVERIFY2(user.error().isEmpty(), qPrintable(user.error()));
    const ProcessRun run = user.runThisTest({{"PLUVO_OTHER_USER_TESTS", part}});
    QVERIFY2(run.finished, qPrintable(run.diagnostics()));
    QVERIFY2(run.exitCode == exitCode, qPrintable(run.diagnostics()));
    for (const QString &text : shown)
        QVERIFY2(run.outText().contains(text), qPrintable(text + "\n" + run.diagnostics()));
    for (const QString &text : notShown)
        QVERIFY2(!run.outText().contains(text), qPrintable(text + "\n" + run.diagnostics()));
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("PLUVO_OTHER_USER_PROBE"))
        return probe();
    TestOtherUser test;
    return execSuite(&test, argc, argv, {"childReachesWhatItNeeds", "otherUserTestsWithoutRoot"});
}

#include "tst_otheruser.moc"
