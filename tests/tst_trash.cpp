// The trash of « Supprimer la page… »: the freedesktop.org trash of the user, so that the
// desktop's own trash lists the page and can put it back.
#include "core/trash.h"
#include "testfiles.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QtTest>

#include <sys/stat.h>

// The permission bits of the path, with set-id and sticky bits. lstat() looks at a symbolic link
// itself rather than its target. A failure gives -1, which equals no mode, so a comparison with an
// expected mode fails.
static int modeOf(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777)
                                                                    : -1;
}

// setFileTime() needs an open file. ReadWrite keeps the content, where WriteOnly alone would empty
// it.
static bool setModified(const QString &path, const QDateTime &when)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) &&
           file.setFileTime(when, QFileDevice::FileModificationTime);
}

// init() gives each test a fresh root with an empty wiki folder, and points XDG_DATA_HOME into it,
// so the pages trashed under that setting stay out of the real trash of whoever runs the tests.
class TestTrash : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void movesTheFileAndWritesItsInfo_data();
    void movesTheFileAndWritesItsInfo();
    void namesThatAreTakenGetANumber();
    void longNamesTrashedAgainAndAgain_data();
    void longNamesTrashedAgainAndAgain();
    void fromAnotherFileSystemTheFileIsCopied();
    void listedAndRestoredFromTheirFolder();
    void restoreRefusesATakenName();
    void trashFoldersAreTheUsersAlone();
    void withoutXdgDataHomeTheHomeTrash();
    void failuresLeaveEverythingInPlace_data();
    void failuresLeaveEverythingInPlace();

private:
    // Held by pointer so that init() can replace it; deleting the old object removes its folder
    // and what it holds.
    std::unique_ptr<QTemporaryDir> root;
    // Just a path: init() does not make the folder, so the first moveToTrash() of a test starts
    // without one.
    QString data;
    QString trash;
};

void TestTrash::init()
{
    root.reset(new QTemporaryDir);
    data = root->path() + "/donnees";
    trash = data + "/Trash";
    // The environment holds bytes, hence the file name encoding.
    qputenv("XDG_DATA_HOME", QFile::encodeName(data));
    QDir().mkpath(root->path() + "/wiki");
}

void TestTrash::cleanup()
{
    qunsetenv("XDG_DATA_HOME");
}

void TestTrash::movesTheFileAndWritesItsInfo_data()
{
    QTest::addColumn<QString>("name");
    // The name as expected in the Path line: its UTF-8 bytes percent-encoded, so « É » (C3 89)
    // gives %C3%89.
    QTest::addColumn<QString>("encoded");
    QTest::newRow("plain") << "Tomates"
                           << "Tomates";
    QTest::newRow("spaces and accents") << "Été à Noël"
                                        << "%C3%89t%C3%A9%20%C3%A0%20No%C3%ABl";
    // The percent sign itself becomes %25, or a reader would take it for the start of an escape.
    QTest::newRow("percent and hash") << "100 % #bio"
                                      << "100%20%25%20%23bio";
    QTest::newRow("colon, question mark, ampersand") << "a:b?c&d"
                                                     << "a%3Ab%3Fc%26d";
    QTest::newRow("category page") << "category_Légumes"
                                   << "category_L%C3%A9gumes";
}

void TestTrash::movesTheFileAndWritesItsInfo()
{
    QFETCH(QString, name);
    QFETCH(QString, encoded);
    const QString page = root->path() + "/wiki/" + name;
    writeFile(page, "le texte\n");
    // Not the usual mode of a new file (0644 with a umask of 022), so a mode that is not carried
    // over shows.
    QVERIFY(::chmod(QFile::encodeName(page).constData(), 0640) == 0);
    // DeletionDate has whole seconds. A page deleted at 10:00:05.7 is noted 10:00:05, which is
    // before a start at 10:00:05.6; one second less (10:00:04.6) keeps the comparison below true.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    QString trashed;
    QString error;
    QVERIFY2(moveToTrash(page, &trashed, &error), qPrintable(error));
    QCOMPARE(trashed, trash + "/files/" + name);
    QVERIFY(!QFile::exists(page));
    QCOMPARE(readFile(trashed), QByteArray("le texte\n"));
    QCOMPARE(modeOf(trashed), 0640);

    const QString info = QString::fromUtf8(readFile(trash + "/info/" + name + ".trashinfo"));
    const QRegularExpression format(QStringLiteral(
        "^\\[Trash "
        "Info\\]\nPath=(.*)\nDeletionDate=(\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d)\n$"));
    const QRegularExpressionMatch match = format.match(info);
    QVERIFY2(match.hasMatch(), qPrintable(info));
    // A precondition of the next comparison: the temporary folder's own path has nothing to
    // encode, so it can be expected as it is in front of the encoded name.
    QCOMPARE(QUrl::toPercentEncoding(root->path(), "/"), QFile::encodeName(root->path()));
    QCOMPARE(match.captured(1), root->path() + "/wiki/" + encoded);
    // Without an offset in the text, Qt reads it as local time; a date written in UTC would miss
    // the window checked next, except where both agree.
    const QDateTime deleted = QDateTime::fromString(match.captured(2), Qt::ISODate);
    QVERIFY(deleted >= before && deleted <= QDateTime::currentDateTime());
}

// Two pages of the same name (from two wikis, or one deleted twice) keep both: the second gets
// a number, and a name taken in files/ alone is not reused.
void TestTrash::namesThatAreTakenGetANumber()
{
    const QString page = root->path() + "/wiki/p";
    QString trashed;
    QString error;
    // "un" takes the name p and "deux" gets p.2; `trashed` keeps the path of the last one.
    for (const char *text : {"un", "deux"}) {
        writeFile(page, text);
        QVERIFY2(moveToTrash(page, &trashed, &error), qPrintable(error));
    }
    QCOMPARE(trashed, trash + "/files/p.2");
    // A file without its .trashinfo: looking in info/ alone would find p.3 free and lose this one.
    writeFile(trash + "/files/p.3", "orpheline");
    writeFile(page, "trois");
    QVERIFY2(moveToTrash(page, &trashed, &error), qPrintable(error));
    QCOMPARE(trashed, trash + "/files/p.4");
    QCOMPARE(entries(trash + "/files"), (QStringList{"p", "p.2", "p.3", "p.4"}));
    // p.3 has no entry here: the number was skipped, not adopted. Digits sort before letters, so
    // "p.trashinfo" comes last.
    QCOMPARE(entries(trash + "/info"),
             (QStringList{"p.2.trashinfo", "p.4.trashinfo", "p.trashinfo"}));
    QCOMPARE(readFile(trash + "/files/p"), QByteArray("un"));
    QCOMPARE(readFile(trash + "/files/p.2"), QByteArray("deux"));
    QCOMPARE(readFile(trash + "/files/p.4"), QByteArray("trois"));
}

void TestTrash::longNamesTrashedAgainAndAgain_data()
{
    QTest::addColumn<QString>("name");
    // 255 bytes each: the longest name a file system takes.
    QTest::newRow("ascii") << QString(255, QLatin1Char('a'));
    QTest::newRow("two-byte letters") << QString(1, QLatin1Char('x')) + QString(127, QChar(0xE9));
    // 85 × 3 = 255. With 10 bytes for ".trashinfo", 245 are left, and a cut at byte 245 would fall
    // inside the 82nd sign.
    QTest::newRow("three-byte signs") << QString(85, QChar(0x20AC));
    // 3 + 63 × 4 = 255. Each sign is also two QChars, so a stem shortened by QChars could be cut
    // in the middle of a pair.
    QTest::newRow("four-byte signs")
        << QStringLiteral("abc") + QString::fromUcs4(U"\U0001F955").repeated(63);
}

// The trash's name keeps its number whole after a stem shortened by whole characters: a page
// of the longest name goes to the trash as often as it is deleted, under names that are valid
// UTF-8 and that the folder takes with ".trashinfo" after them.
void TestTrash::longNamesTrashedAgainAndAgain()
{
    QFETCH(QString, name);
    // Guards the rows: a shorter name might need no shortening and would prove nothing.
    QCOMPARE(QFile::encodeName(name).size(), 255);
    const QString page = root->path() + "/wiki/" + name;
    QStringList trashedNames;
    // The first round needs a shorter name without a number, the next two need room for ".2" and
    // ".3" as well. The page is written anew each time, with the round as its text, so that a
    // mixed-up file shows.
    for (int i = 1; i <= 3; ++i) {
        writeFile(page, QByteArray::number(i));
        QString trashed;
        QString error;
        QVERIFY2(moveToTrash(page, &trashed, &error),
                 qPrintable(QStringLiteral("fois %1 : %2").arg(i).arg(error)));
        QVERIFY(!QFile::exists(page));
        QCOMPARE(readFile(trashed), QByteArray::number(i));
        const QString trashedName = QFileInfo(trashed).fileName();
        const QByteArray bytes = QFile::encodeName(trashedName);
        // ".trashinfo" is 10 bytes long, so the name in files/ may take 245 at most.
        QVERIFY(bytes.size() + 10 <= 255);
        // fromUtf8() puts a replacement character for a broken sequence, so a name cut inside a
        // character does not come back as the same bytes.
        QCOMPARE(QString::fromUtf8(bytes).toUtf8(), bytes); // whole characters only
        // The names of the rows hold no dot, so what precedes the first dot is the stem without
        // its number.
        QVERIFY(name.startsWith(trashedName.section(QLatin1Char('.'), 0, 0)) ||
                name.startsWith(trashedName));
        QVERIFY(QFile::exists(trash + "/info/" + trashedName + ".trashinfo"));
        trashedNames << trashedName;
    }
    QVERIFY(trashedNames.at(1).endsWith(".2"));
    QVERIFY(trashedNames.at(2).endsWith(".3"));
    // The three entries still lead to the wiki folder, though their names in the trash were
    // shortened.
    QCOMPARE(trashedFrom(root->path() + "/wiki").size(), 3);
}

// A rename cannot cross file systems, so the content, mode and date have to be carried over by a
// copy, in both directions.
void TestTrash::fromAnotherFileSystemTheFileIsCopied()
{
    struct stat shm;
    struct stat here;
    // On the same device a plain rename would do and the copy would go untested, hence the skip.
    if (::stat("/dev/shm", &shm) != 0 ||
        ::stat(QFile::encodeName(root->path()).constData(), &here) != 0 ||
        shm.st_dev == here.st_dev)
        QSKIP("no /dev/shm on another file system");
    QTemporaryDir wiki(QStringLiteral("/dev/shm/pluvo-trash-XXXXXX"));
    QVERIFY(wiki.isValid());
    const QString page = wiki.path() + "/Radis";
    writeFile(page, QByteArray(300000, 'r'));
    QVERIFY(::chmod(QFile::encodeName(page).constData(), 0600) == 0);
    QString trashed;
    QString error;
    // Whole seconds, in UTC and long past: a copy that kept its own time would be years off, and
    // neither time zone nor fractions of a second disturb the comparison.
    const QDateTime modified = QDateTime(QDate(2021, 5, 4), QTime(3, 2, 1), Qt::UTC);
    // Set after writeFile(), because writing renews the modification time.
    QVERIFY(setModified(page, modified));
    QVERIFY2(moveToTrash(page, &trashed, &error), qPrintable(error));
    QVERIFY(!QFile::exists(page));
    QCOMPARE(readFile(trashed), QByteArray(300000, 'r'));
    QCOMPARE(modeOf(trashed), 0600);
    QCOMPARE(QFileInfo(trashed).lastModified().toUTC(), modified);
    QVERIFY(QFile::exists(trash + "/info/Radis.trashinfo"));

    // Back across the file systems, with its date again.
    const QVector<TrashedFile> found = trashedFrom(wiki.path());
    QCOMPARE(found.size(), 1);
    QVERIFY2(restoreFromTrash(found.first(), page, &error), qPrintable(error));
    QCOMPARE(readFile(page), QByteArray(300000, 'r'));
    QCOMPARE(QFileInfo(page).lastModified().toUTC(), modified);
    QVERIFY(!QFile::exists(trashed));
    QVERIFY(!QFile::exists(trash + "/info/Radis.trashinfo"));
}

// The trash lists the files of one folder, the last deleted first, whatever path names the
// folder; a restored file is back with its date, and its entry is gone.
void TestTrash::listedAndRestoredFromTheirFolder()
{
    const QString wiki = root->path() + "/wiki";
    QDir().mkpath(root->path() + "/autre");
    // A page from another folder, which must not appear when the wiki is listed.
    writeFile(root->path() + "/autre/Navets", "ailleurs");
    QVERIFY(moveToTrash(root->path() + "/autre/Navets", nullptr, nullptr));
    const QDateTime modified = QDateTime(QDate(2020, 1, 2), QTime(10, 0), Qt::UTC);
    for (const char *name : {"Été", "Radis"}) {
        writeFile(wiki + "/" + name, name);
        QVERIFY(setModified(wiki + "/" + name, modified));
        QVERIFY(moveToTrash(wiki + "/" + name, nullptr, nullptr));
    }
    // The second one deleted later than the first.
    writeFile(trash + "/info/Radis.trashinfo",
              "[Trash Info]\nPath=" + QUrl::toPercentEncoding(wiki, "/") +
                  "/Radis\nDeletionDate=2999-01-01T00:00:00\n");
    QVERIFY(QFile::link(wiki, root->path() + "/lien"));
    // The folder itself, a symbolic link to it and a trailing slash: the entries hold the first
    // form, so comparing texts alone would miss the link.
    for (const QString &folder : {wiki, root->path() + "/lien", wiki + "/"}) {
        QStringList listed;
        for (const TrashedFile &file : trashedFrom(folder))
            listed << QFileInfo(file.originalPath).fileName();
        QCOMPARE(listed, (QStringList{"Radis", "Été"}));
    }
    const TrashedFile first = trashedFrom(wiki).first();
    QCOMPARE(first.deletionDate, QDateTime(QDate(2999, 1, 1), QTime(0, 0)));
    QString error;
    QVERIFY2(restoreFromTrash(first, wiki + "/Radis", &error), qPrintable(error));
    QCOMPARE(readFile(wiki + "/Radis"), QByteArray("Radis"));
    QCOMPARE(QFileInfo(wiki + "/Radis").lastModified().toUTC(), modified);
    // « Navets » and « Été » keep their entries: a restore removes its own alone.
    QCOMPARE(entries(trash + "/info"), (QStringList{"Navets.trashinfo", "Été.trashinfo"}));
    QCOMPARE(trashedFrom(wiki).size(), 1);
}

// A name taken meanwhile is never replaced: the file stays in the trash.
void TestTrash::restoreRefusesATakenName()
{
    const QString page = root->path() + "/wiki/p";
    writeFile(page, "ancien");
    QVERIFY(moveToTrash(page, nullptr, nullptr));
    // The name is taken again between the deletion and the restore.
    writeFile(page, "nouveau");
    QString error;
    QVERIFY(!restoreFromTrash(trashedFrom(root->path() + "/wiki").first(), page, &error));
    QCOMPARE(error, QStringLiteral("le fichier existe déjà"));
    QCOMPARE(readFile(page), QByteArray("nouveau"));
    QCOMPARE(readFile(trash + "/files/p"), QByteArray("ancien"));
    QVERIFY(QFile::exists(trash + "/info/p.trashinfo"));
}

// Folders made with the usual umask of 022 would be 0755 and let others list the deleted pages;
// 0700 has to hold for the trash and both its subfolders.
void TestTrash::trashFoldersAreTheUsersAlone()
{
    writeFile(root->path() + "/wiki/p", "x");
    QString error;
    QVERIFY2(moveToTrash(root->path() + "/wiki/p", nullptr, &error), qPrintable(error));
    for (const QString &folder : {trash, trash + "/files", trash + "/info"}) {
        QCOMPARE(modeOf(folder), 0700);
    }
}

// The test asks for the path alone: a page trashed here would go to the real home.
void TestTrash::withoutXdgDataHomeTheHomeTrash()
{
    qunsetenv("XDG_DATA_HOME");
    QCOMPARE(homeTrashFolder(), QDir::homePath() + "/.local/share/Trash");
    // A relative path in XDG_DATA_HOME counts as unset under the base directory rules. cleanup()
    // removes this value afterwards.
    qputenv("XDG_DATA_HOME", "relatif/ignoré");
    QCOMPARE(homeTrashFolder(), QDir::homePath() + "/.local/share/Trash");
}

void TestTrash::failuresLeaveEverythingInPlace_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << "absente"
                             << "le dossier ou le fichier n'existe pas";
    QTest::newRow("a folder") << "dossier"
                              << "c'est un dossier";
}

void TestTrash::failuresLeaveEverythingInPlace()
{
    QFETCH(QString, name);
    QFETCH(QString, reason);
    // Made in both rows, so that the listing expected below is the same for the two.
    QDir(root->path() + "/wiki").mkdir("dossier");
    QString error;
    QVERIFY(!moveToTrash(root->path() + "/wiki/" + name, nullptr, &error));
    QCOMPARE(error, reason);
    QCOMPARE(entries(root->path() + "/wiki"), QStringList{"dossier"});
    // An entry left behind would offer a page that the trash does not hold.
    QCOMPARE(entries(trash + "/info"), QStringList());
}

QTEST_GUILESS_MAIN(TestTrash)

#include "tst_trash.moc"
