// The page files of a followed folder, with their stamps, after each kind of change made once
// it was first listed: the same as a listing of the folder made now.
#include "core/folderstamps.h"
#include "core/pagestore.h"
#include "testfiles.h"

#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// name, stamp and file of every entry, sorted by name.
QStringList describe(QVector<PageStore::Entry> entries)
{
    // The two listings may come in different orders. The vector is taken by value, so sorting
    // leaves the caller's as it was.
    std::sort(entries.begin(), entries.end(),
              [](const PageStore::Entry &a, const PageStore::Entry &b) { return a.name < b.name; });
    QStringList lines;
    // The inode is part of the line so that a page replaced by another file of equal size and time
    // still reads as different.
    for (const PageStore::Entry &entry : qAsConst(entries))
        lines << QString::fromUtf8(entry.name + ' ' + entry.stamp.sizeAndTime() + ' ' +
                                   QByteArray::number(entry.stamp.inode) + ' ' +
                                   QByteArray::number(entry.elsewhere));
    return lines;
}

void setTime(const QString &path, qint64 seconds)
{
    // Access and modification time get the same whole second. A failed QCOMPARE marks the test as
    // failed but returns from this helper alone.
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

} // namespace

class TestFolderStamps : public QObject
{
    Q_OBJECT

private slots:
    void followsEveryChange_data();
    void followsEveryChange();
};

void TestFolderStamps::followsEveryChange_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("nothing") << "nothing";
    QTest::newRow("a page written in place") << "in place";
    QTest::newRow("a page replaced by a new file") << "replaced";
    QTest::newRow("a page given another time, same bytes") << "time";
    QTest::newRow("a page added") << "added";
    QTest::newRow("a page removed") << "removed";
    QTest::newRow("a page renamed") << "renamed";
    QTest::newRow("a hidden file and a folder added") << "not pages";
    QTest::newRow("the file a link points at, in another folder, written") << "link target";
    QTest::newRow("a page written through its other name, in another folder") << "other name";
    QTest::newRow("a link that no longer leads to a page") << "link broken";
    QTest::newRow("the folder moved away, another one in its place") << "folder replaced";
    QTest::newRow("more changes than the system keeps") << "many";
}

void TestFolderStamps::followsEveryChange()
{
    QFETCH(QString, change);
    QTemporaryDir root;
    const QString dir = root.path() + "/wiki";
    const QString other = root.path() + "/ailleurs";
    QVERIFY(QDir().mkpath(dir) && QDir().mkpath(other));
    for (const QString &name : {"a", "b", "c", "d"})
        writeFile(dir + "/" + name, "texte de " + name.toUtf8());
    writeFile(other + "/vrai", "la cible");
    // A symbolic link: writing its target changes nothing in the wiki folder itself, yet the page
    // behind the link has changed.
    QVERIFY(QFile::link(other + "/vrai", dir + "/lien"));
    writeFile(other + "/double", "deux noms");
    // A hard link, one inode under two names. Writing through ailleurs/double alters the size of
    // wiki/double without touching the wiki folder's entries.
    QCOMPARE(::link(QFile::encodeName(other + "/double").constData(),
                    QFile::encodeName(dir + "/double").constData()),
             0);
    // Times far in the past make any later write show, even on a file system with coarse clocks.
    for (const QString &name : {"a", "b", "c", "d"})
        setTime(dir + "/" + name, 1000000000);

    const PageStore store(dir);
    FolderStamps stamps(store);
    QVERIFY(stamps.following());
    QVector<PageStore::Entry> followed;
    // Listed once before the change, so that the later call has an earlier state to bring up to
    // date.
    QVERIFY(stamps.entries(&followed));
    QVector<PageStore::Entry> listed;
    QVERIFY(store.entries(&listed));
    QCOMPARE(describe(followed), describe(listed));

    if (change == "in place") {
        QFile file(dir + "/a");
        QVERIFY(file.open(QIODevice::ReadWrite));
        // "texte de a" becomes "Texte de a": same inode, same 10 bytes, so the modification time
        // is what gives the change away.
        QVERIFY(file.seek(0) && file.write("T") == 1);
    } else if (change == "replaced") {
        writeFile(dir + "/.nouveau", "un autre texte");
        // QFile::rename refuses to replace an existing file, hence the system call. Page b gets a
        // new inode.
        QVERIFY(::rename(QFile::encodeName(dir + "/.nouveau").constData(),
                         QFile::encodeName(dir + "/b").constData()) == 0);
    } else if (change == "time") {
        setTime(dir + "/c", 1000000007);
    } else if (change == "added") {
        writeFile(dir + "/e", "nouvelle page");
    } else if (change == "removed") {
        QVERIFY(QFile::remove(dir + "/d"));
    } else if (change == "renamed") {
        // Size, time and inode go along with the file; the name is what differs.
        QVERIFY(QFile::rename(dir + "/d", dir + "/D2"));
    } else if (change == "not pages") {
        writeFile(dir + "/.cache", "caché");
        QVERIFY(QDir(dir).mkdir("dossier"));
    } else if (change == "link target") {
        writeFile(other + "/vrai", "la cible, changée");
    } else if (change == "other name") {
        QFile file(other + "/double");
        QVERIFY(file.open(QIODevice::Append));
        QVERIFY(file.write(" et plus") > 0);
    } else if (change == "link broken") {
        // The link itself stays in the folder but leads nowhere.
        QVERIFY(QFile::remove(other + "/vrai"));
    } else if (change == "folder replaced") {
        // The same path now names another folder, holding z and nothing else; following the one
        // that moved to ancien would give the old pages.
        QVERIFY(QDir().rename(dir, root.path() + "/ancien"));
        QVERIFY(QDir().mkpath(dir));
        writeFile(dir + "/z", "seule page");
    } else if (change == "many") {
        // The removal of a comes after the 6000 new files, when notices of changes may already
        // have been dropped, so it must be found without one.
        for (int i = 0; i < 6000; ++i)
            writeFile(dir + "/p" + QString::number(i), "x");
        QVERIFY(QFile::remove(dir + "/a"));
    }

    // The vector still holds the first listing, so entries has to replace its content, not add to
    // it.
    QVERIFY(stamps.entries(&followed));
    listed.clear();
    QVERIFY(store.entries(&listed));
    QCOMPARE(describe(followed), describe(listed));
    // Asked again with nothing changed, the same.
    QVERIFY(stamps.entries(&followed));
    QCOMPARE(describe(followed), describe(listed));
}

// Nothing here needs widgets, so the test runs without a display.
QTEST_GUILESS_MAIN(TestFolderStamps)
#include "tst_folderstamps.moc"
