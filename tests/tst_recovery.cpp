// The recovery copy of unsaved text: written a few seconds after typing stops (and a few
// seconds after the first change at most, while typing goes on), removed when the page is saved
// or its text discarded, written at once on SIGTERM and SIGHUP (elsewhere when the recovery
// folder cannot hold it); at the next start after a crash or a kill, each copy is offered back
// and never deleted unasked, nor restored over a page changed since or over another copy's
// text. The window runs in a child process (this test program again) that is killed for real.

#include "app/editwindow.h"
#include "app/recovery.h"
#include "childprocess.h"
#include "editor/pagedocument.h"
#include "editor/wtextzone.h"
#include "modalanswerer.h"
#include "testfiles.h"
#include "testsettings.h"
#include "windowdriver.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

const QString pageTitle = QStringLiteral("Courses");

QString encoded(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

const QByteArray pageText = "Courses\r\ntomates\r\n";

// The copies of both places, as paths.
QStringList copiesOnDisk()
{
    QStringList copies;
    for (const QString &folder : {recoveryFolder(), fallbackRecoveryFolder()}) {
        for (const QString &name : QDir(folder).entryList({QStringLiteral("*.json")}, QDir::Files))
            copies << folder + "/" + name;
    }
    return copies;
}

// The part of the window that is killed: types into the page, says so, and waits, telling
// what the status bar and the boxes say.
int playTyping()
{
    QTextStream out(stdout);
    Recovery::handleTerminationSignals();
    ModalAnswerer answerer;
    answerer.setFallback([&out](QWidget *widget) {
        if (auto *box = qobject_cast<QMessageBox *>(widget)) {
            out << "box\t" << encoded(box->windowTitle() + "|" + box->text()) << Qt::endl;
            box->button(QMessageBox::Ok)->click();
        }
    });
    EditWindow window;
    QObject::connect(child<QStatusBar>(window, "statusbar"), &QStatusBar::messageChanged,
                     [&out](const QString &message) {
                         if (!message.isEmpty())
                             out << "status\t" << encoded(message) << Qt::endl;
                     });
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
    // Waits until that many copies are on disk (the other windows' included).
    const int copies = qEnvironmentVariableIntValue("PLUVO_RECOVERY_WAIT_COPY");
    if (copies > 0) {
        QElapsedTimer waited;
        waited.start();
        while (copiesOnDisk().size() < copies && waited.elapsed() < 20000)
            QTest::qWait(50);
        out << "copied" << Qt::endl;
    }
    const int code = QCoreApplication::exec();
    out << "ended" << Qt::endl;
    return code;
}

// The next start: answers every box with the button of that text (or its OK), saves every tab
// when asked, and tells what the window shows.
int playRestart()
{
    QTextStream out(stdout);
    ModalAnswerer answerer;
    const QString button = qEnvironmentVariable("PLUVO_RECOVERY_ANSWER");
    answerer.setFallback([button](QWidget *widget) {
        for (QPushButton *push : widget->findChildren<QPushButton *>()) {
            if (push->text() == button) {
                push->click();
                return;
            }
        }
        auto *box = qobject_cast<QMessageBox *>(widget);
        if (box && box->button(QMessageBox::Ok))
            box->button(QMessageBox::Ok)->click();
        else if (auto *dialog = qobject_cast<QDialog *>(widget))
            dialog->reject();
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
    for (int i = 0; i < tabs(window)->count(); ++i) {
        auto *zone = qobject_cast<WTextZone *>(tabs(window)->widget(i));
        out << "page " << encoded(zone->title()) << '\t' << encoded(zone->document()->text())
            << '\n';
    }
    out << "copies\t" << copiesOnDisk().size() << '\n';
    if (qEnvironmentVariableIsSet("PLUVO_RECOVERY_SAVE")) {
        for (int i = 0; i < tabs(window)->count(); ++i)
            qobject_cast<WTextZone *>(tabs(window)->widget(i))->saveText();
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

// A child that plays the typing window, with at most limit bytes in any file it writes (a full
// disk) when limit is not 0.
class TypingProcess : public QProcess
{
public:
    explicit TypingProcess(rlim_t limit = 0) : limit(limit) {}

    QByteArray out;

    // Reads its output until what it says is what was awaited, or it ends, or time runs out.
    bool waitFor(const std::function<bool(const QMap<QString, QString> &)> &awaited,
                 int timeout = 60000)
    {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < timeout) {
            out += readAllStandardOutput();
            if (awaited(linesOf(out)))
                return true;
            if (state() == QProcess::NotRunning)
                return false;
            waitForReadyRead(100);
        }
        return false;
    }
    bool waitFor(const QString &key)
    {
        return waitFor([key](const auto &lines) { return lines.contains(key); });
    }

    // Sends the signal (to the child alone: never to the id 0, the whole group, of a child that
    // ended already).
    void signal(int signalNumber)
    {
        if (processId() > 0)
            ::kill(pid_t(processId()), signalNumber);
    }

    // Sends the signal and waits for the end; a child that does not end is killed.
    ProcessRun end(int signalNumber)
    {
        signal(signalNumber);
        ProcessRun run;
        run.finished = waitForFinished(30000) && exitStatus() == QProcess::NormalExit;
        if (!run.finished && state() != QProcess::NotRunning) {
            kill();
            waitForFinished();
        }
        run.exitCode = run.finished ? exitCode() : -1;
        run.out = out + readAllStandardOutput();
        run.err = readAllStandardError();
        return run;
    }

protected:
    void setupChildProcess() override
    {
        if (limit == 0)
            return;
        const struct rlimit rl = {limit, limit};
        setrlimit(RLIMIT_FSIZE, &rl);
        std::signal(SIGXFSZ, SIG_IGN);
    }

private:
    rlim_t limit;
};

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
    void steadyTypingIsCopied();
    void copyThatCannotBeWrittenIsSaid();
    void failedCopyIsTriedAgain();
    void twoWindowsOfOnePageKeepBothTexts();
    void pageChangedSinceTheCopyKeepsBothTexts_data();
    void pageChangedSinceTheCopyKeepsBothTexts();
    void copiesOfOlderVersionsAreOffered();
    void fallbackFolderOfAnotherIsNotUsed_data();
    void fallbackFolderOfAnotherIsNotUsed();

private:
    QTemporaryDir root;
    QString wiki;
    // Starts the window in a child that types text, with the variables added.
    void startTyping(TypingProcess *process, const QString &typed, int waitForCopies,
                     const QMap<QString, QString> &variables = {});
    // Starts the window in a child that types text; kills it with the signal once it typed
    // (and, with waitForCopy, once its copy is written). Returns how it ended.
    ProcessRun typeAndKill(int signalNumber, const QString &typed, bool waitForCopy);
    ProcessRun restart(const QString &answer, bool save = true);
    QString pagePath(const QString &title = pageTitle) const { return wiki + "/" + title; }
};

void TestRecovery::initTestCase()
{
    useTestSettings();
    wiki = root.path() + "/wiki";
    QVERIFY(QDir().mkpath(wiki));
    // The fallback folder of the copies, for this test and its children.
    QVERIFY(QDir().mkpath(root.path() + "/tmp"));
    qputenv("TMPDIR", QFile::encodeName(root.path() + "/tmp"));
    QCOMPARE(fallbackRecoveryFolder(),
             root.path() + "/tmp/pluvo-recovery-" + QString::number(::geteuid()));
}

void TestRecovery::init()
{
    QFile::remove(recoveryFolder());
    QDir(recoveryFolder()).removeRecursively();
    QDir(fallbackRecoveryFolder()).removeRecursively();
    QDir(wiki).removeRecursively();
    QVERIFY(QDir().mkpath(wiki));
    writeFile(pagePath(), pageText);
}

void TestRecovery::startTyping(TypingProcess *process, const QString &typed, int waitForCopies,
                               const QMap<QString, QString> &variables)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("PLUVO_RECOVERY_PART", "typing");
    environment.insert("PLUVO_RECOVERY_WIKI", wiki);
    environment.insert("PLUVO_RECOVERY_TYPED", typed);
    if (waitForCopies > 0)
        environment.insert("PLUVO_RECOVERY_WAIT_COPY", QString::number(waitForCopies));
    for (auto it = variables.begin(); it != variables.end(); ++it)
        environment.insert(it.key(), it.value());
    process->setProcessEnvironment(environment);
    process->start(QCoreApplication::applicationFilePath(), QStringList());
}

ProcessRun TestRecovery::typeAndKill(int signalNumber, const QString &typed, bool waitForCopy)
{
    TypingProcess process;
    startTyping(&process, typed, waitForCopy ? 1 : 0);
    process.waitFor(waitForCopy ? "copied" : "typed");
    return process.end(signalNumber);
}

ProcessRun TestRecovery::restart(const QString &answer, bool save)
{
    QMap<QString, QString> variables{{"PLUVO_RECOVERY_PART", "restart"},
                                     {"PLUVO_RECOVERY_ANSWER", answer}};
    if (save)
        variables.insert("PLUVO_RECOVERY_SAVE", "1");
    return runThisTest(variables);
}

void TestRecovery::killedWindowIsRestored_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<bool>("noRecoveryFolder");
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<bool>("waitForCopy");
    QTest::addColumn<bool>("endsByItself");
    // SIGKILL gives no time: the copy is the one written after typing stopped.
    QTest::newRow("SIGKILL after the copy") << pageText << false << int(SIGKILL) << true << false;
    // SIGTERM and SIGHUP come at once: the window writes the copy before it goes.
    QTest::newRow("SIGTERM right after typing")
        << pageText << false << int(SIGTERM) << false << true;
    QTest::newRow("SIGHUP right after typing") << pageText << false << int(SIGHUP) << false << true;
    // Each line break comes back as it was, not as the page's most frequent one.
    QTest::newRow("mixed line breaks")
        << QByteArray("Courses\r\ntomates\nradis\r\n") << false << int(SIGKILL) << true << false;
    // A file where the recovery folder should be: the copy goes to the fallback folder.
    QTest::newRow("SIGTERM without a recovery folder")
        << pageText << true << int(SIGTERM) << false << true;
}

void TestRecovery::killedWindowIsRestored()
{
    QFETCH(QByteArray, page);
    QFETCH(bool, noRecoveryFolder);
    QFETCH(int, signalNumber);
    QFETCH(bool, waitForCopy);
    QFETCH(bool, endsByItself);
    writeFile(pagePath(), page);
    if (noRecoveryFolder) {
        QVERIFY(QDir().mkpath(QFileInfo(recoveryFolder()).path()));
        writeFile(recoveryFolder(), "pas un dossier");
    }
    const ProcessRun killed = typeAndKill(signalNumber, QStringLiteral("courgettes"), waitForCopy);
    QCOMPARE(killed.finished, endsByItself);
    if (endsByItself) {
        QVERIFY2(killed.exitCode == 0 && killed.outText().contains("ended"),
                 qPrintable(killed.diagnostics()));
    }
    QCOMPARE(copiesOnDisk().size(), 1);
    if (noRecoveryFolder) {
        QVERIFY(copiesOnDisk().constFirst().startsWith(fallbackRecoveryFolder() + "/"));
        struct stat info;
        QCOMPARE(::lstat(QFile::encodeName(fallbackRecoveryFolder()).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, 0700u);
    }
    // The page file kept its text: nothing was saved without a question.
    QCOMPARE(readFile(pagePath()), page);

    const ProcessRun restarted = restart("Rétablir");
    QVERIFY2(restarted.finished && restarted.exitCode == 0, qPrintable(restarted.diagnostics()));
    const QMap<QString, QString> shown = linesOf(restarted.out);
    const QString box = shown.value("box");
    QVERIFY2(box.startsWith("Texte non enregistré|Pluvo s'est arrêté avant que la page « Courses » "
                            "du wiki « " +
                            wiki + " » soit enregistrée. Son texte non enregistré du "),
             qPrintable(box));
    QVERIFY2(box.contains(QDate::currentDate().toString("dd/MM/yyyy") + " à "), qPrintable(box));
    QCOMPARE(shown.value("tab"), pageTitle);
    QCOMPARE(shown.value("text"), QString::fromLatin1(page + "courgettes"));
    QCOMPARE(shown.value("unsaved"), QStringLiteral("yes"));
    // Restored and not saved yet: the copy is still there (the window's own now).
    QCOMPARE(shown.value("copies"), QStringLiteral("1"));
    QCOMPARE(shown.value("copies after saving"), QStringLiteral("0"));
    QCOMPARE(readFile(pagePath()), page + "courgettes");
}

// « Plus tard » keeps the copy, offered again at the next start; « Supprimer » alone removes it.
void TestRecovery::laterKeepsTheCopy()
{
    const ProcessRun killed = typeAndKill(SIGKILL, QStringLiteral(" et salades"), true);
    QVERIFY2(!killed.finished, qPrintable(killed.diagnostics()));
    QCOMPARE(copiesOnDisk().size(), 1);
    for (int start = 0; start < 2; ++start) {
        const ProcessRun later = restart("Plus tard", false);
        QVERIFY2(later.finished && later.exitCode == 0, qPrintable(later.diagnostics()));
        QVERIFY(linesOf(later.out).value("box").startsWith("Texte non enregistré|"));
        QCOMPARE(copiesOnDisk().size(), 1);
    }
    const ProcessRun removed = restart("Supprimer", false);
    QVERIFY2(removed.finished && removed.exitCode == 0, qPrintable(removed.diagnostics()));
    QCOMPARE(copiesOnDisk(), QStringList());
    QCOMPARE(readFile(pagePath()), pageText);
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
        // The copy follows the text, in the same file.
        const QString copy = copiesOnDisk().value(0);
        QTRY_VERIFY_WITH_TIMEOUT(readFile(copy).contains("xyz"), 10000);
        QCOMPARE(copiesOnDisk(), QStringList{copy});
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
    RecoveryCopy elsewhere = copy;
    elsewhere.file.clear();
    QVERIFY(writeRecoveryCopy(&elsewhere, nullptr, fallbackRecoveryFolder()));
    QCOMPARE(orphanRecoveryCopies().size(), 0);
    ModalAnswerer answerer;
    EditWindow window;
    window.offerRecoveryCopies();
    QCOMPARE(answerer.seen, QStringList());
    QCOMPARE(copiesOnDisk().size(), 2);
    removeRecoveryCopy(copy.file);
    removeRecoveryCopy(elsewhere.file);
}

// Typing that never pauses for the copy's delay still gets its copy, a few seconds after the
// first key: a key every 150 ms for up to 15 s.
void TestRecovery::steadyTypingIsCopied()
{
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
    auto *edit = child<QPlainTextEdit>(*zone, "plainTextEdit");
    edit->moveCursor(QTextCursor::End);
    int keys = 0;
    for (; keys < 100 && copiesOnDisk().isEmpty(); ++keys) {
        QTest::keyClick(edit, 'a');
        QTest::qWait(150);
    }
    QVERIFY2(!copiesOnDisk().isEmpty(), "no copy while typing went on");
    QVERIFY(readFile(copiesOnDisk().constFirst()).contains("tomates\\r\\na"));
    zone->saveText();
    QCOMPARE(copiesOnDisk(), QStringList());
}

// A full disk: the copy that cannot be written is said at once, and leaves no empty file; at
// SIGTERM the fallback folder cannot hold it either, so the window stays open and says so.
void TestRecovery::copyThatCannotBeWrittenIsSaid()
{
    TypingProcess process(64);
    startTyping(&process, QStringLiteral("courgettes"), 0);
    const QString failed = copyFailedMessage(pageTitle, "fichier trop grand pour le disque");
    QVERIFY2(process.waitFor([&](const QMap<QString, QString> &lines) {
        return lines.value("status").contains(failed);
    }),
             process.out.constData());
    QCOMPARE(QDir(recoveryFolder()).entryList(QDir::Files | QDir::Hidden), QStringList());

    process.signal(SIGTERM);
    const QString stays =
        "Pluvo reste ouvert : le texte non enregistré de « Courses » ne peut être "
        "gardé ni dans « " +
        recoveryFolder() + " » ni dans « " + fallbackRecoveryFolder() +
        " » (fichier trop grand pour le disque). Enregistrez-le avant de quitter Pluvo.";
    QVERIFY2(process.waitFor([&](const QMap<QString, QString> &lines) {
        return lines.value("status").contains(stays) &&
               lines.value("box").contains("Texte non gardé|" + stays);
    }),
             process.out.constData());
    QCOMPARE(process.state(), QProcess::Running);
    const ProcessRun killed = process.end(SIGKILL);
    QVERIFY2(!killed.outText().contains("ended"), qPrintable(killed.diagnostics()));
    QCOMPARE(QDir(recoveryFolder()).entryList(QDir::Files | QDir::Hidden), QStringList());
    QCOMPARE(QDir(fallbackRecoveryFolder()).entryList(QDir::Files | QDir::Hidden), QStringList());
    QCOMPARE(readFile(pagePath()), pageText);
}

// A copy that failed is tried again without another key: once the recovery folder can be made,
// the copy is there.
void TestRecovery::failedCopyIsTriedAgain()
{
    QVERIFY(QDir().mkpath(QFileInfo(recoveryFolder()).path()));
    writeFile(recoveryFolder(), "pas un dossier");
    ModalAnswerer answerer;
    answerer.setFallback([](QWidget *widget) {
        if (auto *box = qobject_cast<QMessageBox *>(widget))
            box->button(QMessageBox::Discard)->click();
    });
    // What the status bar said, since the search index may say more after it.
    QStringList said;
    EditWindow window;
    connect(child<QStatusBar>(window, "statusbar"), &QStatusBar::messageChanged, this,
            [&said](const QString &message) { said << message; });
    window.openWiki(wiki);
    window.openPage(pageTitle);
    WTextZone *zone = currentZone(window);
    QVERIFY(zone);
    zone->editMode();
    QTest::keyClicks(child<QPlainTextEdit>(*zone, "plainTextEdit"), QStringLiteral("x"));
    QTRY_VERIFY_WITH_TIMEOUT(
        said.contains(copyFailedMessage(pageTitle, "le dossier « " + recoveryFolder() +
                                                       " » ne peut pas être créé")),
        10000);
    QVERIFY(QFile::remove(recoveryFolder()));
    QTRY_COMPARE_WITH_TIMEOUT(copiesOnDisk().size(), 1, 15000);
    zone->saveText();
    QCOMPARE(copiesOnDisk(), QStringList());
}

// Two windows type into the same page and are both killed: each text is offered, and both are
// kept when both are restored: the second in a page of its own.
void TestRecovery::twoWindowsOfOnePageKeepBothTexts()
{
    TypingProcess first;
    startTyping(&first, QStringLiteral("courgettes"), 1);
    QVERIFY2(first.waitFor("copied"), first.out.constData());
    TypingProcess second;
    startTyping(&second, QStringLiteral("radis"), 2);
    QVERIFY2(second.waitFor("copied"), second.out.constData());
    first.end(SIGKILL);
    second.end(SIGKILL);
    QCOMPARE(copiesOnDisk().size(), 2);

    const ProcessRun restarted = restart("Rétablir");
    QVERIFY2(restarted.finished && restarted.exitCode == 0, qPrintable(restarted.diagnostics()));
    const QMap<QString, QString> shown = linesOf(restarted.out);
    const QString recovered =
        "Courses (récupéré " + QDate::currentDate().toString("yyyy-MM-dd") + ")";
    QCOMPARE(shown.value("box").count("Texte non enregistré|"), 2);
    QVERIFY2(shown.value("box").endsWith(
                 "Texte rétabli à part|La page « Courses » est déjà ouverte avec un autre texte "
                 "non enregistré.\nPour ne perdre aucun des deux textes, le texte gardé est "
                 "rétabli dans une nouvelle page, « " +
                 recovered + " », à enregistrer."),
             qPrintable(shown.value("box")));
    QCOMPARE(shown.value("page " + encoded(pageTitle)),
             QString::fromLatin1(pageText + "courgettes"));
    QCOMPARE(shown.value("page " + encoded(recovered)), QString::fromLatin1(pageText + "radis"));
    QCOMPARE(shown.value("copies"), QStringLiteral("2"));
    QCOMPARE(shown.value("copies after saving"), QStringLiteral("0"));
    QCOMPARE(readFile(pagePath()), pageText + "courgettes");
    QCOMPARE(readFile(pagePath(recovered)), pageText + "radis");
}

void TestRecovery::pageChangedSinceTheCopyKeepsBothTexts_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("laterFirst");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QByteArray>("pageAfter");
    const QByteArray other = "La liste de l'autre programme\n";
    QTest::newRow("changed outside") << "write" << false << "a été modifié" << other;
    QTest::newRow("changed outside after « Plus tard »")
        << "write" << true << "a été modifié" << other;
    QTest::newRow("deleted") << "remove" << false << "a été supprimé ou renommé"
                             << QByteArray("<missing>");
    QTest::newRow("renamed away") << "rename" << false << "a été supprimé ou renommé"
                                  << QByteArray("<missing>");
    // The same bytes, touched: the text goes over its page as usual.
    QTest::newRow("touched, the same bytes")
        << "touch" << false << QString() << QByteArray(pageText + "courgettes");
}

void TestRecovery::pageChangedSinceTheCopyKeepsBothTexts()
{
    QFETCH(QString, change);
    QFETCH(bool, laterFirst);
    QFETCH(QString, reason);
    QFETCH(QByteArray, pageAfter);
    const ProcessRun killed = typeAndKill(SIGKILL, QStringLiteral("courgettes"), true);
    QVERIFY2(!killed.finished, qPrintable(killed.diagnostics()));
    QCOMPARE(copiesOnDisk().size(), 1);
    if (laterFirst) {
        const ProcessRun later = restart("Plus tard", false);
        QVERIFY2(later.finished && later.exitCode == 0, qPrintable(later.diagnostics()));
    }
    const QByteArray other = "La liste de l'autre programme\n";
    if (change == "write") {
        writeFile(pagePath(), other);
    } else if (change == "remove") {
        QVERIFY(QFile::remove(pagePath()));
    } else if (change == "rename") {
        QVERIFY(QFile::rename(pagePath(), pagePath("Courses de lundi")));
    } else {
        QFile file(pagePath());
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                                 QFileDevice::FileModificationTime));
    }

    const ProcessRun restarted = restart("Rétablir");
    QVERIFY2(restarted.finished && restarted.exitCode == 0, qPrintable(restarted.diagnostics()));
    const QMap<QString, QString> shown = linesOf(restarted.out);
    const QString recovered =
        "Courses (récupéré " + QDate::currentDate().toString("yyyy-MM-dd") + ")";
    const QString copied = QString::fromLatin1(pageText + "courgettes");
    if (reason.isEmpty()) {
        QVERIFY2(!shown.value("box").contains("Texte rétabli à part"),
                 qPrintable(shown.value("box")));
        QCOMPARE(shown.value("tab"), pageTitle);
    } else {
        QVERIFY2(shown.value("box").endsWith(
                     "Texte rétabli à part|Le fichier de la page « Courses » " + reason +
                     " depuis que ce texte a été gardé.\nPour ne perdre "
                     "aucun des deux textes, le texte gardé est rétabli "
                     "dans une nouvelle page, « " +
                     recovered + " », à enregistrer."),
                 qPrintable(shown.value("box")));
        QCOMPARE(shown.value("tab"), recovered);
        QCOMPARE(readFile(pagePath(recovered)), copied.toLatin1());
    }
    QCOMPARE(shown.value("text"), copied);
    QCOMPARE(shown.value("unsaved"), QStringLiteral("yes"));
    QCOMPARE(shown.value("copies"), QStringLiteral("1"));
    QCOMPARE(shown.value("copies after saving"), QStringLiteral("0"));
    QCOMPARE(readFile(pagePath()), pageAfter);
    if (change == "rename")
        QCOMPARE(readFile(pagePath("Courses de lundi")), pageText);
}

// A copy written before copies knew their page file: offered, and restored over the page.
void TestRecovery::copiesOfOlderVersionsAreOffered()
{
    QVERIFY(QDir().mkpath(recoveryFolder()));
    QJsonObject object{{"wiki", wiki},
                       {"title", pageTitle},
                       {"time", QDateTime::currentDateTime().toString(Qt::ISODateWithMs)},
                       {"encoding", ""},
                       {"byteOrderMark", false},
                       {"pid", 1.0},
                       {"processStart", "1"},
                       {"boot", "un autre démarrage"},
                       {"text", "Courses\r\nnavets"}};
    writeFile(recoveryFolder() + "/ancienne-1.json", QJsonDocument(object).toJson());
    const QVector<RecoveryCopy> copies = orphanRecoveryCopies();
    QCOMPARE(copies.size(), 1);
    QVERIFY(!copies[0].hasBase);
    QCOMPARE(copies[0].text, QStringLiteral("Courses\r\nnavets"));
    QCOMPARE(pageSinceCopy(copies[0], PageStore(wiki)), PageSinceCopy::Same);
    removeRecoveryCopy(copies[0].file);
}

void TestRecovery::fallbackFolderOfAnotherIsNotUsed_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("another user's folder") << "owner";
    QTest::newRow("a link to a folder") << "link";
}

// Another user may have put the fallback folder's name first in a shared folder: such a folder
// is neither read nor written.
void TestRecovery::fallbackFolderOfAnotherIsNotUsed()
{
    QFETCH(QString, kind);
    const QString fallback = fallbackRecoveryFolder();
    const QString elsewhere = root.path() + "/elsewhere";
    QVERIFY(QDir().mkpath(elsewhere));
    RecoveryCopy planted;
    planted.wikiDir = wiki;
    planted.title = pageTitle;
    planted.text = QStringLiteral("texte d'un autre");
    QVERIFY(writeRecoveryCopy(&planted, nullptr, elsewhere));
    QJsonObject object = QJsonDocument::fromJson(readFile(planted.file)).object();
    object.insert("boot", "un autre démarrage");
    writeFile(planted.file, QJsonDocument(object).toJson());
    if (kind == "link") {
        QVERIFY(QFile::link(elsewhere, fallback));
    } else {
        QVERIFY(QFile::rename(elsewhere, fallback));
        QCOMPARE(::chown(QFile::encodeName(fallback).constData(), 65534, 65534), 0);
    }
    QCOMPARE(orphanRecoveryCopies().size(), 0);
    RecoveryCopy copy;
    copy.wikiDir = wiki;
    copy.title = pageTitle;
    copy.text = QStringLiteral("le mien");
    QString error;
    QVERIFY(!writeRecoveryCopy(&copy, &error, fallback));
    QCOMPARE(error, "« " + fallback + " » n'est pas un dossier de l'utilisateur");
    QFile::remove(fallback);
    QDir(elsewhere).removeRecursively();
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
