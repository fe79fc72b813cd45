/*
 * Reshapes a rendered document for quicker layout and measures its tables. splitLinesIntoBlocks()
 * first collects the position of each line break outside lists, then cuts the paragraphs there.
 * longestTableLength() walks the tree of frames and changes nothing.
 */
#include "editor/lineblocks.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QVector>

#include <algorithm>

void splitLinesIntoBlocks(QTextDocument *document, const std::atomic<bool> *cancelled)
{
    QVector<int> breaks;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (block.textList())
            continue;
        const QString text = block.text();
        for (int at = text.indexOf(QChar::LineSeparator); at >= 0;
             at = text.indexOf(QChar::LineSeparator, at + 1))
            breaks << block.position() + at;
    }
    if (breaks.isEmpty())
        return;
    const bool undo = document->isUndoRedoEnabled();
    // Turning undo off also empties the document's undo history.
    document->setUndoRedoEnabled(false);
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    // From the last break back, so that the positions found stay true. The break is selected
    // rather than deleted as a character: deleting one asks the layout of the whole paragraph
    // where the next character starts.
    for (int i = breaks.size() - 1; i >= 0 && !(cancelled && *cancelled); --i) {
        cursor.setPosition(breaks.at(i));
        const QTextBlockFormat format = cursor.blockFormat();
        const QTextCharFormat characters = cursor.charFormat();
        cursor.setPosition(breaks.at(i) + 1, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        // With margins of 12 around "a", "b" and "c" in one paragraph, the cut before "c" comes
        // first: "c" keeps the 12 below it. The next cut leaves "a" the 12 above it, and "b" has
        // none, since its format was read with the bottom already at 0.
        QTextBlockFormat above = format;
        above.setBottomMargin(0);
        cursor.setBlockFormat(above);
        QTextBlockFormat below = format;
        below.setTopMargin(0);
        below.setTextIndent(0);
        cursor.insertBlock(below, characters);
    }
    cursor.endEditBlock();
    document->setUndoRedoEnabled(undo);
}

static int longestTableIn(const QTextFrame *frame)
{
    int longest = 0;
    for (const QTextFrame *child : frame->childFrames()) {
        if (qobject_cast<const QTextTable *>(child))
            longest = std::max(longest, child->lastPosition() - child->firstPosition());
        // Goes down into every frame, so that a table inside a plain frame is found too.
        longest = std::max(longest, longestTableIn(child));
    }
    return longest;
}

int longestTableLength(const QTextDocument *document)
{
    return longestTableIn(document->rootFrame());
}
