/*
 * Tests how the pages of a wiki are read and written on disk, through `PageStore`, the writing
 * helpers `writeTextIn` and `writeInWiki`, and `Wiki::open`, which clears old temporary files.
 * Most tests build a temporary folder, act on it once, then compare bytes, attributes and the list
 * of files, hidden ones included, so that a leftover shows up. Slots ending in `_data` give the
 * rows of the test of the same name. Hard cases are made with the system itself: a child under a
 * file size limit, FIFOs, sockets, links and extended attributes. Changes to the whole process are
 * undone or kept in that child.
 */
#include "childprocess.h"
#include "core/pagestore.h"
#include "core/titles.h"
#include "core/wiki.h"
#include "testfiles.h"
#include "wikiwrites.h"

#include <QTextCodec>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <memory>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

// Qt Test runs the slots in the order of their declaration, but none relies on the files of an
// earlier one, so a test can also be run alone.
class TestPageStore : public QObject
{
    Q_OBJECT

private slots:
    void namesPageFile_data();
    void namesPageFile();
    void readEncodings_data();
    void readEncodings();
    void readStart_data();
    void readStart();
    void writeKeepsLocaleEncoding();
    void writeUnrepresentableAsUtf8WithBom();
    void failedWriteKeepsOldFile_data();
    void failedWriteKeepsOldFile();
    void fullDiskKeepsOldFile();
    void readRefusesOtherFiles_data();
    void readRefusesOtherFiles();
    void onlyRegularFilesAreRead_data();
    void onlyRegularFilesAreRead();
    void savingKeepsOwnerAndMode_data();
    void savingKeepsOwnerAndMode();
    void symbolicLinks_data();
    void symbolicLinks();
    void longTitlesAreSaved_data();
    void longTitlesAreSaved();
    void savingKeepsAttributes_data();
    void savingKeepsAttributes();
    void hardLinkedPageStaysOneFile_data();
    void hardLinkedPageStaysOneFile();
    void waitingForAMissingPageFails();
    void linkRefusedWhenNotFollowed();
    void invalidNamesAreCounted();
    void writeKilledMidwayIsCleanedUpAtTheNextOpening();
    void onlyOurOldLeftoversAreRemoved_data();
    void onlyOurOldLeftoversAreRemoved();
};

namespace {

// Sets the modification time of a file (not of what a link points at) that many seconds back.
void makeOld(const QString &path, int seconds)
{
    // The first entry is the access time and the second the modification time, in the order that
    // `utimensat` expects.
    struct timespec times[2];
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= seconds;
    times[1] = times[0];
    // Without the flag, the time of a link's target would change and the link itself would stay
    // new. A failure here returns from this helper only; the test goes on, already marked as
    // failed.
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW),
             0);
}

} // namespace

// A write killed in the middle (here by the size limit of a full disk, whose signal ends the
// program) leaves its temporary file: the next opening of the wiki removes it once it is old
// enough not to be the write of another program going on.
void TestPageStore::writeKilledMidwayIsCleanedUpAtTheNextOpening()
{
    QTemporaryDir dir;
    writeFile(dir.path() + "/p", "ancien");
    // The child is meant to die, and takes with it the limit set on it; the parent keeps the
    // folder and looks at what is left.
    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // An ignored signal stays ignored across `fork()`, and the write would then return an
        // error and could clean up. The default action ends the child with no cleanup at all.
        signal(SIGXFSZ, SIG_DFL);
        // Between the 6 bytes of the old page and the 200000 of the new one, so the child dies
        // partway through the write.
        struct rlimit limit = {50000, 50000};
        setrlimit(RLIMIT_FSIZE, &limit);
        writeTextIn(dir.path(), "p", QString(200000, QLatin1Char('b')));
        // Reached only if the write was not killed. The child then ends normally and the check on
        // the signal fails in the parent.
        _exit(0);
    }
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY(WIFSIGNALED(status));
    const QStringList left = entries(dir.path());
    // Comes before `first()` and `last()`, which need a list that is not empty.
    QCOMPARE(left.size(), 2);
    // The dot sorts before "p", so the temporary file is the first of the two.
    const QString temporary = left.first();
    QVERIFY2(temporary.startsWith(".pluvo-") && left.last() == "p", qPrintable(left.join(' ')));

    // The same object opens the folder twice: first with a file a moment old, which has to stay,
    // then with the same file made an hour old.
    Wiki wiki;
    wiki.open(dir.path());
    QCOMPARE(entries(dir.path()), left); // it may be another program's write going on
    makeOld(dir.path() + "/" + temporary, 3600);
    wiki.open(dir.path());
    QCOMPARE(entries(dir.path()), QStringList{"p"});
    // The new text went to the temporary file, so the page still has its old bytes after both the
    // kill and the cleanup.
    QCOMPARE(readFile(dir.path() + "/p"), QByteArray("ancien"));
}

void TestPageStore::onlyOurOldLeftoversAreRemoved_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind"); // file, folder, link
    QTest::addColumn<int>("age");      // seconds since it was modified
    QTest::addColumn<bool>("removed");
    // The rows change one condition at a time. What is removed is a regular file, no longer fresh,
    // whose name is ".pluvo-" and six letters or digits.
    QTest::newRow("a write's temporary file") << ".pluvo-aB3xY9"
                                              << "file" << 3600 << true;
    // With the next row, places the age limit between 0 and 300 seconds; the test does not fix it
    // more closely.
    QTest::newRow("one a few minutes old") << ".pluvo-000000"
                                           << "file" << 300 << true;
    QTest::newRow("one being written") << ".pluvo-Qw12er"
                                       << "file" << 0 << false;
    // Kept however old: "renommage" has nine characters after the prefix, so the pattern of six
    // does not match it. The same holds for "deplacement", with eleven.
    QTest::newRow("the rename journal") << ".pluvo-renommage"
                                        << "file" << 3600 << false;
    QTest::newRow("a page file being moved") << ".pluvo-deplacement"
                                             << "file" << 3600 << false;
    QTest::newRow("five characters") << ".pluvo-abcde"
                                     << "file" << 3600 << false;
    QTest::newRow("seven characters") << ".pluvo-abcdefg"
                                      << "file" << 3600 << false;
    // Six characters, as in a temporary name, but the underscore is neither a letter nor a digit.
    QTest::newRow("not a letter nor a digit") << ".pluvo-ab_def"
                                              << "file" << 3600 << false;
    QTest::newRow("another program's hidden file") << ".goutputstream-ABC123"
                                                   << "file" << 3600 << false;
    QTest::newRow("another prefix") << ".pluvox-abcdef"
                                    << "file" << 3600 << false;
    QTest::newRow("a page of that name, not hidden") << "pluvo-abcdef"
                                                     << "file" << 3600 << false;
    // "dossie" and, below, "lienab" have the right six letters and the right age: only the kind of
    // the entry keeps them.
    QTest::newRow("a folder") << ".pluvo-dossie"
                              << "folder" << 3600 << false;
    QTest::newRow("a link") << ".pluvo-lienab"
                            << "link" << 3600 << false;
}

void TestPageStore::onlyOurOldLeftoversAreRemoved()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(int, age);
    QFETCH(bool, removed);
    QTemporaryDir dir;
    writeFile(dir.path() + "/Accueil", "Bienvenue.");
    const QString path = dir.path() + "/" + name;
    if (kind == "folder")
        QVERIFY(QDir(dir.path()).mkdir(name));
    else if (kind == "link")
        QVERIFY(QFile::link("Accueil", path));
    else
        writeFile(path, "octets");
    // Age 0 keeps the time of the writing just done, as for a file that another program is still
    // filling.
    if (age > 0)
        makeOld(path, age);
    Wiki wiki;
    wiki.open(dir.path());
    QStringList expected{"Accueil"};
    if (!removed)
        expected.append(name);
    // Both lists are sorted the same way, so the comparison depends neither on the order of
    // `entries()` nor on where `name` falls beside "Accueil".
    expected.sort();
    QStringList now = entries(dir.path());
    now.sort();
    QCOMPARE(now, expected);
}

void TestPageStore::namesPageFile_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("names");
    QTest::newRow("plain") << QStringLiteral("Accueil") << true;
    QTest::newRow("spaces around") << QStringLiteral(" a ") << true;
    QTest::newRow("special characters") << QStringLiteral("#%?&<l'été>") << true;
    // Titles with a leading dot are refused, which also keeps hidden files, such as the temporary
    // ones of a save, from being pages.
    QTest::newRow("hidden file name") << QStringLiteral(".cachée") << false;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("dot") << QStringLiteral(".") << false;
    QTest::newRow("dot dot") << QStringLiteral("..") << false;
    QTest::newRow("slash") << QStringLiteral("a/b") << false;
    QTest::newRow("parent") << QStringLiteral("../x") << false;
    QTest::newRow("absolute") << QStringLiteral("/etc/passwd") << false;
    // The second character is NUL, where the system would cut the name: the title would then lead
    // to the file "a".
    QTest::newRow("NUL") << QString(QStringLiteral("a")) + QChar::Null << false;
}

void TestPageStore::namesPageFile()
{
    QFETCH(QString, title);
    QFETCH(bool, names);
    // Without the `::`, the name would mean this slot and not the function being tested.
    QCOMPARE(::namesPageFile(title), names);
}

void TestPageStore::readEncodings_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("utf-8") << QByteArray("\xc3\xa9t\xc3\xa9\n") << QStringLiteral("été\n");
    QTest::newRow("utf-8 with bom")
        << QByteArray("\xef\xbb\xbf\xc3\xa9t\xc3\xa9") << QStringLiteral("été");
    // The explicit length keeps the zero bytes, which would otherwise end the array after e9.
    QTest::newRow("utf-16le with bom")
        << QByteArray("\xff\xfe\xe9\x00t\x00", 6) << QStringLiteral("ét");
    // Line ends come back as they are in the file, unlike a read that turns them into "\n". The
    // next row asks the same for carriage returns alone.
    QTest::newRow("crlf kept") << QByteArray("a\r\nb\r\n") << QStringLiteral("a\r\nb\r\n");
    QTest::newRow("lone carriage returns kept") << QByteArray("Courses\rtomates\rcourgettes")
                                                << QStringLiteral("Courses\rtomates\rcourgettes");
    // An empty file is a successful read of an empty text, not a failure.
    QTest::newRow("empty") << QByteArray() << QString();
}

void TestPageStore::readEncodings()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QTemporaryDir dir;
    writeFile(dir.path() + "/p", bytes);
    QString read;
    QVERIFY(PageStore(dir.path()).readText("p", &read));
    QCOMPARE(read, text);
}

void TestPageStore::readStart_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("bound");
    QTest::addColumn<QString>("text");
    // Fifteen bytes, one per character. In UTF-8, e9 would need two continuation bytes after it
    // and a space follows, so the text can only be of a single-byte encoding.
    const QByteArray latin("Caf\xe9 cr\xe8me\r\nfin");
    // `bound` counts bytes: four for "Café", one space, five for "crème" and two for the line end
    // make 12.
    QTest::newRow("latin-1, the bound after a line")
        << latin << 12 << QStringLiteral("Café crème\r\n");
    QTest::newRow("latin-1, the bound inside a word") << latin << 7 << QStringLiteral("Café cr");
    // Six bytes stop right after "c". The e9 is followed by a space and "c", which cannot continue
    // it, so it is a Latin-1 letter and not a UTF-8 character cut by the bound.
    QTest::newRow("latin-1, its only accented letter in the last bytes before the bound")
        << latin << 6 << QStringLiteral("Café c");
    QTest::newRow("latin-1, the bound past the end")
        << latin << 100 << QStringLiteral("Café crème\r\nfin");
    QTest::newRow("utf-8, the bound at the end of a character")
        << QByteArray("\xc3\xa9t\xc3\xa9") << 2 << QStringLiteral("é");
    // The bound keeps "Caf" and c3, the first half of "é". That lone byte is dropped and must not
    // turn the page into Latin-1.
    QTest::newRow("utf-8, the bound cuts a character of two bytes")
        << QByteArray("Caf\xc3\xa9 cr\xc3\xa8me") << 4 << QStringLiteral("Caf");
    // Four bytes hold "5", the space and e2 82, two thirds of the euro sign, which is left out.
    QTest::newRow("utf-8, the bound cuts a character of three bytes")
        << QByteArray("5 \xe2\x82\xac net") << 4 << QStringLiteral("5 ");
    // The literal is split before "b" because a hexadecimal escape takes every hexadecimal digit
    // that follows: "\x85b" would be one escape.
    QTest::newRow("utf-8, the bound cuts a character of four bytes")
        << QByteArray("a\xf0\x9f\x8d\x85"
                      "b")
        << 4 << QStringLiteral("a");
    // The mark counts in the bound: 3 bytes for it, 2 for "é", 1 for "t", and the seventh is the
    // first half of the last "é".
    QTest::newRow("utf-8 with a byte-order mark, the bound cuts a character")
        << QByteArray("\xef\xbb\xbf\xc3\xa9t\xc3\xa9") << 7 << QStringLiteral("ét");
    // Five bytes are the mark, one whole unit for "é" and half of the unit for "t".
    QTest::newRow("utf-16 with a byte-order mark, the bound cuts a character")
        << QByteArray("\xff\xfe\xe9\x00t\x00", 6) << 5 << QStringLiteral("é");
}

// The start of a page reads as the whole page would, a character cut by the bound left out:
// never a replacement character, never the bytes of UTF-8 read as Windows-1252.
void TestPageStore::readStart()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, bound);
    QFETCH(QString, text);
    QTemporaryDir dir;
    writeFile(dir.path() + "/p", bytes);
    // Filled beforehand: the start must replace this text, not be added to it.
    QString start = QStringLiteral("reste");
    QVERIFY(PageStore(dir.path()).readStart("p", bound, &start));
    QCOMPARE(start, text);
}

void TestPageStore::writeKeepsLocaleEncoding()
{
    QTemporaryDir dir;
    QTextCodec *before = QTextCodec::codecForLocale();
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("ISO-8859-1"));
    const bool ok = writeTextIn(dir.path(), "p", QStringLiteral("été\n"));
    // The codec belongs to the whole process, so it is restored before a check can return from the
    // test.
    QTextCodec::setCodecForLocale(before);
    QVERIFY(ok);
    // "é" takes one byte, e9, and no byte-order mark is added: a text that the locale's encoding
    // can hold is written in it.
    QCOMPARE(readFile(dir.path() + "/p"), QByteArray("\xe9t\xe9\n"));
}

void TestPageStore::writeUnrepresentableAsUtf8WithBom()
{
    QTemporaryDir dir;
    const QString text = QStringLiteral("Prix : 5 € — 日本\n");
    QTextCodec *before = QTextCodec::codecForLocale();
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("ISO-8859-1"));
    const bool ok = writeTextIn(dir.path(), "p", text);
    QString read;
    // The codec is still Latin-1 here, so the text can be right only if the mark at the start of
    // the file decides how it is read.
    const bool readOk = PageStore(dir.path()).readText("p", &read);
    QTextCodec::setCodecForLocale(before);
    QVERIFY(ok);
    QVERIFY(readOk);
    // The whole file is UTF-8 behind its mark, not just the characters that Latin-1 lacks.
    QCOMPARE(readFile(dir.path() + "/p"), QByteArray("\xef\xbb\xbf") + text.toUtf8());
    QCOMPARE(read, text);
}

void TestPageStore::failedWriteKeepsOldFile_data()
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
    // The file exists at the end of this path, one level above the wiki folder, and a write that
    // followed the title would change it.
    QTest::newRow("title names no page") << QString() << QStringLiteral("../fichier")
                                         << QStringLiteral("ce titre ne désigne pas un fichier du "
                                                           "dossier du wiki");
}

void TestPageStore::failedWriteKeepsOldFile()
{
    QFETCH(QString, dir);
    QFETCH(QString, title);
    QFETCH(QString, reason);
    QTemporaryDir root;
    QVERIFY(QDir(root.path()).mkpath("wiki/dossier"));
    writeFile(root.path() + "/wiki/fichier", "ancien");
    writeFile(root.path() + "/fichier", "ancien");
    // The rows with an empty `dir` use the real wiki folder; the others replace it by a path that
    // is missing or that is a file.
    const QString wiki = dir.isEmpty() ? root.path() + "/wiki" : root.path() + dir;
    QString error;
    QVERIFY(!writeTextIn(wiki, title, QStringLiteral("nouveau"), &error));
    QVERIFY(!error.isEmpty());
    if (!reason.isEmpty())
        QCOMPARE(error, reason);
    // Both files named "fichier" are checked, as one lies in the wiki folder and the other where
    // "../fichier" and "/fichier" lead.
    QCOMPARE(readFile(root.path() + "/fichier"), QByteArray("ancien"));
    QCOMPARE(readFile(root.path() + "/wiki/fichier"), QByteArray("ancien"));
    QVERIFY(QFileInfo(root.path() + "/wiki/dossier").isDir());
    // One file is left, "fichier". A temporary file would count as well, since hidden files are
    // listed.
    QCOMPARE(QDir(root.path() + "/wiki").entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// A disk that fills up in the middle of a write: the previous page stays whole.
void TestPageStore::fullDiskKeepsOldFile()
{
    QTemporaryDir dir;
    const QByteArray old(1000, 'a');
    writeFile(dir.path() + "/p", old);
    const QString bigText(200000, QLatin1Char('b'));
    // Only the child gets the limit, so the test program can still write its log and the files of
    // the later tests.
    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // Ignored here, unlike in the test of the killed write: the write then fails with an
        // error, and the code gets the chance to clean up and report.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {50000, 50000};
        setrlimit(RLIMIT_FSIZE, &limit);
        QString error;
        const bool ok = writeTextIn(dir.path(), "p", bigText, &error);
        // 3 stands for the expected message, 4 for another one and 0 for a success that should not
        // happen. `_exit` also keeps the child from running the rest of the tests and from
        // deleting `dir`.
        _exit(ok ? 0 : (error == QStringLiteral("fichier trop grand pour le disque") ? 3 : 4));
    }
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    // The exit code means something only if the child ended by itself, so this comes before
    // reading it.
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 3);
    QCOMPARE(readFile(dir.path() + "/p"), old);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"p"});
}

void TestPageStore::readRefusesOtherFiles_data()
{
    QTest::addColumn<QString>("title");
    // The target exists, as does "sous/page": the refusal must come from the title and not from a
    // missing file.
    QTest::newRow("parent") << QStringLiteral("../secret");
    QTest::newRow("slash") << QStringLiteral("sous/page");
    QTest::newRow("dot") << QStringLiteral(".");
    QTest::newRow("folder") << QStringLiteral("sous");
    QTest::newRow("missing") << QStringLiteral("absente");
}

void TestPageStore::readRefusesOtherFiles()
{
    QFETCH(QString, title);
    QTemporaryDir root;
    QVERIFY(QDir(root.path()).mkpath("wiki/sous"));
    writeFile(root.path() + "/secret", "secret");
    writeFile(root.path() + "/wiki/sous/page", "page");
    // A failed read must clear this old text, so that a caller does not take it for the page.
    QString text = QStringLiteral("reste");
    QString error;
    QVERIFY(!PageStore(root.path() + "/wiki").readText(title, &text, &error));
    QVERIFY(text.isEmpty());
    QVERIFY(!error.isEmpty());
}

void TestPageStore::onlyRegularFilesAreRead_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("fifo") << "fifo";
    QTest::newRow("socket") << "socket";
    QTest::newRow("link to a character device") << "device";
    QTest::newRow("link to a fifo") << "link to fifo";
}

// A page that is a FIFO, a socket or a device is refused at once, by every reader of pages
// (the editor, the category pages, the export): it would block or never end.
void TestPageStore::onlyRegularFilesAreRead()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString path = dir.path() + "/p";
    // The page itself is the FIFO, or a link to a hidden one beside it. The name is computed for
    // the other kinds too, but nothing is created with it there.
    const QByteArray fifo = QFile::encodeName(kind == "fifo" ? path : dir.path() + "/.fifo");
    int server = -1;
    if (kind == "fifo" || kind == "link to fifo")
        QCOMPARE(::mkfifo(fifo.constData(), 0644), 0);
    if (kind == "link to fifo")
        QVERIFY(QFile::link(dir.path() + "/.fifo", path));
    // Reading this device gives zeros without end, so a reader that waited for the end of the file
    // would not stop.
    if (kind == "device")
        QVERIFY(QFile::link("/dev/zero", path));
    if (kind == "socket") {
        server = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(server >= 0);
        // Zeroed, so that the path copied below, checked to be shorter than the field, ends with a
        // NUL.
        struct sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        QVERIFY(size_t(name.size()) < sizeof address.sun_path);
        memcpy(address.sun_path, name.constData(), size_t(name.size()));
        // Binding is what creates the socket file at the path of the page.
        QCOMPARE(::bind(server, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        QCOMPARE(::listen(server, 1), 0);
    }
    // Should a reader wait on the FIFO, this writer lets it go on after a while.
    std::unique_ptr<FifoWriter> writer;
    if (kind.contains("fifo")) {
        writer.reset(new FifoWriter(QFile::decodeName(fifo)));
        QVERIFY(writer->started());
    }
    QString text = QStringLiteral("reste");
    QString error;
    // The three ways of reading are tried in turn on the same entry, and their results are kept
    // for the checks further down.
    const bool pageRead = PageStore(dir.path()).readText("p", &text, &error);
    const QString pageText = text;
    const QString pageError = error;
    QString categoryError;
    QByteArray bytes;
    const bool fileRead = PageStore(dir.path()).readBytes("p", &bytes, &categoryError);
    QString start;
    // 100 bytes could be had from the device without blocking. The read is refused all the same,
    // because of the kind of file.
    const bool startRead = PageStore(dir.path()).readStart("p", 100, &start);
    // The writer and the socket are released before the checks, as a failing one returns and would
    // skip the `close()`.
    writer.reset();
    if (server >= 0)
        ::close(server);
    QVERIFY(!pageRead);
    QVERIFY(!fileRead);
    QVERIFY(!startRead);
    QCOMPARE(start, QString());
    QCOMPARE(pageText, QString());
    QCOMPARE(text, QString());
    QCOMPARE(pageError, QStringLiteral("ce n'est pas un fichier ordinaire"));
    // Reading the text and reading the bytes give the same reason, so a user sees one message
    // whichever reader met the file.
    QCOMPARE(categoryError, pageError);
}

void TestPageStore::savingKeepsOwnerAndMode_data()
{
    QTest::addColumn<uint>("owner");
    QTest::addColumn<uint>("group");
    QTest::addColumn<uint>("mode");
    QTest::newRow("another user's page shared with a group") << 65534u << 65534u << 0660u;
    QTest::newRow("private page") << 0u << 0u << 0600u;
    // 02664 is the set-group bit, 02000, with the permissions 0664.
    QTest::newRow("group of the folder, set-group bit") << 0u << 65534u << 02664u;
}

// Saving replaces the file by a new one: it gets the old one's owner, group and mode.
void TestPageStore::savingKeepsOwnerAndMode()
{
    QFETCH(uint, owner);
    QFETCH(uint, group);
    QFETCH(uint, mode);
    if (geteuid() != 0)
        QSKIP("only root may give a file to another user");
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.path() + "/p");
    writeFile(dir.path() + "/p", "ancien");
    // The owner is set before the mode because `chown()` may clear the set-group bit.
    QCOMPARE(::chown(path.constData(), owner, group), 0);
    QCOMPARE(::chmod(path.constData(), mode), 0);
    QVERIFY(writeTextIn(dir.path(), "p", QStringLiteral("nouveau")));
    QCOMPARE(readFile(dir.path() + "/p"), QByteArray("nouveau"));
    struct stat info;
    QCOMPARE(::stat(path.constData(), &info), 0);
    QCOMPARE(uint(info.st_uid), owner);
    QCOMPARE(uint(info.st_gid), group);
    // The mask drops the type of the file and keeps the permissions with the set-user, set-group
    // and sticky bits.
    QCOMPARE(uint(info.st_mode & 07777), mode);
}

void TestPageStore::symbolicLinks_data()
{
    QTest::addColumn<QString>("target"); // relative to the temporary folder
    QTest::addColumn<bool>("targetExists");
    QTest::addColumn<bool>("written");
    QTest::newRow("dangling link out of the folder") << "ailleurs/nouveau" << false << false;
    QTest::newRow("dangling link to a missing folder") << "absent/nouveau" << false << false;
    // Even a target inside the wiki folder is not created: what counts is that the link leads to
    // no file.
    QTest::newRow("dangling link inside the folder") << "wiki/.cible" << false << false;
    QTest::newRow("link to an existing file out of the folder") << "ailleurs/page" << true << true;
    QTest::newRow("link to an existing page") << "wiki/cible" << true << true;
}

// A save never creates a file through a symbolic link that points at none; it writes through
// a link to an existing file, which stays a link.
void TestPageStore::symbolicLinks()
{
    QFETCH(QString, target);
    QFETCH(bool, targetExists);
    QFETCH(bool, written);
    QTemporaryDir root;
    QVERIFY(QDir(root.path()).mkpath("wiki"));
    QVERIFY(QDir(root.path()).mkpath("ailleurs"));
    const QString targetPath = root.path() + "/" + target;
    if (targetExists)
        writeFile(targetPath, "ancien");
    // The link holds an absolute path, and can be made whether or not its target exists.
    QVERIFY(QFile::link(targetPath, root.path() + "/wiki/lien"));
    QString error;
    QCOMPARE(writeTextIn(root.path() + "/wiki", "lien", QStringLiteral("nouveau"), &error),
             written);
    // A save that put a new file in place of the page would turn the link into a regular file.
    QVERIFY(QFileInfo(root.path() + "/wiki/lien").isSymLink());
    if (written) {
        QCOMPARE(readFile(targetPath), QByteArray("nouveau"));
    } else {
        QCOMPARE(error, QStringLiteral("c'est un lien symbolique vers un fichier qui n'existe "
                                       "pas"));
        QVERIFY(!QFileInfo::exists(targetPath));
        // Nothing at all may appear beside the missing target, not even a hidden temporary file.
        QCOMPARE(QDir(root.path() + "/ailleurs").entryList(QDir::Files | QDir::Hidden),
                 QStringList());
    }
}

// Every name that the file system accepts can be saved: the temporary file of a save does
// not make the name longer.
void TestPageStore::longTitlesAreSaved_data()
{
    QTest::addColumn<QString>("title");
    // A temporary name made by adding seven characters to this one would have 256 bytes, one more
    // than a file name may have.
    QTest::newRow("249 bytes") << QString(249, 'a');
    QTest::newRow("255 bytes, the longest name") << QString(255, 'b');
    // 127 letters of two bytes each in UTF-8: the limit of 255 counts bytes, not characters.
    QTest::newRow("254 bytes of accented letters") << QString(127, QChar(0xE9));
}

void TestPageStore::longTitlesAreSaved()
{
    QFETCH(QString, title);
    QTemporaryDir dir;
    const PageStore store(dir.path());
    QString error;
    // The first write creates the page and the second goes over it, so both cases meet the long
    // name.
    QVERIFY2(writeTextIn(dir.path(), title, "premier", &error), qPrintable(error));
    QVERIFY2(writeTextIn(dir.path(), title, "second", &error), qPrintable(error));
    QString text;
    QVERIFY(store.readText(title, &text));
    QCOMPARE(text, QStringLiteral("second"));
    QCOMPARE(entries(dir.path()), QStringList{title});
}

// The three roads that write over a page: a save; a rename's rewrite of the pages that link
// to it; a page received by a sync. The last two wait for the pages written once at the end.
enum class WriteRoad
{
    Save,
    Rewrite,
    Received
};
// Lets the enumeration be stored in the test table, as `addColumn` and QFETCH need a type known to
// Qt's meta-type system.
Q_DECLARE_METATYPE(WriteRoad)

static void addWriteRoads()
{
    QTest::addColumn<WriteRoad>("road");
    QTest::newRow("a save") << WriteRoad::Save;
    QTest::newRow("a rewrite synced afterwards") << WriteRoad::Rewrite;
    QTest::newRow("a page received by a sync") << WriteRoad::Received;
}

// Writes the page by the given road inside one `writeInWiki` call and returns whether it all
// succeeded. On the last two roads the `&&` leaves the wait out when the write has failed, so
// `error` keeps the reason of the write.
static bool writeBy(WriteRoad road, const QString &folder, const QString &title,
                    const QByteArray &bytes, QString *error)
{
    return writeInWiki(folder, [&](WikiWrite &store) {
        switch (road) {
        case WriteRoad::Save:
            return store.writeBytes(title, bytes, nullptr, error);
        case WriteRoad::Rewrite:
            return store.writeBytesUnsynced(title, bytes, error) && store.syncPages({title}, error);
        case WriteRoad::Received:
            return store.writeBytesLater(title, bytes, error) && store.syncPages({title}, error);
        }
        // Follows the switch, whose cases all return, so that the function has a result for a
        // value outside the three.
        return false;
    });
}

// A save keeps the extended attributes of the page file: the user's own and its access
// control list.
void TestPageStore::savingKeepsAttributes_data()
{
    addWriteRoads();
}

void TestPageStore::savingKeepsAttributes()
{
    QFETCH(WriteRoad, road);
    QTemporaryDir dir;
    const QString path = dir.path() + "/p";
    writeFile(path, "ancien");
    const QByteArray name = QFile::encodeName(path);
    // The size is in bytes and without the final NUL: "gardé" takes 6, as its last letter needs
    // two in UTF-8.
    QCOMPARE(::setxattr(name.constData(), "user.pluvo.test", "gardé", strlen("gardé"), 0), 0);
    // An access control list in the system's form: owner rw, user 65534 r, group r, mask r,
    // others nothing.
    struct Entry
    {
        // Two fields of 2 bytes and one of 4 make 8 bytes without padding, so the array can be
        // copied as it stands.
        quint16 tag, perm;
        quint32 id;
    };
    const quint32 version = 2;
    // In `perm`, 6 is read and write, 4 is read. The id is -1 where the entry names no particular
    // user.
    const Entry acl[] = {{0x01, 6, quint32(-1)},
                         {0x02, 4, 65534},
                         {0x04, 4, quint32(-1)},
                         {0x10, 4, quint32(-1)},
                         {0x20, 0, quint32(-1)}};
    // The value is the version, 4 bytes, then the five entries of 8: 44 bytes in all.
    QByteArray aclValue(reinterpret_cast<const char *>(&version), 4);
    aclValue.append(reinterpret_cast<const char *>(acl), sizeof acl);
    // Some file systems refuse access control lists. The test then goes on with the user's
    // attribute alone, with a warning in the log.
    const bool withAcl = ::setxattr(name.constData(), "system.posix_acl_access",
                                    aclValue.constData(), size_t(aclValue.size()), 0) == 0;
    if (!withAcl)
        qWarning("access control lists not supported here: only the user's attribute is checked");

    QString error;
    QVERIFY2(writeBy(road, dir.path(), "p", "nouveau", &error), qPrintable(error));
    QCOMPARE(readFile(path), QByteArray("nouveau"));
    char value[64] = {};
    const ssize_t length = ::getxattr(name.constData(), "user.pluvo.test", value, sizeof value);
    // `getxattr` returns -1 when the attribute is gone. Brought up to 0, it gives an empty array,
    // and the comparison fails with a readable difference.
    QCOMPARE(QByteArray(value, int(std::max<ssize_t>(length, 0))), QByteArray("gardé"));
    if (withAcl) {
        QByteArray after(256, '\0');
        const ssize_t got = ::getxattr(name.constData(), "system.posix_acl_access", after.data(),
                                       size_t(after.size()));
        QVERIFY(got > 0);
        // The list must come back byte for byte, cut to the length read because the buffer is
        // larger than the value.
        QCOMPARE(after.left(int(got)), aclValue);
    }
}

// A page with two names stays one file after a save: both names show the new text.
void TestPageStore::hardLinkedPageStaysOneFile_data()
{
    addWriteRoads();
}

void TestPageStore::hardLinkedPageStaysOneFile()
{
    QFETCH(WriteRoad, road);
    QTemporaryDir dir;
    writeFile(dir.path() + "/p", "ancien");
    // A hard link: "autre nom" and "p" are two names of one file, neither being the original.
    QCOMPARE(::link(QFile::encodeName(dir.path() + "/p").constData(),
                    QFile::encodeName(dir.path() + "/autre nom").constData()),
             0);
    struct stat before;
    QCOMPARE(::stat(QFile::encodeName(dir.path() + "/p").constData(), &before), 0);
    QString error;
    QVERIFY2(writeBy(road, dir.path(), "p", "nouveau texte", &error), qPrintable(error));
    QCOMPARE(readFile(dir.path() + "/autre nom"), QByteArray("nouveau texte"));
    struct stat after;
    QCOMPARE(::stat(QFile::encodeName(dir.path() + "/p").constData(), &after), 0);
    // The same inode with two links shows that the page was written in place. A new file renamed
    // over "p" would leave the old text under the other name.
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_nlink, nlink_t(2));
    QCOMPARE(entries(dir.path()), (QStringList{"autre nom", "p"}));
    // Shorter again: no byte of the longer text is left.
    QVERIFY(writeBy(road, dir.path(), "p", "court", &error));
    // Writing 5 bytes over the 13 of "nouveau texte" without shortening the file would leave
    // "courtau texte".
    QCOMPARE(readFile(dir.path() + "/p"), QByteArray("court"));
}

// A page that cannot be waited for is a failure, with its reason, never a success.
void TestPageStore::waitingForAMissingPageFails()
{
    QTemporaryDir dir;
    writeFile(dir.path() + "/p", "texte");
    QString error;
    // One missing page among those to wait for is enough to fail the whole call, though "p"
    // exists.
    QVERIFY(!writeInWiki(dir.path(), [&](WikiWrite &store) {
        return store.syncPages({"p", "disparue"}, &error);
    }));
    QCOMPARE(error, QStringLiteral("le dossier ou le fichier n'existe pas"));
}

// A page written without following links refuses a symbolic link, and the file it points at
// keeps its text.
void TestPageStore::linkRefusedWhenNotFollowed()
{
    QTemporaryDir dir;
    writeFile(dir.path() + "/Accueil", "ma page");
    QVERIFY(QFile::link("Accueil", dir.path() + "/index"));
    QString error;
    // The last argument is what differs from the test of symbolic links, where the default follows
    // a link to an existing file.
    QVERIFY(!writeTextIn(dir.path(), "index", "généré", &error, PageStore::Links::Refuse));
    // The message quotes the target as the link holds it, here a relative name.
    QCOMPARE(error,
             QStringLiteral("c'est un lien symbolique vers « Accueil », qui n'est pas suivi"));
    QCOMPARE(readFile(dir.path() + "/Accueil"), QByteArray("ma page"));
    QVERIFY(QFileInfo(dir.path() + "/index").isSymLink());
}

// Names that are not valid in the locale's encoding (UTF-8 for the tests) are no titles, and
// are counted.
void TestPageStore::invalidNamesAreCounted()
{
    QTemporaryDir dir;
    writeFile(dir.path() + "/bonne", "a");
    // In UTF-8, e9 needs two more bytes and the name ends there, while ff and fe do not occur at
    // all.
    for (const char *name : {"/caf\xe9", "/\xff\xfe"}) {
        // Created with the system call because `QFile` takes a `QString` and encodes it, which
        // could not give these raw bytes.
        const int fd =
            ::open((QFile::encodeName(dir.path()) + name).constData(), O_WRONLY | O_CREAT, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
    }
    // Starts at -1 so that a count left untouched would show.
    int skipped = -1;
    QCOMPARE(PageStore(dir.path()).titles(&skipped), QStringList{"bonne"});
    QCOMPARE(skipped, 2);
}

// No window is needed here, so the tests run with a `QCoreApplication` and without a display.
QTEST_GUILESS_MAIN(TestPageStore)
#include "tst_pagestore.moc"
