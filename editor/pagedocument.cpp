#include "editor/pagedocument.h"

#include "core/pagelimits.h"
#include "core/titles.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

PageDocument::PageDocument(QObject *parent) : QObject(parent), document(new QTextDocument(this)) {}

PageDocument::~PageDocument() = default;

void PageDocument::setStore(const PageStore &store)
{
    pages = store;
}

// The document's plain text would turn no-break spaces into spaces.
QString PageDocument::text() const
{
    QString text = document->toRawText();
    text.replace(QChar(QChar::ParagraphSeparator), QLatin1Char('\n'));
    return text;
}

void PageDocument::markEdited()
{
    if (loading == 0)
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

    // A page file too large for the editor is not read whole: only its beginning is shown.
    if (!pages.dir().isEmpty() && namesPageFile(title) &&
        PageStore::regularFileSize(pages.pathOf(title)) > maxEditedFileSize) {
        QString start;
        pages.readStart(title, previewLength, &start);
        setText(QString());
        readOnly = true;
        whole = false;
        startText = start;
        setModified(false);
        emit loaded();
        return PageRead::Read;
    }

    QString content;
    readFailure.clear();
    const PageRead result = pages.read(title, &content, &diskEncoding, &diskStamp, &readFailure);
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
    if (!bound || unreadable || readOnly || !changedOnDisk() || !textIsOnDisk(text()))
        return false;
    QString text;
    PageEncoding encoding;
    PageStamp stamp;
    if (pages.read(pageTitle, &text, &encoding, &stamp) == PageRead::Read) {
        load(pageTitle);
        return true;
    }
    // The file went away: the document now holds the only copy of the text.
    setModified(true);
    return false;
}

PageDocument::Save PageDocument::save(const Questions &questions, QString *error,
                                      PageEncoding *encodingBefore)
{
    *encodingBefore = diskEncoding;
    if (!bound || !whole)
        return Save::NotSaveable;

    const QString current = text();
    const bool onDisk = textIsOnDisk(current);
    if (!unreadable && namesPageFile(pageTitle) && pages.changedSince(pageTitle, &diskStamp)) {
        // Another program changed the file: a document without edits follows it, and one with
        // edits replaces it only if the user wishes so. A file that went away is made again.
        QString newText;
        PageEncoding encoding;
        PageStamp stamp;
        const PageRead now = pages.read(pageTitle, &newText, &encoding, &stamp);
        if (onDisk && now == PageRead::Read)
            return Save::Reloaded;
        if ((now == PageRead::Read || now == PageRead::Unreadable) &&
            !questions.replaceChangedFile())
            return Save::Kept;
    } else if (!unreadable && diskStamp.exists && onDisk) {
        // Nothing to write: the file keeps its exact bytes.
        setModified(false);
        return Save::Unchanged;
    }
    if (unreadable && (current.isEmpty() || !questions.replaceUnreadableFile()))
        return Save::Kept;

    const bool existed = diskStamp.exists;
    PageEncoding encoding = diskEncoding;
    PageStamp stamp;
    if (!pages.write(pageTitle, current, &encoding, &stamp, error))
        return Save::Failed;
    if (!existed)
        *encodingBefore = encoding;
    diskText = current;
    diskEncoding = encoding;
    diskStamp = stamp;
    unreadable = false;
    userDiscarded = false;
    setModified(false);
    return Save::Written;
}

// A large page goes into the document in steps, so that the window keeps answering; until the
// last step, the page can be neither edited nor saved.
void PageDocument::setText(const QString &text)
{
    if (fillTimer)
        fillTimer->stop();
    pendingText.clear();
    if (text.size() <= editorStepLength) {
        whole = true;
        document->setUndoRedoEnabled(true);
        ++loading;
        document->setPlainText(text);
        --loading;
        return;
    }
    whole = false;
    ++loading;
    document->clear();
    --loading;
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
        const int lineEnd = pendingText.lastIndexOf(QLatin1Char('\n'), end);
        if (lineEnd > pendingFrom)
            end = lineEnd + 1;
    }
    QTextCursor cursor(document);
    cursor.movePosition(QTextCursor::End);
    ++loading;
    cursor.insertText(pendingText.mid(pendingFrom, end - pendingFrom));
    --loading;
    pendingFrom = end;
    setModified(false); // only the file's own text went into the document
    if (pendingFrom < pendingText.size())
        return;
    fillTimer->stop();
    pendingText.clear();
    document->setUndoRedoEnabled(true);
    whole = true;
    emit becameWhole();
}
