/*
 * Lists the pages that can serve as templates and fills the fields of a template's text. The list
 * comes from the model in memory, filtered and then sorted. The filling works on the text alone
 * and takes its values from the caller, so it reads neither the clock nor a file.
 */
#include "core/pagetemplate.h"

#include "core/titles.h"
#include "core/wikimodel.h"

#include <QLocale>

QString templateCategoryName()
{
    return QStringLiteral("Modèles");
}

QString templateCategoryTitle()
{
    return categoryFileName(templateCategoryName());
}

QStringList templateTitles(const WikiModel &model)
{
    const QStringList listed = model.categories.value(templateCategoryName());
    QStringList titles;
    for (const QString &title : listed) {
        // A title listed twice is kept once, and one that the model has no page file for is
        // dropped.
        if (title != templateCategoryTitle() && !titles.contains(title) &&
            model.pageFiles.contains(title))
            titles << title;
    }
    sortTitles(titles);
    return titles;
}

QString fillTemplate(const QString &text, const TemplateFields &fields)
{
    const QLocale french(QLocale::French, QLocale::France);
    // The day in words is French whatever the system's locale.
    const struct
    {
        QLatin1String name;
        QString value;
    } known[] = {
        {QLatin1String("titre"), fields.title},
        {QLatin1String("date"), fields.day.toString(Qt::ISODate)},
        {QLatin1String("jour"), french.toString(fields.day, QStringLiteral("dddd d MMMM yyyy"))},
        {QLatin1String("heure"), fields.time.toString(QStringLiteral("HH:mm"))},
    };
    // One pass from left to right: what a field puts in (a title holding « {{date}} ») is not
    // read again.
    QString result;
    result.reserve(text.size());
    int from = 0;
    for (;;) {
        const int open = text.indexOf(QLatin1String("{{"), from);
        if (open < 0)
            break;
        const int close = text.indexOf(QLatin1String("}}"), open + 2);
        if (close < 0)
            break;
        const QStringRef name = text.midRef(open + 2, close - open - 2);
        bool filled = false;
        for (const auto &field : known) {
            if (name == field.name) {
                result += text.midRef(from, open - from);
                result += field.value;
                from = close + 2;
                filled = true;
                break;
            }
        }
        if (!filled) {
            // Not a field: the braces stay, and the search goes on after the first of them.
            result += text.midRef(from, open + 1 - from);
            // Moving by one brace lets « {{{date}}} » fill: from 0 the name read is « {date »,
            // from 1 it is « date », and the day ends up between single braces.
            from = open + 1;
        }
    }
    result += text.midRef(from);
    return result;
}
