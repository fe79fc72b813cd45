#include "editor/pagedocument.h"

#include "core/pagelimits.h"
#include "core/titles.h"
#include "core/wiki.h"
#include "core/wikiwrite.h"

#include <QTextBlock>
#include <QTextBlockUserData>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>

namespace {

// The line break before a block of the text document, when it is not the page's own. Kept by
// the block after it, so that a block split in two or two blocks joined keep what they had.
class LineBreakData : public QTextBlockUserData
{
public:
    explicit LineBreakData(const QString &lineBreak) : lineBreak(lineBreak) {}
    QString lineBreak;
};

// The length of the line break at i that the text document takes as the end of a block, as
// QTextCursor::insertText does: "\r\n" is one; 0 for any other character.
int lineBreakLength(const QChar *s, int n, int i)
{
    switch (s[i].unicode()) {
    case '\r':
        return i + 1 < n && s[i + 1] == QLatin1Char('\n') ? 2 : 1;
    case '\n':
    case QChar::ParagraphSeparator:
    case 0xFDD0: // QTextBeginningOfFrame
    case 0xFDD1: // QTextEndOfFrame
        return 1;
    default:
        return 0;
    }
}

bool isLineFeedOrReturn(const QString &lineBreak)
{
    return lineBreak.at(0) == QLatin1Char('\n') || lineBreak.at(0) == QLatin1Char('\r');
}

QString mostFrequentLineBreak(const QString &text)
{
    const QChar *s = text.constData();
    const int n = text.size();
    int lf = 0, crlf = 0, cr = 0;
    for (int i = 0; i < n; ++i) {
        if (s[i] == QLatin1Char('\n')) {
            ++lf;
        } else if (s[i] == QLatin1Char('\r')) {
            if (i + 1 < n && s[i + 1] == QLatin1Char('\n')) {
                ++crlf;
                ++i;
            } else {
                ++cr;
            }
        }
    }
    if (crlf > lf && crlf >= cr)
        return QStringLiteral("\r\n");
    if (cr > lf && cr > crlf)
        return QStringLiteral("\r");
    return QStringLiteral("\n");
}

} // namespace

PageDocument::PageDocument(QObject *parent) : QObject(parent), document(new QTextDocument(this)) {}

PageDocument::~PageDocument() = default;

void PageDocument::setStore(const PageStore &store)
{
    pages = store;
}

void PageDocument::setWiki(Wiki *openWiki)
{
    wiki = openWiki;
    if (wiki)
        pages = wiki->store();
}

void PageDocument::retitle(const QString &title)
{
    pageTitle = title;
}

// The document's plain text would turn no-break spaces into spaces, and every line break into
// a line feed.
QString PageDocument::text() const
{
    QString text;
    text.reserve(document->characterCount() + document->blockCount());
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (block != document->begin()) {
            const auto *data = dynamic_cast<const LineBreakData *>(block.userData());
            text += data ? data->lineBreak : mainLineBreak;
        }
        text += block.text();
    }
    return text;
}

// Puts text at the cursor, the block after each line break remembering that line break when
// it is not the page's own.
void PageDocument::insertPageText(QTextCursor &cursor, const QString &text)
{
    cursor.removeSelectedText();
    QTextBlock block = cursor.block();
    cursor.insertText(text);
    const QChar *s = text.constData();
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        const int length = lineBreakLength(s, n, i);
        if (length == 0)
            continue;
        block = block.next();
        QString lineBreak = text.mid(i, length);
        if (lineBreak == mainLineBreak || (loading == 0 && isLineFeedOrReturn(lineBreak)))
            lineBreak.clear();
        if (!lineBreak.isEmpty() || block.userData())
            block.setUserData(lineBreak.isEmpty() ? nullptr : new LineBreakData(lineBreak));
        i += length - 1;
    }
}

void PageDocument::insertText(QTextCursor &cursor, const QString &text)
{
    cursor.beginEditBlock();
    insertPageText(cursor, text);
    cursor.endEditBlock();
}

// Put in as the page's own text is at a load, so that no line break changes, yet an edit.
void PageDocument::replaceTextAsIs(const QString &text)
{
    if (diskText.isEmpty())
        mainLineBreak = mostFrequentLineBreak(text);
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    ++loading;
    insertPageText(cursor, text);
    --loading;
    cursor.endEditBlock();
    markEdited();
}

void PageDocument::markEdited()
{
    if (loading > 0)
        return;
    // A change of formats only (the colouring of the markup, the underlined words) leaves the
    // text as the file holds it (while a page goes in, its length as the last step left it).
    if (!edited && (whole ? text() == diskText : document->characterCount() == loadedCharacters))
        return;
    setModified(true);
}

void PageDocument::setModified(bool modified)
{
    edited = modified;
    document->setModified(modified);
}

bool PageDocument::hasUnsavedText() const
{
    return isModified() && !userDiscarded && !(unreadable && text().isEmpty());
}

bool PageDocument::textIsOnDisk(const QString &text) const
{
    return !isModified() || text == diskText;
}

PageRead PageDocument::load(const QString &title)
{
    pageTitle = title;
    bound = true;
    userDiscarded = false;
    readOnly = false;
    startText.clear();

    QString content;
    readFailure.clear();
    PageRead result = PageRead::TooLarge;
    // A page file too large for the editor is not read whole: only its beginning is shown.
    if (pages.dir().isEmpty() || !namesPageFile(title) ||
        PageStore::regularFileSize(pages.pathOf(title)) <= maxEditedFileSize)
        result = pages.read(title, &content, &diskEncoding, &diskStamp, &readFailure);
    if (result == PageRead::TooLarge || qint64(content.size()) > maxEditedFileSize) {
        QString start;
        pages.readStart(title, previewLength, &start);
        diskStamp = pages.stampOf(title);
        diskText.clear();
        unreadable = false;
        setText(QString());
        readOnly = true;
        whole = false;
        startText = start;
        setModified(false);
        emit loaded();
        return PageRead::Read;
    }
    unreadable = result == PageRead::Unreadable;
    diskText = content;
    longestLineOfPage = longestLineLength(content);
    if (!fitsEditor(content)) {
        setText(QString());
        readOnly = true;
        whole = false;
        startText = content.left(previewLength);
        setModified(false);
        emit loaded();
        return result;
    }
    setText(content);
    setModified(result != PageRead::Read);
    emit loaded();
    return result;
}

bool PageDocument::changedOnDisk()
{
    return bound && namesPageFile(pageTitle) && pages.changedSince(pageTitle, &diskStamp);
}

bool PageDocument::reloadIfChangedOnDisk()
{
    // A read-only page is never edited: its stamp alone decides, and only its start is read
    // again when the file changed.
    if (bound && readOnly && !unreadable) {
        if (!changedOnDisk() || !pages.stampOf(pageTitle).exists)
            return false;
        load(pageTitle);
        return true;
    }
    if (!bound || unreadable || readOnly || !changedOnDisk() || !textIsOnDisk(text()))
        return false;
    if (pages.stampOf(pageTitle).exists) {
        load(pageTitle);
        return true;
    }
    // The file went away: the document now holds the only copy of the text.
    setModified(true);
    return false;
}

Wiki *PageDocument::door()
{
    if (wiki)
        return wiki;
    if (!ownWiki) {
        ownWiki = new Wiki(this);
        ownWiki->attach(pages.dir());
    }
    return ownWiki;
}

PageDocument::Save PageDocument::save(const Questions &questions, QString *error,
                                      PageEncoding *encodingBefore)
{
    *encodingBefore = diskEncoding;
    if (!bound || !whole)
        return Save::NotSaveable;

    const QString current = text();
    const bool onDisk = textIsOnDisk(current);
    if (unreadable && (current.isEmpty() || !questions.replaceUnreadableFile()))
        return Save::Kept;

    Wiki *door = this->door();
    // The check of the file and the write are one step under the wiki's lock, so that no other
    // writer (a sync, a rename, another window) comes between them. The question is asked with
    // the lock released; the write that follows the answer replaces only the file the user was
    // asked about, and asks again when it changed once more.
    bool replaceAgreed = false;
    PageStamp askedAbout;
    for (;;) {
        enum class Next
        {
            Done,
            Ask
        } next = Next::Done;
        Save result = Save::Failed;
        const bool ran = door->change(
            [&](WikiWrite &write) {
                if (!unreadable && namesPageFile(pageTitle) &&
                    pages.changedSince(pageTitle, &diskStamp)) {
                    // Another program changed the file: a document without edits follows it,
                    // and one with edits replaces it only if the user wishes so. A file that
                    // went away is made again.
                    QString newText;
                    PageEncoding encoding;
                    PageStamp stamp;
                    const PageRead now = pages.read(pageTitle, &newText, &encoding, &stamp);
                    const bool there = now == PageRead::Read || now == PageRead::TooLarge ||
                                       now == PageRead::Unreadable;
                    if (onDisk && now != PageRead::Unreadable && there) {
                        result = Save::Reloaded;
                        return;
                    }
                    if (there && !(replaceAgreed && !pages.changedSince(pageTitle, &askedAbout))) {
                        askedAbout = stamp;
                        next = Next::Ask;
                        return;
                    }
                } else if (!unreadable && diskStamp.exists && onDisk) {
                    // Nothing to write: the file keeps its exact bytes.
                    result = Save::Unchanged;
                    return;
                }
                const bool existed = diskStamp.exists;
                PageEncoding encoding = diskEncoding;
                PageStamp stamp;
                if (!write.write(pageTitle, current, &encoding, &stamp, error)) {
                    result = Save::Failed;
                    return;
                }
                if (!existed)
                    *encodingBefore = encoding;
                diskText = current;
                diskEncoding = encoding;
                diskStamp = stamp;
                result = Save::Written;
            },
            Wiki::Wait::No);
        if (!ran)
            return Save::Waiting;
        if (next == Next::Ask) {
            if (!questions.replaceChangedFile())
                return Save::Kept;
            replaceAgreed = true;
            continue;
        }
        if (result == Save::Unchanged) {
            setModified(false);
        } else if (result == Save::Written) {
            unreadable = false;
            userDiscarded = false;
            setModified(false);
        }
        return result;
    }
}

// A large page goes into the document in steps, so that the window keeps answering; until the
// last step, the page can be neither edited nor saved.
void PageDocument::setText(const QString &text)
{
    if (fillTimer)
        fillTimer->stop();
    pendingText.clear();
    mainLineBreak = mostFrequentLineBreak(text);
    if (text.size() <= editorStepLength) {
        whole = true;
        ++loading;
        document->setUndoRedoEnabled(false);
        document->clear();
        QTextCursor cursor(document);
        insertPageText(cursor, text);
        document->setUndoRedoEnabled(true);
        --loading;
        loadedCharacters = document->characterCount();
        return;
    }
    whole = false;
    ++loading;
    document->clear();
    --loading;
    loadedCharacters = document->characterCount();
    document->setUndoRedoEnabled(false);
    pendingText = text;
    pendingFrom = 0;
    if (!fillTimer) {
        fillTimer = new QTimer(this);
        connect(fillTimer, &QTimer::timeout, this, &PageDocument::fillStep);
    }
    fillTimer->start(0);
}

void PageDocument::fillStep()
{
    int end = pendingFrom + editorStepLength;
    if (end >= pendingText.size()) {
        end = pendingText.size();
    } else {
        // A step ends after a line break, never inside "\r\n" or a surrogate pair.
        const QChar *s = pendingText.constData();
        int lineEnd = end;
        while (lineEnd > pendingFrom && s[lineEnd - 1] != QLatin1Char('\n') &&
               s[lineEnd - 1] != QLatin1Char('\r'))
            --lineEnd;
        if (lineEnd > pendingFrom)
            end = lineEnd;
        if (s[end - 1] == QLatin1Char('\r') && s[end] == QLatin1Char('\n'))
            ++end;
        else if (s[end - 1].isHighSurrogate())
            --end;
    }
    QTextCursor cursor(document);
    cursor.movePosition(QTextCursor::End);
    ++loading;
    insertPageText(cursor, pendingText.mid(pendingFrom, end - pendingFrom));
    --loading;
    loadedCharacters = document->characterCount();
    pendingFrom = end;
    setModified(edited); // only the file's own text went into the document
    if (pendingFrom < pendingText.size())
        return;
    fillTimer->stop();
    pendingText.clear();
    document->setUndoRedoEnabled(true);
    whole = true;
    emit becameWhole();
}
