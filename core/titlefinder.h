#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// Finds the titles of a wiki from a part typed by the user, ignoring accents and case: the
// titles equal to it first, then those that begin with it, then those where one of its words
// begins with it, then those that hold it anywhere; shorter titles first within each group,
// then in the order of title lists. The titles are folded once, so that each search over
// 100,000 of them is one pass.
class TitleFinder
{
public:
    TitleFinder() = default;
    explicit TitleFinder(const QStringList &titles);

    // At most limit titles matching typed, best first; none for a blank text.
    QStringList find(const QString &typed, int limit) const;

    // The text as the finder compares it: accents removed, case folded.
    static QString fold(const QString &text);

private:
    QStringList titles;
    QVector<QString> folded;
};
