/*
 * Turns two texts into an ordered list of kept, deleted and inserted pieces, then renders or
 * counts that list. wordDiff splits both texts into tokens, sets aside the common start and end,
 * numbers the distinct tokens left and searches for the shortest edit script between the two
 * number sequences. A last pass folds isolated spaces into the changes around them. diffToHtml and
 * countChangedWords work from the pieces alone, and no state is kept between calls.
 */
#include "history/worddiff.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace {

// Past this many differing words the comparison stops looking for the shortest script: what
// is left differs as a whole (the time and memory stay bounded on very different pages).
const int maxEdits = 3000;

bool isWordChar(QChar c)
{
    // Marks count so that a letter followed by a combining accent stays in one word.
    return c.isLetterOrNumber() || c.isMark();
}

// Every character lands in exactly one token, so joining the tokens gives the text back; wordDiff
// relies on this to rebuild its pieces. "l'été" gives three tokens: "l", "'" and "été". Each line
// break is a token of its own, even in a run of them.
QStringList tokens(const QString &text)
{
    QStringList list;
    int i = 0;
    const int n = text.size();
    while (i < n) {
        int j = i + 1;
        const QChar c = text.at(i);
        if (isWordChar(c)) {
            while (j < n && isWordChar(text.at(j)))
                ++j;
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            while (j < n && (text.at(j) == QLatin1Char(' ') || text.at(j) == QLatin1Char('\t')))
                ++j;
        } else if (c.isHighSurrogate() && j < n) {
            // Keeps both halves of a surrogate pair together, so that no piece ends in the middle
            // of a character.
            ++j;
        }
        list.append(text.mid(i, j - i));
        i = j;
    }
    return list;
}

// Dropping empty text and joining equal kinds here is what keeps neighbouring pieces of different
// kinds; callers may pass an empty string freely.
void append(QVector<DiffPiece> &pieces, DiffPiece::Kind kind, const QString &text)
{
    if (text.isEmpty())
        return;
    if (!pieces.isEmpty() && pieces.last().kind == kind)
        pieces.last().text += text;
    else
        pieces.append({kind, text});
}

// Myers' shortest edit script between a and b; false when it needs more than maxEdits edits.
// ops receives, from the start, 0 for a kept token, 1 for a deleted one, 2 for an inserted one.
bool shortestScript(const std::vector<int> &a, const std::vector<int> &b, std::vector<char> *ops)
{
    const int n = int(a.size());
    const int m = int(b.size());
    // n + m edits (delete everything, insert everything) are always enough, so the search can fail
    // only when maxEdits is the smaller bound.
    const int max = std::min(n + m, maxEdits);
    const int offset = max + 1;
    // v[offset + k] is the furthest x reached on diagonal k, where k = x - y. k runs from -max to
    // max and its neighbours k - 1 and k + 1 are read too, hence 2 * max + 3 cells.
    std::vector<int> v(size_t(2 * max + 3), 0);
    std::vector<std::vector<int>> trace;
    int found = -1;
    for (int d = 0; d <= max && found < 0; ++d) {
        // A copy of v as round d - 1 left it, for the walk back. With maxEdits at 3000 this can
        // reach 3001 copies of 6003 ints, so the memory grows with the square of that limit.
        trace.push_back(v);
        for (int k = -d; k <= d; k += 2) {
            int x;
            // Arrive from diagonal k + 1 by an insertion (x unchanged) or from k - 1 by a deletion
            // (x + 1), whichever reaches further; the outermost diagonals have only one neighbour
            // to come from.
            if (k == -d || (k != d && v[size_t(offset + k - 1)] < v[size_t(offset + k + 1)]))
                x = v[size_t(offset + k + 1)];
            else
                x = v[size_t(offset + k - 1)] + 1;
            int y = x - k;
            // Equal tokens cost no edit, so follow them as far as they go.
            while (x < n && y < m && a[size_t(x)] == b[size_t(y)]) {
                ++x;
                ++y;
            }
            v[size_t(offset + k)] = x;
            if (x >= n && y >= m) {
                found = d;
                break;
            }
        }
    }
    if (found < 0)
        return false;
    std::vector<char> reversed;
    int x = n;
    int y = m;
    // Walks back from the end, one edit per round. Round d wrote only diagonals of its own parity,
    // so the copy taken before it still holds the neighbours it compared, and the same test as in
    // the search finds the same step.
    for (int d = found; d > 0; --d) {
        const std::vector<int> &previous = trace[size_t(d)];
        const int k = x - y;
        int previousK;
        if (k == -d ||
            (k != d && previous[size_t(offset + k - 1)] < previous[size_t(offset + k + 1)]))
            previousK = k + 1;
        else
            previousK = k - 1;
        const int previousX = previous[size_t(offset + previousK)];
        const int previousY = previousX - previousK;
        while (x > previousX && y > previousY) {
            reversed.push_back(0);
            --x;
            --y;
        }
        // The kept tokens are now undone and only the edit itself remains: an x equal to the
        // previous one means an insertion, otherwise a deletion.
        reversed.push_back(x == previousX ? 2 : 1);
        x = previousX;
        y = previousY;
    }
    while (x > 0 && y > 0) {
        reversed.push_back(0);
        --x;
        --y;
    }
    ops->assign(reversed.rbegin(), reversed.rend());
    return true;
}

} // namespace

QVector<DiffPiece> wordDiff(const QString &before, const QString &after)
{
    const QStringList a = tokens(before);
    const QStringList b = tokens(after);
    int start = 0;
    while (start < a.size() && start < b.size() && a.at(start) == b.at(start))
        ++start;
    int endA = a.size();
    int endB = b.size();
    // Stopping at start keeps the common end from overlapping the common start: for "a a" turned
    // into "a", start is 1, endA stays 3 and endB stays 1, so " a" is deleted.
    while (endA > start && endB > start && a.at(endA - 1) == b.at(endB - 1)) {
        --endA;
        --endB;
    }

    QVector<DiffPiece> pieces;
    for (int i = 0; i < start; ++i)
        append(pieces, DiffPiece::Same, a.at(i));

    // Equal tokens get equal numbers across both texts, a new one taking the current size of the
    // table, so that the search compares ints rather than strings.
    QHash<QString, int> ids;
    std::vector<int> ia;
    std::vector<int> ib;
    for (int i = start; i < endA; ++i)
        ia.push_back(ids.insert(a.at(i), ids.value(a.at(i), ids.size())).value());
    for (int i = start; i < endB; ++i)
        ib.push_back(ids.insert(b.at(i), ids.value(b.at(i), ids.size())).value());

    std::vector<char> ops;
    if (shortestScript(ia, ib, &ops)) {
        // Within a run of changes, the deletions come before the insertions.
        int x = start;
        int y = start;
        QString deleted;
        QString inserted;
        // Runs at each kept token and once after the last operation, without which a change at the
        // end of the middle part would be lost.
        auto flush = [&] {
            append(pieces, DiffPiece::Deleted, deleted);
            append(pieces, DiffPiece::Inserted, inserted);
            deleted.clear();
            inserted.clear();
        };
        for (char op : ops) {
            if (op == 0) {
                flush();
                append(pieces, DiffPiece::Same, a.at(x));
                ++x;
                ++y;
            } else if (op == 1) {
                deleted += a.at(x++);
            } else {
                inserted += b.at(y++);
            }
        }
        flush();
    } else {
        // Too many edits: the whole middle part becomes one deletion and one insertion, while the
        // common start and end stay kept.
        append(pieces, DiffPiece::Deleted, a.mid(start, endA - start).join(QString()));
        append(pieces, DiffPiece::Inserted, b.mid(start, endB - start).join(QString()));
    }
    for (int i = endA; i < a.size(); ++i)
        append(pieces, DiffPiece::Same, a.at(i));

    // A lone space kept between two changes reads better as part of both.
    QVector<DiffPiece> merged;
    for (int i = 0; i < pieces.size(); ++i) {
        const DiffPiece &piece = pieces.at(i);
        // A line break is excluded, so changes on separate lines stay separate.
        const bool between = piece.kind == DiffPiece::Same && i > 0 && i + 1 < pieces.size() &&
                             piece.text.trimmed().isEmpty() &&
                             !piece.text.contains(QLatin1Char('\n'));
        // "petit chat" turned into "grand chien" first gives two word changes around a kept space;
        // here they become "petit chat" deleted and "grand chien" inserted. The space goes to both
        // sides even when one has no other text, otherwise before or after could no longer be
        // rebuilt from the pieces.
        if (between) {
            // The changes before it and after it: fold the space into both sides.
            QString deletedBefore;
            QString insertedBefore;
            // Taking back what is already merged lets a run of several changed words grow into one
            // change, space after space; prepend restores the order, as the pieces come off last
            // first.
            while (!merged.isEmpty() && merged.last().kind != DiffPiece::Same) {
                (merged.last().kind == DiffPiece::Deleted ? deletedBefore : insertedBefore)
                    .prepend(merged.last().text);
                merged.removeLast();
            }
            QString deletedAfter;
            QString insertedAfter;
            int j = i + 1;
            while (j < pieces.size() && pieces.at(j).kind != DiffPiece::Same) {
                (pieces.at(j).kind == DiffPiece::Deleted ? deletedAfter : insertedAfter) +=
                    pieces.at(j).text;
                ++j;
            }
            append(merged, DiffPiece::Deleted, deletedBefore + piece.text + deletedAfter);
            append(merged, DiffPiece::Inserted, insertedBefore + piece.text + insertedAfter);
            // The loop's own increment then lands on j, the first piece not yet consumed.
            i = j - 1;
            continue;
        }
        if (piece.kind == DiffPiece::Same || merged.isEmpty() ||
            merged.last().kind == DiffPiece::Same) {
            append(merged, piece.kind, piece.text);
            continue;
        }
        // Keep deletions before insertions within one run of changes.
        if (piece.kind == DiffPiece::Deleted && merged.last().kind == DiffPiece::Inserted) {
            DiffPiece inserted = merged.takeLast();
            append(merged, DiffPiece::Deleted, piece.text);
            append(merged, DiffPiece::Inserted, inserted.text);
        } else {
            append(merged, piece.kind, piece.text);
        }
    }
    return merged;
}

namespace {

// An unchanged stretch cut to its first and last lines next to the changes around it.
QString withContext(const QString &text, bool changeBefore, bool changeAfter, int lines)
{
    const QStringList parts = text.split(QLatin1Char('\n'));
    // A stretch's first part ends the line of the change before it, its last part starts the
    // line of the change after it: they count on top of the context lines.
    const int head = changeBefore ? lines + 1 : 0;
    const int tail = changeAfter ? lines + 1 : 0;
    // The marker takes a line itself, so hiding a single line would gain nothing. With lines = 1
    // and changes on both sides, head and tail are 2: five parts are returned whole, six lose
    // their middle two. With no change on either side, a text of several lines shrinks to the
    // marker alone.
    if (parts.size() <= head + tail + 1)
        return text;
    const QString gap = QStringLiteral("[\u2026]");
    QStringList kept = parts.mid(0, head);
    kept << gap;
    kept += parts.mid(parts.size() - tail);
    return kept.join(QLatin1Char('\n'));
}

} // namespace

QString diffToHtml(const QVector<DiffPiece> &pieces, int contextLines)
{
    QString html;
    for (int i = 0; i < pieces.size(); ++i) {
        const DiffPiece &piece = pieces.at(i);
        QString text = piece.text;
        // Neighbouring pieces differ in kind, so a piece before or after a kept one is necessarily
        // a change. The cut has to come first, since it splits on line breaks that are replaced
        // below.
        if (contextLines >= 0 && piece.kind == DiffPiece::Same)
            text = withContext(text, i > 0, i + 1 < pieces.size(), contextLines);
        // Escape before inserting the break tags, which would otherwise be shown as text.
        text = text.toHtmlEscaped();
        text.replace(QLatin1Char('\n'), QLatin1String("<br/>"));
        switch (piece.kind) {
        case DiffPiece::Same:
            html += text;
            break;
        case DiffPiece::Deleted:
            html += QStringLiteral("<span style=\"background-color:#f8d0d0;color:#8a1010;"
                                   "text-decoration:line-through\">") +
                    text + QStringLiteral("</span>");
            break;
        case DiffPiece::Inserted:
            html += QStringLiteral("<span style=\"background-color:#cdeccd;color:#0b5a0b;"
                                   "text-decoration:underline\">") +
                    text + QStringLiteral("</span>");
            break;
        }
    }
    return QStringLiteral("<div style=\"white-space:pre-wrap\">") + html + QStringLiteral("</div>");
}

// Counts runs of word characters, so signs and spaces add nothing: "l'été" is two words. One word
// replaced by another adds one to each total.
void countChangedWords(const QVector<DiffPiece> &pieces, int *deleted, int *inserted)
{
    *deleted = 0;
    *inserted = 0;
    for (const DiffPiece &piece : pieces) {
        if (piece.kind == DiffPiece::Same)
            continue;
        int words = 0;
        bool inWord = false;
        for (QChar c : piece.text) {
            const bool word = isWordChar(c);
            if (word && !inWord)
                ++words;
            inWord = word;
        }
        (piece.kind == DiffPiece::Deleted ? *deleted : *inserted) += words;
    }
}
