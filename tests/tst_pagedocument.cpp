// The text of one page without any widget: PageDocument reads the page file, tells whether
// its text is in the file, saves it with the questions answered by the test, and notices the
// changes that other programs make to the file.

#include "childprocess.h"
#include "core/pagelimits.h"
#include "core/pagestore.h"
#include "editor/pagedocument.h"
#include "testfiles.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <utime.h>

// Runs PageDocument on real files in temporary folders and compares both sides afterwards: the
// state of the document and the bytes left on disk. Most tests are tables, where a _data slot
// fills the rows and the slot of the same name runs once for each. The usual path is to connect
// the edit counter, set the store, load the title, edit or let a helper play another program, then
// save or reload. The counter has to be connected before the load, or nothing would show that
// loading is not taken for an edit. The helpers in the anonymous namespace share no state; what
// passes between them is the page path and the document.
Q_DECLARE_METATYPE(PageRead)
Q_DECLARE_METATYPE(PageDocument::Save)

namespace {

// Makes the file of the page p as a row names it: its bytes, or "<none>" (no file), "<fifo>",
// "<folder>", "<unreadable>" (a file that opens but whose reading fails), "<dangling>" (a
// symbolic link to no file).
void makePage(const QString &path, const QByteArray &what)
{
    // mkfifo takes the raw bytes of a file name, so the path goes through the same encoding that
    // QFile uses.
    const QByteArray name = QFile::encodeName(path);
    if (what == "<none>")
        return;
    // A failed check in this chain records the failure and leaves only this helper, so the calling
    // test still runs on. The "<unreadable>" case links to /proc/self/mem because that file can be
    // opened while a read at its start fails, address zero not being mapped; permission bits would
    // not do, since root passes over them.
    if (what == "<fifo>")
        QCOMPARE(::mkfifo(name.constData(), 0644), 0);
    else if (what == "<folder>")
        QVERIFY(QDir().mkdir(path));
    else if (what == "<unreadable>")
        QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), path));
    else if (what == "<dangling>")
        QVERIFY(QFile::link(path + QStringLiteral(".absent"), path));
    else
        writeFile(path, what);
}

// What stands at the path: the bytes of a file, or "<none>", "<fifo>", "<folder>".
QByteArray pageFile(const QString &path)
{
    struct stat info;
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return "<none>";
    // The FIFO is recognised from its mode and never opened here: opening one for reading waits
    // until a writer comes.
    if (S_ISFIFO(info.st_mode))
        return "<fifo>";
    if (S_ISDIR(info.st_mode))
        return "<folder>";
    // A dangling link gets this far, since it is neither absent, a FIFO nor a folder. The
    // "<missing>" that the save row for such a link expects therefore comes from readFile.
    return readFile(path);
}

// Another program writes the file, a second later than it was last written.
void writeLater(const QString &path, const QByteArray &bytes)
{
    // The times are taken before the write, because the write itself would replace them with the
    // current time.
    struct stat info;
    const QByteArray name = QFile::encodeName(path);
    const bool existed = ::stat(name.constData(), &info) == 0;
    writeFile(path, bytes);
    // A file that was not there has no earlier time to differ from, so it keeps the time of its
    // creation.
    if (!existed)
        return;
    // Tests write faster than a file clock may tick, so the time is moved by hand. utime counts
    // whole seconds: a file last written at 100.7 gets 101.0, later than before whatever the
    // precision of the file system.
    const struct utimbuf times = {info.st_atime + 1, info.st_mtime + 1};
    QCOMPARE(::utime(name.constData(), &times), 0);
}

// Every change of the document's text counts as an edit, as in the editor; the text that the
// document puts in itself while loading does not.
void followEdits(PageDocument &doc)
{
    // The document is also the context object of the connection, so the connection ends with it.
    // contentsChanged comes for undo as well as for typing, which is why typing and then undoing
    // still counts as an edit.
    QObject::connect(doc.textDocument(), &QTextDocument::contentsChanged, &doc,
                     &PageDocument::markEdited);
}

// Types the text at the end of the document.
void type(PageDocument &doc, const QString &text)
{
    // The insertion goes through an ordinary cursor and so onto the undo stack, which the "undo"
    // and "<undone>" rows depend on. It bypasses PageDocument::insertText, which
    // lineBreaksAfterAnEdit uses instead.
    QTextCursor cursor(doc.textDocument());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
}

// The answers to the questions of a save, and the questions asked.
struct Answers
{
    // One answer serves both questions; false keeps the file that is on disk.
    bool replace = false;
    // The questions in the order they came. An empty list proves that a save decided alone, so it
    // is compared even where no question is expected.
    QStringList asked;

    // Both functions hold a pointer to this object, so it must stay alive and in place for as long
    // as the returned questions can be called. The tests keep it in a local variable around the
    // save.
    PageDocument::Questions questions()
    {
        PageDocument::Questions q;
        q.replaceChangedFile = [this] {
            asked << QStringLiteral("changed");
            return replace;
        };
        q.replaceUnreadableFile = [this] {
            asked << QStringLiteral("unreadable");
            return replace;
        };
        return q;
    }
};

// The name of a default PageEncoding. Rows for pages without a byte-order mark compare with it, so
// the expected name is not written out in each row.
QString localeEncoding()
{
    return encodingName(PageEncoding());
}

// Adds whole lines until the size is reached, so the result may run over it by part of a line. The
// first line has 20 bytes: asking for 20 gives one line, asking for 21 gives two, 40 bytes. The
// text is pure ASCII, so bytes and characters count the same, and the running number makes a lost,
// repeated or misplaced piece visible.
QByteArray numberedLines(int size)
{
    QByteArray text;
    for (int i = 0; text.size() < size; ++i)
        text += "ligne " + QByteArray::number(i) + " [[Accueil]]\n";
    return text;
}

} // namespace

// Qt Test finds the tests through the private slots: a slot ending in _data supplies the table of
// its namesake, and cleanup runs after each test function and each of its rows.
class TestPageDocument : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void load_data();
    void load();
    void largePageGoesInInSteps();
    void editDuringStepsStaysAnEdit();
    void lineBreaksAfterAnEdit_data();
    void lineBreaksAfterAnEdit();
    void unboundDocument();
    void modifiedState_data();
    void modifiedState();
    void save_data();
    void save();
    void changedOnDisk_data();
    void changedOnDisk();
    void readOnlyPageFollowsItsStamp();
};

// Nothing here makes a widget.
void TestPageDocument::cleanup()
{
    // Being called after each row, this ties a stray widget to the row that made it.
    QCOMPARE(QApplication::allWidgets().size(), 0);
}

void TestPageDocument::load_data()
{
    // The values of a row are matched to the columns by order and type alone, so a new column
    // needs a value at the same place in each row below.
    QTest::addColumn<QString>("title");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<PageRead>("result");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("modified");
    QTest::addColumn<QString>("encoding"); // checked for the pages that are read
    QTest::addColumn<QString>("error");    // the reason of an unreadable file
    QTest::addColumn<QString>("start");    // the beginning of the start kept of a read-only page

    const QString locale = localeEncoding();
    const QString bom = QStringLiteral(" avec marque d'ordre des octets");
    const PageRead read = PageRead::Read;
    QTest::newRow("utf-8") << "p" << QByteArray("\xc3\xa9t\xc3\xa9\n") << read << "été\n"
                           << false << locale << QString() << QString();
    QTest::newRow("utf-8 with a byte-order mark")
        << "p" << QByteArray("\xef\xbb\xbf\xc3\xa9t\xc3\xa9") << read << "été" << false
        << "UTF-8" + bom << QString() << QString();
    // The length is given because the bytes contain zeros: without it the array would end at the
    // first one, after three bytes instead of six.
    QTest::newRow("utf-16 with a byte-order mark")
        << "p" << QByteArray("\xff\xfe\xe9\x00t\x00", 6) << read << "ét" << false
        << "UTF-16LE" + bom << QString() << QString();
    // The byte e9 followed by a space is not valid UTF-8, so the page is read as windows-1252 and
    // both accents come out right.
    QTest::newRow("latin-1 in a utf-8 locale")
        << "p" << QByteArray("Caf\xe9 cr\xe8me") << read << "Café crème" << false << "windows-1252"
        << QString() << QString();
    QTest::newRow("line breaks kept as they are")
        << "p" << QByteArray("a\r\nb\r") << read << "a\r\nb\r" << false << locale << QString()
        << QString();
    QTest::newRow("empty file") << "p" << QByteArray() << read << "" << false << locale << QString()
                                << QString();
    // A new page starts out modified although its text is empty, since there is no file holding it
    // yet. The save rows build on this: saving it untouched writes an empty file.
    QTest::newRow("no file: a new page, modified")
        << "p" << QByteArray("<none>") << PageRead::Missing << "" << true << QString() << QString()
        << QString();
    QTest::newRow("link to no file: a new page")
        << "p" << QByteArray("<dangling>") << PageRead::Missing << "" << true << QString()
        << QString() << QString();
    QTest::newRow("FIFO: unreadable")
        << "p" << QByteArray("<fifo>") << PageRead::Unreadable << "" << true << QString()
        << "ce n'est pas un fichier ordinaire" << QString();
    // The file opens and only the read fails, so this row covers an error that comes later than
    // the refusal of the FIFO above.
    QTest::newRow("reading fails: unreadable")
        << "p" << QByteArray("<unreadable>") << PageRead::Unreadable << "" << true << QString()
        << "erreur d'entrée-sortie" << QString();
    QTest::newRow("folder named like the page")
        << "p" << QByteArray("<folder>") << PageRead::NoPageFile << "" << true << QString()
        << QString() << QString();
    // The title points outside the wiki folder. The document is still bound to it and loaded is
    // still emitted; only the result says that it has no page file.
    QTest::newRow("title that names no page file")
        << "../p" << QByteArray("<none>") << PageRead::NoPageFile << "" << true << QString()
        << QString() << QString();
    // "<large>" is known to load() only, not to makePage, which would write the word itself as the
    // content.
    QTest::newRow("file over the editing limit: read-only, its start kept")
        << "p" << QByteArray("<large>") << read << "" << false << QString() << QString()
        << "début\n";
    // One character over the limit for a line. The expected start is previewLength characters
    // long, and load() also checks that the start is no longer than that, so together the two
    // checks fix its exact length.
    QTest::newRow("line too long to edit: read-only, its start kept")
        << "p" << QByteArray(maxEditedLineLength + 1, 'a') << read << "" << false << QString()
        << QString() << QString(previewLength, QLatin1Char('a'));
}

void TestPageDocument::load()
{
    QFETCH(QString, title);
    QFETCH(QByteArray, file);
    QFETCH(PageRead, result);
    QFETCH(QString, text);
    QFETCH(bool, modified);
    QFETCH(QString, encoding);
    QFETCH(QString, error);
    QFETCH(QString, start);
    QTemporaryDir root;
    // The wiki is a subfolder so that the title "../p" stays inside the temporary folder of the
    // test.
    const QString wiki = root.path() + "/wiki";
    QVERIFY(QDir().mkdir(wiki));
    const QString path = wiki + "/p";
    if (file == "<large>") {
        // Over the limit, with no data on disk past its first line.
        writeFile(path, "début\n");
        QFile large(path);
        // Growing the file by resize reaches one byte over the limit without writing that many
        // bytes.
        QVERIFY(large.resize(maxEditedFileSize + 1));
    } else {
        makePage(path, file);
    }
    // Should the document wait on the FIFO, this writer lets it go on after a while.
    std::unique_ptr<FifoWriter> writer;
    if (file == "<fifo>")
        writer.reset(new FifoWriter(path));
    // Taken before the load, to be compared at the very end: neither loading nor a refused save
    // may touch what stands at the path.
    const QByteArray before = pageFile(path);

    PageDocument doc;
    followEdits(doc);
    doc.setStore(PageStore(wiki));
    // The signal is emitted during load(), so the spy has to exist before that call.
    QSignalSpy loaded(&doc, &PageDocument::loaded);
    QCOMPARE(doc.load(title), result);
    writer.reset();

    // Exactly one signal for each load, whatever the result: missing, unreadable and refused
    // titles announce themselves like a page that was read.
    QCOMPARE(loaded.count(), 1);
    QVERIFY(doc.isBound());
    QCOMPARE(doc.title(), title);
    QCOMPARE(doc.text(), text);
    QCOMPARE(doc.isModified(), modified);
    // The document keeps its own flag and QTextDocument has another; they have to agree, here and
    // after the steps of modifiedState.
    QCOMPARE(doc.textDocument()->isModified(), modified);
    // The error column has two uses: a filled one also means that the page must be reported as
    // unreadable. The start column marks read-only pages in the same way.
    QCOMPARE(doc.isUnreadable(), !error.isEmpty());
    if (!error.isEmpty())
        QCOMPARE(doc.readError(), error);
    const bool readOnly = !start.isEmpty();
    QCOMPARE(doc.isReadOnly(), readOnly);
    QCOMPARE(doc.isWhole(), !readOnly);
    if (!encoding.isEmpty())
        QCOMPARE(encodingName(doc.encoding()), encoding);
    if (readOnly) {
        QVERIFY(doc.readOnlyStart().size() <= previewLength);
        QVERIFY(doc.readOnlyStart().startsWith(start));
        // A read-only page is never written.
        Answers answers;
        QString why;
        PageEncoding encodingBefore;
        QCOMPARE(doc.save(answers.questions(), &why, &encodingBefore),
                 PageDocument::Save::NotSaveable);
        QCOMPARE(answers.asked, QStringList());
    } else {
        QCOMPARE(doc.readOnlyStart(), QString());
    }
    QCOMPARE(pageFile(path), before);
}

// A page longer than a step goes into the document over several turns of the event loop:
// until then it can be neither saved nor taken for edited.
void TestPageDocument::largePageGoesInInSteps()
{
    QTemporaryDir wiki;
    // More than two steps of text, so that some is still waiting when load() returns; a page that
    // fitted in one step would make the checks before the wait fail.
    const QByteArray content = numberedLines(2 * editorStepLength + 5);
    writeFile(wiki.path() + "/p", content);
    PageDocument doc;
    followEdits(doc);
    doc.setStore(PageStore(wiki.path()));
    QSignalSpy whole(&doc, &PageDocument::becameWhole);
    QCOMPARE(doc.load(QStringLiteral("p")), PageRead::Read);
    QVERIFY(!doc.isWhole());
    QVERIFY(!doc.isReadOnly());
    // A character count against a byte count, which is valid only because numberedLines gives
    // ASCII.
    QVERIFY(doc.text().size() < content.size());
    Answers answers;
    QString error;
    PageEncoding before;
    // A save at this moment would cut the file down to the part already in the document, so it has
    // to be refused without a question.
    QCOMPARE(doc.save(answers.questions(), &error, &before), PageDocument::Save::NotSaveable);

    // The macro keeps the event loop turning until the signal has come or its time limit is over;
    // without those turns the remaining steps would never run.
    QTRY_COMPARE(whole.count(), 1);
    QVERIFY(doc.isWhole());
    QCOMPARE(doc.text().toUtf8(), content);
    QVERIFY(!doc.isModified());
    // Unchanged rather than Written shows that the text put in by the later steps was not counted
    // as an edit either.
    QCOMPARE(doc.save(answers.questions(), &error, &before), PageDocument::Save::Unchanged);
    QCOMPARE(answers.asked, QStringList());
    QCOMPARE(readFile(wiki.path() + "/p"), content);
}

// Whatever the line breaks of the file, an edit elsewhere writes them back as they were; a new
// line gets the page's most frequent line break, and the characters that the text document
// takes as line breaks reach the file as they were read or typed.
void TestPageDocument::lineBreaksAfterAnEdit_data()
{
    QTest::addColumn<QByteArray>("file");
    // Positions are those of the text document, where a carriage return and line feed pair is one
    // character.
    QTest::addColumn<int>("position"); // where the edit goes, -1 at the end
    QTest::addColumn<int>("removed");  // characters deleted there first
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("saved");

    QTest::newRow("lone carriage returns") << QByteArray("Courses\rtomates\rcourgettes") << -1 << 0
                                           << "!" << QByteArray("Courses\rtomates\rcourgettes!");
    QTest::newRow("crlf page, a word typed")
        << QByteArray("a\r\nb\r\n") << 0 << 0 << "x" << QByteArray("xa\r\nb\r\n");
    // Both line breaks of the page are CRLF, so the single "\n" typed between c and d is saved as
    // "\r\n".
    QTest::newRow("crlf page, new lines typed: crlf")
        << QByteArray("a\r\nb\r\n") << -1 << 0 << "c\nd" << QByteArray("a\r\nb\r\nc\r\nd");
    QTest::newRow("lone cr page, a new line typed: cr") << QByteArray("a\rb") << 1 << 0 << "\n"
                                                        << QByteArray("a\r\rb");
    QTest::newRow("mixed, each line keeps its own")
        << QByteArray("a\nb\r\nc\rd\n") << -1 << 0 << "e" << QByteArray("a\nb\r\nc\rd\ne");
    // The page has one CRLF and two LF, so LF is the most frequent. Splitting "ab" after the a
    // puts the new LF behind a, while b keeps the CRLF that ended the line.
    QTest::newRow("a line split: the end keeps its line break")
        << QByteArray("ab\r\ncd\n\n") << 1 << 0 << "\n"
        << QByteArray("a\nb\r\ncd\n\n");
    // One deletion at position 1 removes the whole CRLF after a. The joined line "ab" then ends
    // with the LF that b had.
    QTest::newRow("two lines joined: the second's line break stays")
        << QByteArray("a\r\nb\nc\n") << 1 << 1 << "" << QByteArray("ab\nc\n");
    // QTextDocument uses U+2029 between paragraphs and U+FDD0 and U+FDD1 for its frames, so on
    // their own they would come back as plain line breaks. Here they are already in the file, in
    // the next row they are typed.
    QTest::newRow("separators read") << QString("a\u2029b\uFDD0c\uFDD1d\n").toUtf8() << -1 << 0
                                     << "e" << QString("a\u2029b\uFDD0c\uFDD1d\ne").toUtf8();
    QTest::newRow("separators typed")
        << QByteArray("a\n") << 1 << 0 << QString("\u2029b\uFDD0c\uFDD1d")
        << QString("a\u2029b\uFDD0c\uFDD1d\n").toUtf8();
    // Pasted line breaks are not kept as they come: the CRLF and the lone CR of the pasted text
    // both become the CRLF of the page.
    QTest::newRow("crlf page, crlf pasted")
        << QByteArray("a\r\n") << -1 << 0 << "b\r\nc\rd" << QByteArray("a\r\nb\r\nc\r\nd");
    QByteArray large;
    // Each third line ends in CR and the others in CRLF, so both kinds occur throughout the steps
    // and a line break given to the wrong line shows up in the comparison.
    for (int i = 0; large.size() < 2 * editorStepLength + 10; ++i)
        large += "ligne " + QByteArray::number(i) + (i % 3 == 2 ? "\r" : "\r\n");
    QTest::newRow("large page in steps, cr and crlf") << large << -1 << 0 << "fin" << large + "fin";
}

void TestPageDocument::lineBreaksAfterAnEdit()
{
    QFETCH(QByteArray, file);
    QFETCH(int, position);
    QFETCH(int, removed);
    QFETCH(QString, typed);
    QFETCH(QByteArray, saved);
    QTemporaryDir wiki;
    writeFile(wiki.path() + "/p", file);
    PageDocument doc;
    followEdits(doc);
    doc.setStore(PageStore(wiki.path()));
    QCOMPARE(doc.load(QStringLiteral("p")), PageRead::Read);
    // The edit has to wait for the last step, or the end of the document would not be the end of
    // the page.
    QTRY_VERIFY(doc.isWhole());
    // Checked before the edit, so that a fault in reading is not mistaken for one in writing.
    QCOMPARE(doc.text().toUtf8(), file);

    QTextCursor cursor(doc.textDocument());
    if (position < 0)
        cursor.movePosition(QTextCursor::End);
    else
        cursor.setPosition(position);
    for (int i = 0; i < removed; ++i)
        cursor.deleteChar();
    // Goes through PageDocument and not straight through the cursor, since the document has to
    // remember which characters the separators were. Where the row types nothing, the deletion
    // above is the edit.
    doc.insertText(cursor, typed);
    QVERIFY(doc.isModified());
    Answers answers;
    QString error;
    PageEncoding before;
    QCOMPARE(doc.save(answers.questions(), &error, &before), PageDocument::Save::Written);
    QCOMPARE(readFile(wiki.path() + "/p"), saved);
}

// Text that reaches the document while a large page goes in is an edit, whatever the steps
// after it put in.
void TestPageDocument::editDuringStepsStaysAnEdit()
{
    QTemporaryDir wiki;
    const QByteArray content = numberedLines(3 * editorStepLength);
    writeFile(wiki.path() + "/p", content);
    PageDocument doc;
    followEdits(doc);
    doc.setStore(PageStore(wiki.path()));
    QCOMPARE(doc.load(QStringLiteral("p")), PageRead::Read);
    QVERIFY(!doc.isWhole());
    // Gives the event loop one short turn, so that the typing falls among the steps and not only
    // after the first one.
    QTest::qWait(0);
    type(doc, QStringLiteral("tapé"));
    QVERIFY(doc.isModified());
    QTRY_VERIFY(doc.isWhole());
    // Asked again once the page is whole: the last step must not reset the flag as if the text
    // were still the file's.
    QVERIFY(doc.isModified());
    QVERIFY(doc.hasUnsavedText());
}

void TestPageDocument::unboundDocument()
{
    // No store and no title: each call has to answer without a file to look at, and the save is
    // refused rather than failed.
    PageDocument doc;
    QVERIFY(!doc.isBound());
    QVERIFY(!doc.changedOnDisk());
    QVERIFY(!doc.reloadIfChangedOnDisk());
    Answers answers;
    QString error;
    PageEncoding before;
    QCOMPARE(doc.save(answers.questions(), &error, &before), PageDocument::Save::NotSaveable);
}

void TestPageDocument::modifiedState_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("steps"); // "type", "undo", "save", "discard"
    // The three answers are independent. A modified page may have nothing worth saving, as after a
    // discard, and a page may count as modified while its text equals the file's, as after an
    // undo.
    QTest::addColumn<bool>("modified");
    QTest::addColumn<bool>("unsaved"); // hasUnsavedText
    QTest::addColumn<bool>("onDisk");  // textIsOnDisk
    using S = QStringList;
    const QByteArray page("ancien");
    const QByteArray none("<none>");
    const QByteArray fifo("<fifo>");

    QTest::newRow("page as read") << page << S() << false << false << true;
    QTest::newRow("typed") << page << S{"type"} << true << true << false;
    QTest::newRow("typed, saved") << page << S{"type", "save"} << false << false << true;
    QTest::newRow("typed, discarded") << page << S{"type", "discard"} << true << false << false;
    QTest::newRow("typed, then undone: the file's text again")
        << page << S{"type", "undo"} << true << true << true;
    QTest::newRow("typed, undone, saved")
        << page << S{"type", "undo", "save"} << false << false << true;
    // With no file, empty text counts as being on disk, since there is nothing to lose; the page
    // is nevertheless modified and unsaved until it is written or discarded.
    QTest::newRow("page without a file") << none << S() << true << true << true;
    QTest::newRow("page without a file, discarded")
        << none << S{"discard"} << true << false << true;
    QTest::newRow("page without a file, saved") << none << S{"save"} << false << false << true;
    // Nothing was typed, so there is no text to save, though the page stays modified because its
    // file could not be read.
    QTest::newRow("unreadable file, nothing typed") << fifo << S() << true << false << true;
    QTest::newRow("unreadable file, text typed") << fifo << S{"type"} << true << true << false;
}

void TestPageDocument::modifiedState()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, steps);
    QFETCH(bool, modified);
    QFETCH(bool, unsaved);
    QFETCH(bool, onDisk);
    QTemporaryDir wiki;
    makePage(wiki.path() + "/p", file);
    std::unique_ptr<FifoWriter> writer;
    if (file == "<fifo>")
        writer.reset(new FifoWriter(wiki.path() + "/p"));
    PageDocument doc;
    followEdits(doc);
    doc.setStore(PageStore(wiki.path()));
    doc.load(QStringLiteral("p"));
    writer.reset();
    for (const QString &step : steps) {
        if (step == "type") {
            type(doc, QStringLiteral(" ajouté"));
        } else if (step == "undo") {
            doc.textDocument()->undo();
        } else if (step == "discard") {
            doc.setDiscarded(true);
        } else {
            Answers answers;
            QString error;
            PageEncoding before;
            const PageDocument::Save saved = doc.save(answers.questions(), &error, &before);
            // Only the two outcomes that leave the text in the file are accepted; a save that was
            // kept or failed would make the flags below meaningless.
            QVERIFY(saved == PageDocument::Save::Written || saved == PageDocument::Save::Unchanged);
        }
    }
    QCOMPARE(doc.isModified(), modified);
    QCOMPARE(doc.hasUnsavedText(), unsaved);
    QCOMPARE(doc.textIsOnDisk(doc.text()), onDisk);
    QCOMPARE(doc.textDocument()->isModified(), modified);
}

void TestPageDocument::save_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QByteArray>("before"); // the page file, see makePage
    QTest::addColumn<QString>("typed");     // at the end; "<undone>": typed, then undone
    // The text after "write " becomes the whole new content of the file.
    QTest::addColumn<QString>("outside");   // "write <text>", "remove", "folder", "move wiki"
    QTest::addColumn<bool>("answer");       // to the question, if one comes
    QTest::addColumn<PageDocument::Save>("outcome");
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<QByteArray>("after"); // the page file
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("encodingBefore");
    QTest::addColumn<QString>("encodingAfter");
    using Save = PageDocument::Save;
    using S = QStringList;
    const QString locale = localeEncoding();
    const QString latin = QStringLiteral("windows-1252");
    const QString bom = QStringLiteral(" avec marque d'ordre des octets");
    const QString later = QStringLiteral("write changé ailleurs");
    const QByteArray laterBytes("changé ailleurs");
    const QString edit = QStringLiteral(", modifié");

    QTest::newRow("edited: written")
        << "p" << QByteArray("ancien") << edit << "" << false << Save::Written << S()
        << QByteArray("ancien, modifié") << QString() << locale << locale;
    QTest::newRow("new page: written") << "p" << QByteArray("<none>") << "neuf"
                                       << "" << false << Save::Written << S() << QByteArray("neuf")
                                       << QString() << locale << locale;
    QTest::newRow("new page, nothing typed: written empty")
        << "p" << QByteArray("<none>") << ""
        << "" << false << Save::Written << S() << QByteArray() << QString() << locale << locale;
    QTest::newRow("untouched: unchanged, the bytes kept")
        << "p" << QByteArray("a\r\nb\r") << ""
        << "" << false << Save::Unchanged << S() << QByteArray("a\r\nb\r") << QString() << locale
        << locale;
    // The undo leaves the page marked as edited, so it is the comparison with the file's text that
    // avoids a write and keeps the mixed line breaks.
    QTest::newRow("typing undone: unchanged, the bytes kept")
        << "p" << QByteArray("a\r\nb\r") << "<undone>"
        << "" << false << Save::Unchanged << S() << QByteArray("a\r\nb\r") << QString() << locale
        << locale;
    QTest::newRow("changed elsewhere, no edit: reloaded without a question")
        << "p" << QByteArray("ancien") << "" << later << false << Save::Reloaded << S()
        << laterBytes << QString() << locale << locale;
    QTest::newRow("changed elsewhere, edited, replace: written")
        << "p" << QByteArray("ancien") << edit << later << true << Save::Written << S{"changed"}
        << QByteArray("ancien, modifié") << QString() << locale << locale;
    QTest::newRow("changed elsewhere, edited, keep: kept")
        << "p" << QByteArray("ancien") << edit << later << false << Save::Kept << S{"changed"}
        << laterBytes << QString() << locale << locale;
    // The file has a newer time but the same bytes, so nobody's text would be lost and no question
    // is due.
    QTest::newRow("same bytes written elsewhere, edited: written without a question")
        << "p" << QByteArray("ancien") << edit << "write ancien" << false << Save::Written << S()
        << QByteArray("ancien, modifié") << QString() << locale << locale;
    // With the file gone there is no foreign text to overwrite, so the save makes it anew without
    // asking.
    QTest::newRow("removed elsewhere, edited: written without a question")
        << "p" << QByteArray("ancien") << edit << "remove" << false << Save::Written << S()
        << QByteArray("ancien, modifié") << QString() << locale << locale;
    QTest::newRow("removed elsewhere, no edit: written again")
        << "p" << QByteArray("ancien") << ""
        << "remove" << false << Save::Written << S() << QByteArray("ancien") << QString() << locale
        << locale;
    QTest::newRow("replaced elsewhere by a folder: failed")
        << "p" << QByteArray("ancien") << edit << "folder" << false << Save::Failed << S()
        << QByteArray("<folder>") << "c'est un dossier" << locale << locale;
    QTest::newRow("wiki folder gone: failed")
        << "p" << QByteArray("ancien") << edit << "move wiki" << false << Save::Failed << S()
        << QByteArray("<none>") << "le dossier ou le fichier n'existe pas" << locale << locale;
    // Writing through the link would create a file elsewhere, and replacing the link would lose
    // it. The save fails, and the path still shows a link to nothing.
    QTest::newRow("link to no file: failed")
        << "p" << QByteArray("<dangling>") << "neuf"
        << "" << false << Save::Failed << S() << QByteArray("<missing>")
        << "c'est un lien symbolique vers un fichier qui n'existe pas" << locale << locale;
    QTest::newRow("title that names no page file: failed")
        << "../p" << QByteArray("<none>") << "neuf"
        << "" << false << Save::Failed << S() << QByteArray("<none>")
        << "ce titre ne désigne pas un fichier du dossier du wiki" << locale << locale;
    QTest::newRow("unreadable, nothing typed: kept without a question")
        << "p" << QByteArray("<fifo>") << ""
        << "" << false << Save::Kept << S() << QByteArray("<fifo>") << QString() << locale
        << locale;
    QTest::newRow("unreadable, typed, keep: kept")
        << "p" << QByteArray("<fifo>") << "neuf"
        << "" << false << Save::Kept << S{"unreadable"} << QByteArray("<fifo>") << QString()
        << locale << locale;
    // The answer allows the FIFO itself to be replaced: afterwards the path holds an ordinary file
    // with the typed text.
    QTest::newRow("unreadable, typed, replace: written")
        << "p" << QByteArray("<fifo>") << "neuf"
        << "" << true << Save::Written << S{"unreadable"} << QByteArray("neuf") << QString()
        << locale << locale;
    QTest::newRow("latin-1 page: its encoding kept")
        << "p" << QByteArray("Caf\xe9") << " crème"
        << "" << false << Save::Written << S() << QByteArray("Caf\xe9 cr\xe8me") << QString()
        << latin << latin;
    // windows-1252 has no place for the two Japanese characters, so the whole page changes to
    // UTF-8, and the é that was the single byte e9 becomes c3 a9. The byte-order mark records the
    // change, and the save reports windows-1252 as the encoding before it.
    QTest::newRow("latin-1 page given characters it cannot hold: utf-8 with a byte-order mark")
        << "p" << QByteArray("Caf\xe9") << " 日本"
        << "" << false << Save::Written << S()
        << QByteArray("\xef\xbb\xbf") + QStringLiteral("Café 日本").toUtf8() << QString() << latin
        << "UTF-8" + bom;
    QTest::newRow("utf-16 page: its encoding kept")
        << "p" << QByteArray("\xff\xfe\xe9\x00", 4) << "!"
        << "" << false << Save::Written << S() << QByteArray("\xff\xfe\xe9\x00!\x00", 6)
        << QString() << "UTF-16LE" + bom << "UTF-16LE" + bom;
}

void TestPageDocument::save()
{
    QFETCH(QString, title);
    QFETCH(QByteArray, before);
    QFETCH(QString, typed);
    QFETCH(QString, outside);
    QFETCH(bool, answer);
    QFETCH(PageDocument::Save, outcome);
    QFETCH(QStringList, asked);
    QFETCH(QByteArray, after);
    QFETCH(QString, error);
    QFETCH(QString, encodingBefore);
    QFETCH(QString, encodingAfter);
    QTemporaryDir root;
    const QString wiki = root.path() + "/wiki";
    QVERIFY(QDir().mkdir(wiki));
    const QString path = wiki + "/p";
    makePage(path, before);
    std::unique_ptr<FifoWriter> writer;
    if (before == "<fifo>")
        writer.reset(new FifoWriter(path));

    PageDocument doc;
    followEdits(doc);
    doc.setStore(PageStore(wiki));
    doc.load(title);
    writer.reset();
    if (typed == "<undone>") {
        type(doc, QStringLiteral("x"));
        doc.textDocument()->undo();
    } else if (!typed.isEmpty()) {
        type(doc, typed);
    }
    // Follows the original file when the wiki folder is moved, so that it can still be checked at
    // the end.
    QString where = path;
    if (outside.startsWith("write ")) {
        writeLater(path, outside.mid(6).toUtf8());
    } else if (outside == "remove") {
        // All changes from outside come after the load and the typing, so the document holds an
        // older view of the file when it saves.
        QVERIFY(QFile::remove(path));
    } else if (outside == "folder") {
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkdir(path));
    } else if (outside == "move wiki") {
        QVERIFY(QDir().rename(wiki, root.path() + "/ailleurs"));
        where = root.path() + "/ailleurs/p";
    }
    const QString text = doc.text();

    Answers answers;
    answers.replace = answer;
    QString why;
    PageEncoding encoding;
    QCOMPARE(doc.save(answers.questions(), &why, &encoding), outcome);
    QCOMPARE(answers.asked, asked);
    QCOMPARE(pageFile(path), after);
    QCOMPARE(why, error);
    // The save hands back the encoding the page had before it, and the document itself tells the
    // present one; the two differ only in the row where the text no longer fits.
    QCOMPARE(encodingName(encoding), encodingBefore);
    QCOMPARE(encodingName(doc.encoding()), encodingAfter);
    // The text is kept whatever happened to the file; it is in the file after a write.
    QCOMPARE(doc.text(), text);
    const bool inFile =
        outcome == PageDocument::Save::Written || outcome == PageDocument::Save::Unchanged;
    // The flag stays up after Kept and Failed, where the document's text has not reached the file.
    QCOMPARE(doc.isModified(), !inFile && outcome != PageDocument::Save::Reloaded);
    if (inFile)
        QCOMPARE(doc.fileText(), text);
    // A failed save must neither recreate the wiki at its old place nor write to the folder that
    // was moved away.
    if (outside == "move wiki")
        QCOMPARE(readFile(where), QByteArray("ancien"));
}

void TestPageDocument::changedOnDisk_data()
{
    QTest::addColumn<QByteArray>("before"); // the page file, see makePage
    QTest::addColumn<bool>("edited");
    // The rows also use "rewrite <text>" and "rename <text>", which put other bytes in place and
    // restore the old times.
    QTest::addColumn<QString>("outside"); // "write <text>", "touch", "remove", "folder"
    // Whether the file differs and whether the document may follow are separate: an edit, or a
    // file that is gone, leaves a change seen but not loaded.
    QTest::addColumn<bool>("changed");
    QTest::addColumn<bool>("reloaded");
    QTest::addColumn<QString>("textAfter");
    QTest::addColumn<bool>("modifiedAfter");
    const QByteArray page("ancien");

    QTest::newRow("nothing happened") << page << false << "" << false << false << "ancien" << false;
    QTest::newRow("size changed: the document follows")
        << page << false << "write ancien, allongé" << true << true << "ancien, allongé" << false;
    // "ancien" and "nouvel" both have six bytes, so the size gives nothing away.
    QTest::newRow("same size, other bytes, a second later: the document follows")
        << page << false << "write nouvel" << true << true << "nouvel" << false;
    QTest::newRow("same bytes, a second later: no change")
        << page << false << "touch" << false << false << "ancien" << false;
    QTest::newRow("size changed under an edit: the edit stays")
        << page << true << "write ancien, allongé" << true << false << "ancien ajouté" << true;
    // The untouched document becomes modified once its file is gone, so that its text is taken as
    // still to be saved.
    QTest::newRow("removed: the document holds the only copy")
        << page << false << "remove" << true << false << "ancien" << true;
    QTest::newRow("replaced by a folder: the document holds the only copy")
        << page << false << "folder" << true << false << "ancien" << true;
    // The new page counts as modified, but nothing was typed in it, so the file made by the other
    // program may take its place.
    QTest::newRow("made by another program where there was none")
        << QByteArray("<none>") << false << "write créée ailleurs" << true << true
        << "créée ailleurs" << false;
    QTest::newRow("same size, other bytes, its time set back: the document follows")
        << page << false << "rewrite nouvel" << true << true << "nouvel" << false;
    QTest::newRow("same size, other bytes, time set back, under an edit: the edit stays")
        << page << true << "rewrite nouvel" << true << false << "ancien ajouté" << true;
    QTest::newRow("renamed over by another file of the same size and time: the document follows")
        << page << false << "rename nouvel" << true << true << "nouvel" << false;
}

void TestPageDocument::changedOnDisk()
{
    QFETCH(QByteArray, before);
    QFETCH(bool, edited);
    QFETCH(QString, outside);
    QFETCH(bool, changed);
    QFETCH(bool, reloaded);
    QFETCH(QString, textAfter);
    QFETCH(bool, modifiedAfter);
    QTemporaryDir wiki;
    const QString path = wiki.path() + "/p";
    makePage(path, before);
    PageDocument doc;
    followEdits(doc);
    doc.setStore(PageStore(wiki.path()));
    doc.load(QStringLiteral("p"));
    if (edited)
        type(doc, QStringLiteral(" ajouté"));
    if (outside.startsWith("write ")) {
        writeLater(path, outside.mid(6).toUtf8());
    } else if (outside == "touch") {
        writeLater(path, readFile(path));
    } else if (outside.startsWith("rewrite ") || outside.startsWith("rename ")) {
        // Other bytes of the same size, the modification time put back as it was, as a
        // program that keeps times does (cp -p, rsync, an editor).
        struct stat info;
        // Read before the bytes are replaced, since this is the time to be put back.
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
        // Cutting after the first space serves both words, "rewrite " and "rename ", which differ
        // in length.
        const QByteArray bytes = outside.mid(outside.indexOf(' ') + 1).toUtf8();
        const QString written = outside.startsWith("rename ") ? path + ".new" : path;
        writeFile(written, bytes);
        // Full precision here, unlike in writeLater: a time restored only to the second would
        // differ from the old one and give the change away.
        const struct timespec times[2] = {info.st_atim, info.st_mtim};
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(written).constData(), times, 0), 0);
        // The new file keeps its size and times through the rename but brings its own inode. What
        // the restored times cannot hide is that inode and the status-change time, which no call
        // sets back.
        if (written != path)
            QCOMPARE(::rename(QFile::encodeName(written).constData(),
                              QFile::encodeName(path).constData()),
                     0);
    } else if (outside == "remove") {
        QVERIFY(QFile::remove(path));
    } else if (outside == "folder") {
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkdir(path));
    }
    // Made only now, so that the first load is not counted.
    QSignalSpy loaded(&doc, &PageDocument::loaded);

    QCOMPARE(doc.changedOnDisk(), changed);
    // Asked twice on purpose: asking must not use up the answer, or reloadIfChangedOnDisk would
    // find nothing to do.
    QCOMPARE(doc.changedOnDisk(), changed);
    QCOMPARE(doc.reloadIfChangedOnDisk(), reloaded);
    QCOMPARE(loaded.count(), reloaded ? 1 : 0);
    QCOMPARE(doc.text(), textAfter);
    QCOMPARE(doc.isModified(), modifiedAfter);
    // A document that followed the file has nothing more to follow.
    if (reloaded)
        QVERIFY(!doc.changedOnDisk());
}

// A page too long for the editor is shown read-only from its start: as long as its file keeps its
// stamp nothing is read again; changed by another program, its new start is shown.
void TestPageDocument::readOnlyPageFollowsItsStamp()
{
    QTemporaryDir wiki;
    const QString path = wiki.path() + "/p";
    // The first word tells the versions apart, and the run of letters behind it makes the line
    // longer than the editor takes.
    writeFile(path, "ancien " + QByteArray(maxEditedLineLength + 10, 'a'));
    PageDocument doc;
    doc.setStore(PageStore(wiki.path()));
    doc.load(QStringLiteral("p"));
    QVERIFY(doc.isReadOnly());
    QVERIFY(doc.readOnlyStart().startsWith("ancien "));
    QSignalSpy loaded(&doc, &PageDocument::loaded);

    QVERIFY(!doc.reloadIfChangedOnDisk());
    QCOMPARE(loaded.count(), 0);

    // Both the size and the time change here, as "nouveau " is one byte longer than "ancien ".
    writeLater(path, "nouveau " + QByteArray(maxEditedLineLength + 10, 'b'));
    QVERIFY(doc.reloadIfChangedOnDisk());
    QCOMPARE(loaded.count(), 1);
    QVERIFY(doc.isReadOnly());
    QVERIFY(doc.readOnlyStart().startsWith("nouveau "));
    // The reload also took the new stamp; with the old one kept, each later call would load the
    // page again.
    QVERIFY(!doc.reloadIfChangedOnDisk());

    // Gone, it stays shown as it was.
    QVERIFY(QFile::remove(path));
    // An editable page turns modified when its file goes away. This one holds only the start of
    // the page, so it must not be offered for saving as if it were the whole text.
    QVERIFY(!doc.reloadIfChangedOnDisk());
    QVERIFY(doc.isReadOnly());
    QVERIFY(doc.readOnlyStart().startsWith("nouveau "));
    QCOMPARE(doc.isModified(), false);
}

// The class is defined in a source file, so the code that moc generates for it has to be included
// here, after the definition.
QTEST_MAIN(TestPageDocument)
#include "tst_pagedocument.moc"
