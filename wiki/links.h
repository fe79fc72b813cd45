#pragma once

#include <QString>
#include <QStringList>

// The targets of the [[...]] links of a text: de-duplicated (exact comparison, first
// occurrence kept), then sorted ignoring case.
QStringList extractLinks(const QString &text);

// "category_" + name: the title of the page that lists the category's pages.
QString categoryFileName(const QString &name);

// The category name of a category page title (the title without its first 9 characters).
QString categoryNameOf(const QString &title);

// True when the title is a category page's ("category_" prefix, case-sensitive).
bool isCategoryTitle(const QString &title);

// The order of title lists: ignoring case as QString::compare with Qt::CaseInsensitive does,
// and code unit by code unit between titles that differ only in case, so that it is total.
bool titleLessThan(const QString &a, const QString &b);

// Sorts titles by titleLessThan.
void sortTitles(QStringList &titles);
