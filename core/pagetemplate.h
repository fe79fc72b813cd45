#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

struct WikiModel;

// Page templates: the pages listed by the category « Modèles ». A new page can start from one,
// its fields filled in. A field is a word between double braces, which no markup of the pages
// uses, so that a template reads as an ordinary page, its fields shown as they are written:
//   {{titre}}  the new page's title
//   {{date}}   the day, AAAA-MM-JJ
//   {{jour}}   the day in words, « vendredi 18 décembre 2026 »
//   {{heure}}  the time, HH:MM
// Any other word between double braces is left as it is.

// What fills the fields: the page's title, its day and the time.
struct TemplateFields
{
    QString title;
    QDate day;
    QTime time;
};

// The category of the templates: its name and the title of its page.
QString templateCategoryName();
QString templateCategoryTitle();

// The templates of the wiki: the pages that the category « Modèles » lists and that exist,
// sorted as titles are, the category page itself left out.
QStringList templateTitles(const WikiModel &model);

// The template's text with its fields filled.
QString fillTemplate(const QString &text, const TemplateFields &fields);
