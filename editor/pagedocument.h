#pragma once

#include "core/pagestore.h"

#include <QObject>
#include <QString>

#include <functional>

QT_BEGIN_NAMESPACE
class QTextCursor;
class QTextDocument;
class QTimer;
QT_END_NAMESPACE

class Wiki;

// The text of one open page, without any widget: the document that the editor shows, the
// page file it comes from (its encoding and stamp), and whether it can be edited at all.
//
// The document is modified exactly when its text is not known to be in the page file: after
// an edit, after a failed read, and for a page that has no file yet. The text document's own
// modified flag follows, but is not the reference: QPlainTextEdit::setPlainText clears it.
class PageDocument : public QObject
{
    Q_OBJECT

public:
    explicit PageDocument(QObject *parent = nullptr);
    ~PageDocument() override;

    // The wiki folder; set before load(). A document without a wiki (setWiki) writes through
    // a wiki of its own on that folder.
    void setStore(const PageStore &store);
    // The open wiki, through which the page is written; set before load().
    void setWiki(Wiki *wiki);
    // The page file was given another title (a rename): the document follows it, its text
    // and edits kept, its file known as it was.
    void retitle(const QString &title);
    const PageStore &store() const { return pages; }
    // The wiki through which the page and its files are written: the open one, or one of the
    // document's own on its folder.
    Wiki *door();
    const QString &title() const { return pageTitle; }
    bool isBound() const { return bound; }

    QTextDocument *textDocument() const { return document; }
    // The text as the document holds it, every character as it is, each line ending with the
    // line break it had in the file ("\n", "\r\n", "\r", or one of the characters that the
    // text document takes as a line break: U+2029, U+FDD0, U+FDD1); a new line ends with the
    // page's most frequent line break.
    QString text() const;
    // The page's most frequent line break ("\n" for a page without one).
    const QString &lineBreak() const { return mainLineBreak; }
    // Inserts typed or pasted text at the cursor: its line feeds and carriage returns become the
    // page's line break, the other characters that the text document takes as line breaks are
    // kept as they are.
    void insertText(QTextCursor &cursor, const QString &text);
    // Replaces the whole text by a text kept from an earlier session, as an edit: each line
    // break stays exactly as that text holds it. A page without text in its file takes the
    // text's most frequent line break as its own.
    void replaceTextAsIs(const QString &text);

    // Binds the document to the page titled title and reads it. A page too large to edit is
    // not read whole: only its start is kept (readOnlyStart()) and the document stays empty.
    // A large page goes into the document in steps (see isWhole()).
    PageRead load(const QString &title);

    // Whether the document holds the whole page and may be edited and saved: false for a page
    // too large to edit, and while a large page is still going into the document.
    bool isWhole() const { return whole; }
    bool isReadOnly() const { return readOnly; }
    const QString &readOnlyStart() const { return startText; }

    bool isModified() const { return edited; }
    // The text was changed by the user (the editor calls it on every change of its text);
    // changes the document makes itself, loading a page, do not count, nor changes of formats
    // that leave the text as the file holds it.
    void markEdited();
    // The file exists but could not be read; it is replaced only by a typed text, on request.
    bool isUnreadable() const { return unreadable; }
    const QString &readError() const { return readFailure; }
    // Whether closing now would lose text: an edit that is not in the page file, unless the
    // user chose to discard it.
    bool hasUnsavedText() const;
    void setDiscarded(bool discarded) { userDiscarded = discarded; }
    // The text is what the page file held when it was last read or written.
    bool textIsOnDisk(const QString &text) const;

    // Whether another program changed the page file since it was read or written.
    bool changedOnDisk();
    // Reads the page again when another program changed its file and the document holds no
    // edit. True when it did.
    bool reloadIfChangedOnDisk();

    enum class Save
    {
        Written,    // the file now holds the text
        Unchanged,  // the file held the text already and was left as it is
        Reloaded,   // another program changed the file and the document, without edits, follows
        Kept,       // the user chose to keep the file as another program left it
        Failed,     // the write failed: error tells why, the file keeps its previous content
        NotSaveable, // no page, or the document does not hold the whole page
        Waiting      // another program or thread is changing the wiki: nothing was done, the
                     // save may be tried again in a moment
    };
    // The questions a save may have to ask: whether to replace a file changed by another
    // program, and whether to replace a file that could not be read.
    struct Questions
    {
        std::function<bool()> replaceChangedFile;
        std::function<bool()> replaceUnreadableFile;
    };
    // Writes the text to the page file in its encoding; encodingBefore receives the encoding
    // the file had, so that a change of it can be told.
    Save save(const Questions &questions, QString *error, PageEncoding *encodingBefore);

    const PageEncoding &encoding() const { return diskEncoding; }
    // The page file as it was last read or written (exists is false when there was none).
    const PageStamp &stamp() const { return diskStamp; }
    // The page's text as the file held it when it was last read or written.
    const QString &fileText() const { return diskText; }
    // The length of the longest line of the page as it was read.
    int longestLine() const { return longestLineOfPage; }

signals:
    // The text of the page went into the document anew (a load, or a step of one).
    void loaded();
    // The document now holds the whole page (after the last step of a large one).
    void becameWhole();

private:
    void setModified(bool modified);
    void setText(const QString &text);
    void fillStep();
    void insertPageText(QTextCursor &cursor, const QString &text);

    PageStore pages;
    Wiki *wiki = nullptr;
    Wiki *ownWiki = nullptr;
    QString pageTitle;
    bool bound = false;
    QTextDocument *document;
    // The page file as last read or written: its text, encoding and stamp.
    QString diskText;
    PageEncoding diskEncoding;
    PageStamp diskStamp;
    bool unreadable = false;
    QString readFailure;
    bool userDiscarded = false;
    bool edited = false;
    int loading = 0; // > 0 while the document puts the page's own text in
    bool whole = true;
    bool readOnly = false;
    QString startText;
    int longestLineOfPage = 0;
    QString mainLineBreak = QStringLiteral("\n");
    // The text of a large page that goes into the document in steps, and how far it went.
    QString pendingText;
    int pendingFrom = 0;
    // The length of the document after its last load or step.
    int loadedCharacters = 0;
    QTimer *fillTimer = nullptr;
};
