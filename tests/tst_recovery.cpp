// The recovery copy of unsaved text: written a few seconds after typing stops, removed when
// the page is saved or its text discarded, written at once on SIGTERM and SIGHUP; at the next
// start after a crash or a kill, each copy is offered back and never deleted unasked. The
// window runs in a child process (this test program again) that is killed for real.

#include "app/editwindow.h"
#include "app/recovery.h"
#include "childprocess.h"
#include "editor/pagedocument.h"
#include "editor/wtextzone.h"
#include "modalanswerer.h"
#include "testfiles.h"
#include "testsettings.h"
#include "windowdriver.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include <csignal>
#include <sys/wait.h>

namespace {

const QString pageTitle = QStringLiteral("Courses");

QString encoded(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QStringList copiesOnDisk()
{
    return QDir(recoveryFolder()).entryList({QStringLiteral("*.json")}, QDir::Files);
}

// The part of the window that is killed: types into the page, says so, and waits.
int playTyping()
{
    QTextStream out(stdout);
    Recovery::handleTerminationSignals();
    EditWindow window;
    window.show();
    window.openWiki(qEnvironmentVariable("PLUVO_RECOVERY_WIKI"));
    window.openPage(pageTitle);
    WTextZone *zone = currentZone(window);
    if (!zone)
        return 5;
    zone->editMode();
    auto *edit = child<QPlainTextEdit>(*zone, "plainTextEdit");
    edit->moveCursor(QTextCursor::End);
    QTest::keyClicks(edit, qEnvironmentVariable("PLUVO_RECOVERY_TYPED"));
    out << "typed" << Qt::endl;
    if (qEnvironmentVariableIsSet("PLUVO_RECOVERY_WAIT_COPY")) {
        QElapsedTimer waited;
        waited.start();
        while (copiesOnDisk().isEmpty() && waited.elapsed() < 20000)
            QTest::qWait(50);
        out << "copied" << Qt::endl;
    }
    const int code = QCoreApplication::exec();
    out << "ended" << Qt::endl;
    return code;
}

// The next start: answers the offer as asked, and tells what the window shows.
int playRestart()
{
    QTextStream out(stdout);
    ModalAnswerer answerer;
    const QString button = qEnvironmentVariable("PLUVO_RECOVERY_ANSWER");
    answerer.expect([button](QWidget *widget) {
        for (QPushButton *push : widget->findChildren<QPushButton *>()) {
            if (push->text() == button) {
                push->click();
                return;
            }
        }
    });
    EditWindow window;
    window.show();
    window.offerRecoveryCopies();
    for (const QString &seen : answerer.seen)
        out << "box\t" << encoded(seen) << '\n';
    if (WTextZone *zone = currentZone(window)) {
        out << "tab\t" << encoded(currentTab(window)) << '\n';
        out << "text\t" << encoded(zone->document()->text()) << '\n';
        out << "unsaved\t" << (zone->hasUnsavedText() ? "yes" : "no") << '\n';
    }
    out << "copies\t" << copiesOnDisk().size() << '\n';
    if (qEnvironmentVariableIsSet("PLUVO_RECOVERY_SAVE")) {
        if (WTextZone *zone = currentZone(window))
            zone->saveText();
        out << "copies after saving\t" << copiesOnDisk().size() << '\n';
    }
    out << "end" << Qt::endl;
    return 0;
}

// The lines of a child's output by key (percent-decoded).
QMap<QString, QString> linesOf(const QByteArray &output)
{
    QMap<QString, QString> lines;
    for (const QByteArray &line : output.split('\n')) {
        const int tab = line.indexOf('\t');
        const QString key = QString::fromUtf8(tab < 0 ? line : line.left(tab));
        lines[key] += tab < 0
                          ? QString()
                          : QString::fromUtf8(QByteArray::fromPercentEncoding(line.mid(tab + 1)));
    }
    return lines;
}

} // namespace

class TestRecovery : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void killedWindowIsRestored_data();
    void killedWindowIsRestored();
    void laterKeepsTheCopy();
    void savedOrDiscardedTextLeavesNoCopy_data();
    void savedOrDiscardedTextLeavesNoCopy();
    void copiesOfARunningWindowAreNotOffered();

private:
    QTemporaryDir root;
    QString wiki;
    // Starts the window in a child that types text; kills it with the signal once it typed
    // (and, with waitForCopy, once its copy is written). Returns how it ended.
    ProcessRun typeAndKill(int signalNumber, const QString &typed, bool waitForCopy);
};

void TestRecovery::initTestCase()
{
    useTestSettings();
    wiki = root.path() + "/wiki";
    QVERIFY(QDir().mkpath(wiki));
}

void TestRecovery::init()
{
    QDir(recoveryFolder()).removeRecursively();
    writeFile(wiki + "/" + pageTitle, "Courses\r\ntomates\r\n");
}

ProcessRun TestRecovery::typeAndKill(int signalNumber, const QString &typed, bool waitForCopy)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("PLUVO_RECOVERY_PART", "typing");
    environment.insert("PLUVO_RECOVERY_WIKI", wiki);
    environment.insert("PLUVO_RECOVERY_TYPED", typed);
    if (waitForCopy)
        environment.insert("PLUVO_RECOVERY_WAIT_COPY", "1");
    process.setProcessEnvironment(environment);
    process.start(QCoreApplication::applicationFilePath(), QStringList());
    ProcessRun run;
    const QByteArray awaited = waitForCopy ? "copied\n" : "typed\n";
    QByteArray out;
    QElapsedTimer waited;
    waited.start();
    while (!out.contains(awaited) && waited.elapsed() < 60000 &&
           process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(100);
        out += process.readAllStandardOutput();
    }
    ::kill(pid_t(process.processId()), signalNumber);
    run.finished = process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit;
    if (!run.finished && process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
    }
    run.exitCode = run.finished ? process.exitCode() : -1;
    run.out = out + process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

void TestRecovery::killedWindowIsRestored_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<bool>("waitForCopy");
    QTest::addColumn<bool>("endsByItself");
    // SIGKILL gives no time: the copy is the one written after typing stopped.
    QTest::newRow("SIGKILL after the copy") << int(SIGKILL) << true << false;
    // SIGTERM and SIGHUP come at once: the window writes the copy before it goes.
    QTest::newRow("SIGTERM right after typing") << int(SIGTERM) << false << true;
    QTest::newRow("SIGHUP right after typing") << int(SIGHUP) << false << true;
}

void TestRecovery::killedWindowIsRestored()
{
    QFETCH(int, signalNumber);
    QFETCH(bool, waitForCopy);
    QFETCH(bool, endsByItself);
    const ProcessRun killed = typeAndKill(signalNumber, QStringLiteral("courgettes"), waitForCopy);
    QCOMPARE(killed.finished, endsByItself);
    if (endsByItself) {
        QVERIFY2(killed.exitCode == 0 && killed.outText().contains("ended"),
                 qPrintable(killed.diagnostics()));
    }
    QCOMPARE(copiesOnDisk().size(), 1);
    // The page file kept its text: nothing was saved without a question.
    QCOMPARE(readFile(wiki + "/" + pageTitle), QByteArray("Courses\r\ntomates\r\n"));

    const ProcessRun restart = runThisTest({{"PLUVO_RECOVERY_PART", "restart"},
                                            {"PLUVO_RECOVERY_ANSWER", "Rétablir"},
                                            {"PLUVO_RECOVERY_SAVE", "1"}});
    QVERIFY2(restart.finished && restart.exitCode == 0, qPrintable(restart.diagnostics()));
    const QMap<QString, QString> shown = linesOf(restart.out);
    const QString box = shown.value("box");
    QVERIFY2(box.startsWith("Texte non enregistré|Pluvo s'est arrêté avant que la page « Courses » "
                            "du wiki « " +
                            wiki + " » soit enregistrée. Son texte non enregistré du "),
             qPrintable(box));
    QVERIFY2(box.contains(QDate::currentDate().toString("dd/MM/yyyy") + " à "), qPrintable(box));
    QCOMPARE(shown.value("tab"), pageTitle);
    QCOMPARE(shown.value("text"), QStringLiteral("Courses\r\ntomates\r\ncourgettes"));
    QCOMPARE(shown.value("unsaved"), QStringLiteral("yes"));
    // Restored and not saved yet: the copy is still there (the window's own now).
    QCOMPARE(shown.value("copies"), QStringLiteral("1"));
    QCOMPARE(shown.value("copies after saving"), QStringLiteral("0"));
    QCOMPARE(readFile(wiki + "/" + pageTitle), QByteArray("Courses\r\ntomates\r\ncourgettes"));
}

// « Plus tard » keeps the copy, offered again at the next start; « Supprimer » alone removes it.
void TestRecovery::laterKeepsTheCopy()
{
    const ProcessRun killed = typeAndKill(SIGKILL, QStringLiteral(" et salades"), true);
    QVERIFY2(!killed.finished, qPrintable(killed.diagnostics()));
    QCOMPARE(copiesOnDisk().size(), 1);
    for (int start = 0; start < 2; ++start) {
        const ProcessRun later = runThisTest(
            {{"PLUVO_RECOVERY_PART", "restart"}, {"PLUVO_RECOVERY_ANSWER", "Plus tard"}});
        QVERIFY2(later.finished && later.exitCode == 0, qPrintable(later.diagnostics()));
        QVERIFY(linesOf(later.out).value("box").startsWith("Texte non enregistré|"));
        QCOMPARE(copiesOnDisk().size(), 1);
    }
    const ProcessRun removed =
        runThisTest({{"PLUVO_RECOVERY_PART", "restart"}, {"PLUVO_RECOVERY_ANSWER", "Supprimer"}});
    QVERIFY2(removed.finished && removed.exitCode == 0, qPrintable(removed.diagnostics()));
    QCOMPARE(copiesOnDisk(), QStringList());
    QCOMPARE(readFile(wiki + "/" + pageTitle), QByteArray("Courses\r\ntomates\r\n"));
}

void TestRecovery::savedOrDiscardedTextLeavesNoCopy_data()
{
    QTest::addColumn<QString>("end");
    QTest::newRow("saved") << "save";
    QTest::newRow("discarded when the tab closes") << "discard";
    QTest::newRow("kept unsaved, the tab still open") << "keep";
}

void TestRecovery::savedOrDiscardedTextLeavesNoCopy()
{
    QFETCH(QString, end);
    ModalAnswerer answerer;
    answerer.setFallback([](QWidget *widget) {
        if (auto *box = qobject_cast<QMessageBox *>(widget))
            box->button(QMessageBox::Discard)->click();
    });
    EditWindow window;
    window.openWiki(wiki);
    window.openPage(pageTitle);
    WTextZone *zone = currentZone(window);
    QVERIFY(zone);
    zone->editMode();
    QTest::keyClicks(child<QPlainTextEdit>(*zone, "plainTextEdit"), QStringLiteral("x"));
    QTRY_COMPARE_WITH_TIMEOUT(copiesOnDisk().size(), 1, 10000);
    if (end == "save") {
        zone->saveText();
        QCOMPARE(copiesOnDisk(), QStringList());
    } else if (end == "discard") {
        window.closeTab(tabs(window)->indexOf(zone));
        QCOMPARE(copiesOnDisk(), QStringList());
    } else {
        QCOMPARE(copiesOnDisk().size(), 1);
        QTest::keyClicks(child<QPlainTextEdit>(*zone, "plainTextEdit"), QStringLiteral("yz"));
        // The copy follows the text.
        QTRY_VERIFY_WITH_TIMEOUT(
            readFile(recoveryFolder() + "/" + copiesOnDisk().value(0)).contains("xyz"), 10000);
        zone->saveText();
    }
}

// A copy belongs to the running window that wrote it: a second window does not offer it.
void TestRecovery::copiesOfARunningWindowAreNotOffered()
{
    RecoveryCopy copy;
    copy.wikiDir = wiki;
    copy.title = pageTitle;
    copy.time = QDateTime::currentDateTime();
    copy.text = QStringLiteral("en cours");
    QVERIFY(writeRecoveryCopy(&copy));
    QCOMPARE(orphanRecoveryCopies().size(), 0);
    ModalAnswerer answerer;
    EditWindow window;
    window.offerRecoveryCopies();
    QCOMPARE(answerer.seen, QStringList());
    QCOMPARE(copiesOnDisk().size(), 1);
    removeRecoveryCopy(copy.file);
}

int main(int argc, char *argv[])
{
    const QString part = qEnvironmentVariable("PLUVO_RECOVERY_PART");
    if (!part.isEmpty()) {
        QApplication app(argc, argv);
        useTestSettings();
        return part == QLatin1String("typing") ? playTyping() : playRestart();
    }
    QApplication app(argc, argv);
    TestRecovery test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_recovery.moc"
