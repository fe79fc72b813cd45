#pragma once

#include <QString>
#include <QVector>

// A word-by-word comparison of two texts, for reading what changed between two versions of a
// page written in prose: words (letters and digits, accents included), runs of spaces and each
// other sign are compared whole, so that a changed word shows as one word out and one in.
struct DiffPiece
{
    enum Kind
    {
        Same,
        Deleted,
        Inserted
    };
    Kind kind = Same;
    QString text;

    bool operator==(const DiffPiece &other) const
    {
        return kind == other.kind && text == other.text;
    }
};

// The pieces that turn before into after: the Same and Deleted pieces, in order, make before;
// the Same and Inserted ones make after. Neighbouring pieces never have the same kind.
QVector<DiffPiece> wordDiff(const QString &before, const QString &after);

// The pieces as HTML for a rich-text view: deletions struck out on red, insertions on green,
// line breaks kept, everything else escaped. With contextLines >= 0, a stretch of unchanged
// text keeps only that many lines next to each change, the rest shown as "[…]".
QString diffToHtml(const QVector<DiffPiece> &pieces, int contextLines = -1);

// How many words the pieces delete and insert.
void countChangedWords(const QVector<DiffPiece> &pieces, int *deleted, int *inserted);
