/*
 * Tests `namesPageFile`, `readPage` and `writePage` on real files: which titles name a page, how
 * bytes turn into text and back, and what stays on disk when a write fails. A slot ending in
 * `_data` fills a table, and Qt Test runs the slot of the same name once per row, which fetches
 * its columns by name. The tests that touch the disk make their own temporary folder, so they
 * share no files. What they do share is the process: the locale codec has to be put back, and a
 * file size limit belongs in a child process.
 */
#include "editor/pagefile.h"

#include <QTextCodec>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// The marker makes a missing or locked file differ from an empty one, so a comparison with an
// empty array cannot pass by accident.
static QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    return file.readAll();
}

// A failing QVERIFY returns from this helper alone: the test is marked as failed, but its caller
// goes on. The bytes reach the disk when `file` is destroyed on return, before the caller reads
// them.
static void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

class TestPageFile : public QObject
{
    Q_OBJECT

private slots:
    void namesPageFile_data();
    void namesPageFile();
    void readEncodings_data();
    void readEncodings();
    void writeKeepsLocaleEncoding();
    void writeUnrepresentableAsUtf8WithBom();
    void failedWriteKeepsOldFile_data();
    void failedWriteKeepsOldFile();
    void fullDiskKeepsOldFile();
    void readRefusesOtherFiles_data();
    void readRefusesOtherFiles();
};

void TestPageFile::namesPageFile_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("names");
    QTest::newRow("plain") << QStringLiteral("Accueil") << true;
    QTest::newRow("spaces around") << QStringLiteral(" a ") << true;
    QTest::newRow("special characters") << QStringLiteral("#%?&<l'été>") << true;
    // A leading dot is enough to refuse a title, even when the rest is an ordinary name.
    QTest::newRow("hidden file name") << QStringLiteral(".cachée") << false;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("dot") << QStringLiteral(".") << false;
    QTest::newRow("dot dot") << QStringLiteral("..") << false;
    QTest::newRow("slash") << QStringLiteral("a/b") << false;
    QTest::newRow("parent") << QStringLiteral("../x") << false;
    QTest::newRow("absolute") << QStringLiteral("/etc/passwd") << false;
    // Builds a string of two characters, "a" and NUL. A system call would stop at the NUL and open
    // the file "a", another page than the title says.
    QTest::newRow("NUL") << QString(QStringLiteral("a")) + QChar::Null << false;
}

void TestPageFile::namesPageFile()
{
    QFETCH(QString, title);
    QFETCH(bool, names);
    // The `::` is needed: inside the class the plain name means this slot, which hides the
    // function under test.
    QCOMPARE(::namesPageFile(title), names);
}

void TestPageFile::readEncodings_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("utf-8") << QByteArray("\xc3\xa9t\xc3\xa9\n") << QStringLiteral("été\n");
    QTest::newRow("utf-8 with bom")
        << QByteArray("\xef\xbb\xbf\xc3\xa9t\xc3\xa9") << QStringLiteral("été");
    // The length 6 is given because the bytes hold zeros, at which the constructor without a
    // length would stop. After the mark ff fe, e9 00 is "é" and 74 00 is "t".
    QTest::newRow("utf-16le with bom")
        << QByteArray("\xff\xfe\xe9\x00t\x00", 6) << QStringLiteral("ét");
    QTest::newRow("crlf read as lf") << QByteArray("a\r\nb\r\n") << QStringLiteral("a\nb\n");
    QTest::newRow("empty") << QByteArray() << QString();
}

void TestPageFile::readEncodings()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QTemporaryDir dir;
    writeBytes(dir.path() + "/p", bytes);
    QString read;
    QVERIFY(readPage(dir.path(), "p", &read));
    QCOMPARE(read, text);
}

void TestPageFile::writeKeepsLocaleEncoding()
{
    QTemporaryDir dir;
    QTextCodec *before = QTextCodec::codecForLocale();
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("ISO-8859-1"));
    const bool ok = writePage(dir.path(), "p", QStringLiteral("été\n"));
    // Put back before the checks: a failing QVERIFY returns at once and would leave Latin-1 as the
    // codec of the tests that follow.
    QTextCodec::setCodecForLocale(before);
    QVERIFY(ok);
    QCOMPARE(fileBytes(dir.path() + "/p"), QByteArray("\xe9t\xe9\n"));
}

void TestPageFile::writeUnrepresentableAsUtf8WithBom()
{
    QTemporaryDir dir;
    // "€", "—" and the Japanese characters have no byte in ISO-8859-1, so the locale's encoding
    // cannot hold this text.
    const QString text = QStringLiteral("Prix : 5 € — 日本\n");
    QTextCodec *before = QTextCodec::codecForLocale();
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("ISO-8859-1"));
    const bool ok = writePage(dir.path(), "p", text);
    QString read;
    // Read while the locale is still Latin-1: the text comes back right only if the byte-order
    // mark wins over the locale's codec.
    const bool readOk = readPage(dir.path(), "p", &read);
    QTextCodec::setCodecForLocale(before);
    QVERIFY(ok);
    QVERIFY(readOk);
    QCOMPARE(fileBytes(dir.path() + "/p"), QByteArray("\xef\xbb\xbf") + text.toUtf8());
    QCOMPARE(read, text);
}

void TestPageFile::failedWriteKeepsOldFile_data()
{
    QTest::addColumn<QString>("dir");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("reason");
    QTest::newRow("folder gone") << QStringLiteral("/parti") << QStringLiteral("p")
                                 << QStringLiteral("le dossier ou le fichier n'existe pas");
    QTest::newRow("folder is a file")
        << QStringLiteral("/fichier") << QStringLiteral("p")
        << QStringLiteral("un élément du chemin n'est pas un dossier");
    QTest::newRow("page is a folder")
        << QString() << QStringLiteral("dossier") << QStringLiteral("c'est un dossier");
    // This path leads from the wiki folder to a file that the test does create, so the write fails
    // because of the title and not for want of a target.
    QTest::newRow("title names no page") << QString() << QStringLiteral("../fichier")
                                         << QStringLiteral("ce titre ne désigne pas un fichier du "
                                                           "dossier du wiki");
}

void TestPageFile::failedWriteKeepsOldFile()
{
    QFETCH(QString, dir);
    QFETCH(QString, title);
    QFETCH(QString, reason);
    QTemporaryDir root;
    QVERIFY(QDir(root.path()).mkpath("wiki/dossier"));
    writeBytes(root.path() + "/wiki/fichier", "ancien");
    writeBytes(root.path() + "/fichier", "ancien");
    // An empty `dir` means the real wiki folder; otherwise "/parti" gives a path that was not
    // created and "/fichier" one that is a regular file.
    const QString wiki = dir.isEmpty() ? root.path() + "/wiki" : root.path() + dir;
    QString error;
    QVERIFY(!writePage(wiki, title, QStringLiteral("nouveau"), &error));
    QVERIFY(!error.isEmpty());
    if (!reason.isEmpty())
        QCOMPARE(error, reason);
    QCOMPARE(fileBytes(root.path() + "/fichier"), QByteArray("ancien"));
    QCOMPARE(fileBytes(root.path() + "/wiki/fichier"), QByteArray("ancien"));
    QVERIFY(QFileInfo(root.path() + "/wiki/dossier").isDir());
    // Only "fichier" may be counted, since the filter leaves folders out. Hidden files are listed
    // so that a temporary file left behind would raise the count to 2.
    QCOMPARE(QDir(root.path() + "/wiki").entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// A disk that fills up in the middle of a write: the previous page stays whole.
void TestPageFile::fullDiskKeepsOldFile()
{
    QTemporaryDir dir;
    const QByteArray old(1000, 'a');
    writeBytes(dir.path() + "/p", old);
    const QString bigText(200000, QLatin1Char('b'));
    // The limit is set in a child because it holds for the whole process and, with its hard value
    // lowered too, could not be raised again without privileges.
    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // With the signal ignored, a write past the limit returns an error that `writePage` can
        // report, instead of ending the child.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {50000, 50000};
        setrlimit(RLIMIT_FSIZE, &limit);
        QString error;
        const bool ok = writePage(dir.path(), "p", bigText, &error);
        // The exit code carries the result to the parent: 0 for a write that claims success, 3 for
        // the expected message, 4 for another one. `_exit` leaves at once; returning would destroy
        // `dir` and remove the folder that the parent still checks.
        _exit(ok ? 0 : (error == QStringLiteral("fichier trop grand pour le disque") ? 3 : 4));
    }
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 3);
    QCOMPARE(fileBytes(dir.path() + "/p"), old);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"p"});
}

void TestPageFile::readRefusesOtherFiles_data()
{
    QTest::addColumn<QString>("title");
    // This file and "sous/page" exist on disk, so reading them must fail on the title itself.
    QTest::newRow("parent") << QStringLiteral("../secret");
    QTest::newRow("slash") << QStringLiteral("sous/page");
    QTest::newRow("dot") << QStringLiteral(".");
    QTest::newRow("folder") << QStringLiteral("sous");
    QTest::newRow("missing") << QStringLiteral("absente");
}

void TestPageFile::readRefusesOtherFiles()
{
    QFETCH(QString, title);
    QTemporaryDir root;
    QVERIFY(QDir(root.path()).mkpath("wiki/sous"));
    writeBytes(root.path() + "/secret", "secret");
    writeBytes(root.path() + "/wiki/sous/page", "page");
    // Filled beforehand to show that a failed read empties the text rather than leaving the old
    // one.
    QString text = QStringLiteral("reste");
    QString error;
    QVERIFY(!readPage(root.path() + "/wiki", title, &text, &error));
    QVERIFY(text.isEmpty());
    QVERIFY(!error.isEmpty());
}

QTEST_GUILESS_MAIN(TestPageFile)
#include "tst_pagefile.moc"
