/*
 * Walks every text fragment of a rendered document, turns each link's address into a page title,
 * and recolours the links whose title the caller's exists function refuses. The changes are
 * character formats made through one cursor in one edit block.
 */
#include "editor/missinglinks.h"

#include "core/wikitohtml.h"
#include "editor/contrast.h"

#include <QColor>
#include <QHash>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

QString missingPageToolTip()
{
    return QStringLiteral("Page à créer");
}

QColor missingPageColor()
{
    return readableColor(QColor(0xba, 0x00, 0x00), textBackground());
}

int markMissingPageLinks(QTextDocument *document,
                         const std::function<bool(const QString &title)> &exists)
{
    QHash<QString, bool> known;
    QTextCharFormat missing;
    missing.setForeground(missingPageColor());
    missing.setToolTip(missingPageToolTip());
    int marked = 0;
    // Within an edit block, moving the cursor lays nothing out: outside one, each move would
    // lay out the whole paragraph again, and a page of links on one paragraph would take
    // seconds.
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (!format.isAnchor())
                continue;
            const QString title = linkTitle(QUrl(format.anchorHref()));
            // Answers are kept per title: three links to the same absent page cost one call of
            // exists, yet add three to the count.
            auto found = known.find(title);
            if (found == known.end())
                found = known.insert(title, exists(title));
            if (found.value())
                continue;
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            // Merging sets only the colour and the tooltip, so the fragment keeps its address and
            // still works as a link.
            cursor.mergeCharFormat(missing);
            ++marked;
        }
    }
    cursor.endEditBlock();
    return marked;
}
