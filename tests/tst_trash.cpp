// The trash of « Supprimer la page… »: the freedesktop.org trash of the user, so that the
// desktop's own trash lists the page and can put it back.
#include "core/trash.h"
#include "testfiles.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QtTest>

#include <sys/stat.h>

static int modeOf(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777)
                                                                    : -1;
}

class TestTrash : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void movesTheFileAndWritesItsInfo_data();
    void movesTheFileAndWritesItsInfo();
    void namesThatAreTakenGetANumber();
    void fromAnotherFileSystemTheFileIsCopied();
    void trashFoldersAreTheUsersAlone();
    void withoutXdgDataHomeTheHomeTrash();
    void failuresLeaveEverythingInPlace_data();
    void failuresLeaveEverythingInPlace();

private:
    std::unique_ptr<QTemporaryDir> root;
    QString data;
    QString trash;
};

void TestTrash::init()
{
    root.reset(new QTemporaryDir);
    data = root->path() + "/donnees";
    trash = data + "/Trash";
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
    QTest::addColumn<QString>("encoded");
    QTest::newRow("plain") << "Tomates"
                           << "Tomates";
    QTest::newRow("spaces and accents") << "Été à Noël"
                                        << "%C3%89t%C3%A9%20%C3%A0%20No%C3%ABl";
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
    QVERIFY(::chmod(QFile::encodeName(page).constData(), 0640) == 0);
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
    QCOMPARE(QUrl::toPercentEncoding(root->path(), "/"), QFile::encodeName(root->path()));
    QCOMPARE(match.captured(1), root->path() + "/wiki/" + encoded);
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
    for (const char *text : {"un", "deux"}) {
        writeFile(page, text);
        QVERIFY2(moveToTrash(page, &trashed, &error), qPrintable(error));
    }
    QCOMPARE(trashed, trash + "/files/p.2");
    writeFile(trash + "/files/p.3", "orpheline");
    writeFile(page, "trois");
    QVERIFY2(moveToTrash(page, &trashed, &error), qPrintable(error));
    QCOMPARE(trashed, trash + "/files/p.4");
    QCOMPARE(entries(trash + "/files"), (QStringList{"p", "p.2", "p.3", "p.4"}));
    QCOMPARE(entries(trash + "/info"),
             (QStringList{"p.2.trashinfo", "p.4.trashinfo", "p.trashinfo"}));
    QCOMPARE(readFile(trash + "/files/p"), QByteArray("un"));
    QCOMPARE(readFile(trash + "/files/p.2"), QByteArray("deux"));
    QCOMPARE(readFile(trash + "/files/p.4"), QByteArray("trois"));
}

void TestTrash::fromAnotherFileSystemTheFileIsCopied()
{
    struct stat shm;
    struct stat here;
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
    QVERIFY2(moveToTrash(page, &trashed, &error), qPrintable(error));
    QVERIFY(!QFile::exists(page));
    QCOMPARE(readFile(trashed), QByteArray(300000, 'r'));
    QCOMPARE(modeOf(trashed), 0600);
    QVERIFY(QFile::exists(trash + "/info/Radis.trashinfo"));
}

void TestTrash::trashFoldersAreTheUsersAlone()
{
    writeFile(root->path() + "/wiki/p", "x");
    QString error;
    QVERIFY2(moveToTrash(root->path() + "/wiki/p", nullptr, &error), qPrintable(error));
    for (const QString &folder : {trash, trash + "/files", trash + "/info"}) {
        QCOMPARE(modeOf(folder), 0700);
    }
}

void TestTrash::withoutXdgDataHomeTheHomeTrash()
{
    qunsetenv("XDG_DATA_HOME");
    QCOMPARE(homeTrashFolder(), QDir::homePath() + "/.local/share/Trash");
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
    QDir(root->path() + "/wiki").mkdir("dossier");
    QString error;
    QVERIFY(!moveToTrash(root->path() + "/wiki/" + name, nullptr, &error));
    QCOMPARE(error, reason);
    QCOMPARE(entries(root->path() + "/wiki"), QStringList{"dossier"});
    QCOMPARE(entries(trash + "/info"), QStringList());
}

QTEST_GUILESS_MAIN(TestTrash)

#include "tst_trash.moc"
