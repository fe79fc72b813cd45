#pragma once

#include <QDate>
#include <QString>

// The daily journal: one page a day, titled « Journal » and the day's date in the ISO form
// (« Journal 2026-12-18 »). The date with the year first sorts as the days follow each other in
// every list of titles, reads the same in every language, and the word in front keeps the days
// together, apart from pages that merely begin with a number, and found by typing « Journal ».
// The days are listed by the category page « category_Journal », newest first.

// The title of the day's page.
QString journalTitle(const QDate &day);

// The day of a journal page's title, an invalid date for any other title.
QDate journalDay(const QString &title);

// The day `days` days after the day of the journal page `title` (before it when negative), or
// after `today` when `title` is no journal page.
QDate journalDayFrom(const QString &title, int days, const QDate &today);

// The category that lists the days: its name and the title of its page.
QString journalCategoryName();
QString journalCategoryTitle();

// The page whose text starts every new day, when it exists.
QString journalTemplateTitle();

// The text of the category page `text` (empty for a new one) with the day's page listed: a line
// [[Journal AAAA-MM-JJ]] among the other days' lines, newest first. The text is returned as it
// was when it links to that page already.
QString listedInJournal(const QString &text, const QString &dayTitle);

// The text of the category page without the line that lists the day's page (a line that holds
// nothing but its link); the rest stays as it is.
QString unlistedFromJournal(const QString &text, const QString &dayTitle);
