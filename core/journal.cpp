/*
 * Converts between days and page titles, and edits the text of the page that lists the days. Both
 * editing functions split the text at line feeds and work on whole lines, then join them again;
 * they return the new text and leave saving it to the caller. A line counts as a day only when
 * journalDay() accepts the title between its brackets.
 */
#include "core/journal.h"

#include "core/markup.h"
#include "core/titles.h"

#include <QStringList>

namespace {

const QString prefix = QStringLiteral("Journal ");

// The line that lists a day, and the day a line lists (invalid for any other line).
QString dayLine(const QString &dayTitle)
{
    return QStringLiteral("[[") + dayTitle + QStringLiteral("]]");
}

QDate dayOfLine(const QString &line)
{
    // Trimming also drops the carriage return that splitting at line feeds leaves on a line ended
    // by CR LF.
    const QString trimmed = line.trimmed();
    if (!trimmed.startsWith(QLatin1String("[[")) || !trimmed.endsWith(QLatin1String("]]")))
        return QDate();
    return journalDay(trimmed.mid(2, trimmed.size() - 4));
}

} // namespace

QString journalTitle(const QDate &day)
{
    return prefix + day.toString(Qt::ISODate);
}

QDate journalDay(const QString &title)
{
    // Exactly « Journal AAAA-MM-JJ »: the title that journalTitle() gives for that day.
    if (title.size() != prefix.size() + 10 || !title.startsWith(prefix))
        return QDate();
    const QString date = title.mid(prefix.size());
    // Of the ten characters, the fifth and the eighth must be dashes and the others ASCII digits.
    // A date such as 2026-02-30 passes this check but comes out invalid from fromString.
    for (int i = 0; i < date.size(); ++i) {
        const bool dash = i == 4 || i == 7;
        if (dash ? date.at(i) != QLatin1Char('-')
                 : (date.at(i) < QLatin1Char('0') || date.at(i) > QLatin1Char('9')))
            return QDate();
    }
    return QDate::fromString(date, Qt::ISODate);
}

QDate journalDayFrom(const QString &title, int days, const QDate &today)
{
    // From « Journal 2026-12-31 », 1 day leads to 2027-01-01.
    const QDate day = journalDay(title);
    return (day.isValid() ? day : today).addDays(days);
}

QString journalCategoryName()
{
    return QStringLiteral("Journal");
}

QString journalCategoryTitle()
{
    return categoryFileName(journalCategoryName());
}

QString journalTemplateTitle()
{
    return QStringLiteral("Modèle Journal");
}

QString listedInJournal(const QString &text, const QString &dayTitle)
{
    const QDate day = journalDay(dayTitle);
    if (countLinksTo(text, dayTitle) > 0)
        return text;
    if (text.isEmpty()) {
        return QStringLiteral("<h1>Journal</h1>\nUne page par jour, la plus récente en premier : "
                              "« Journal du jour » ouvre celle d'aujourd'hui.\n") +
               dayLine(dayTitle) + QLatin1Char('\n');
    }
    // Before the first listed day that is older, else after the last listed day, else at the
    // end. The page's own line breaks are kept: only line feeds split it.
    QStringList lines = text.split(QLatin1Char('\n'));
    int lastDay = -1;
    for (int i = 0; i < lines.size(); ++i) {
        const QDate listed = dayOfLine(lines.at(i));
        if (!listed.isValid())
            continue;
        // With the 18th, 15th and 10th listed, the 16th passes over the 18th and goes in before
        // the 15th.
        if (day.isValid() && listed < day) {
            QString line = dayLine(dayTitle);
            // The new line takes the line ending of its neighbour, so a page with CR LF endings
            // keeps them.
            if (lines.at(i).endsWith(QLatin1Char('\r')))
                line += QLatin1Char('\r');
            lines.insert(i, line);
            return lines.join(QLatin1Char('\n'));
        }
        lastDay = i;
    }
    // No listed day is older, or dayTitle is no journal title: the line follows the last day,
    // ahead of any text below the list.
    if (lastDay >= 0) {
        QString line = dayLine(dayTitle);
        if (lines.at(lastDay).endsWith(QLatin1Char('\r')))
            line += QLatin1Char('\r');
        lines.insert(lastDay + 1, line);
        return lines.join(QLatin1Char('\n'));
    }
    // No day is listed yet; the line feed keeps the link off the page's last line.
    QString result = text;
    if (!result.endsWith(QLatin1Char('\n')))
        result += QLatin1Char('\n');
    return result + dayLine(dayTitle) + QLatin1Char('\n');
}

QString unlistedFromJournal(const QString &text, const QString &dayTitle)
{
    const QString line = dayLine(dayTitle);
    QStringList lines = text.split(QLatin1Char('\n'));
    bool removed = false;
    // Going backwards, a removal does not shift the lines still to be visited. Duplicates of the
    // day's line go too, while a link inside a sentence stays.
    for (int i = lines.size() - 1; i >= 0; --i) {
        if (lines.at(i).trimmed() == line) {
            lines.removeAt(i);
            removed = true;
        }
    }
    return removed ? lines.join(QLatin1Char('\n')) : text;
}
