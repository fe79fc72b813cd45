#pragma once

#include <QPoint>
#include <QRect>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>

// The middle of the n-th link of the view, in viewport coordinates, found in the laid-out
// document; a null point when there is no such link on one line.
inline QPoint linkCenter(QTextBrowser *view, int n)
{
    QTextDocument *document = view->document();
    int seen = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isAnchor() || seen++ != n)
                continue;
            QTextCursor cursor(document);
            cursor.setPosition(fragment.position());
            view->setTextCursor(cursor);
            view->ensureCursorVisible();
            const QRect start = view->cursorRect(cursor);
            cursor.setPosition(fragment.position() + fragment.length());
            const QRect end = view->cursorRect(cursor);
            if (start.top() != end.top())
                return QPoint();
            return QPoint((start.left() + end.left()) / 2, start.center().y());
        }
    }
    return QPoint();
}
