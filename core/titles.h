#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Page titles: a title is the name of a file directly inside the wiki folder. Titles compare
// exactly and case-sensitively; lists of titles sort ignoring case.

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

// False for titles that cannot name a page file directly inside the wiki folder: empty, ".",
// "..", beginning with "." (hidden, so never listed), or holding a path separator or a NUL.
bool namesPageFile(const QString &title);

// The French reason why a title names no page file, empty when it names one.
QString noPageFileReason(const QString &title);

// The most bytes a file name may have on the usual file systems (NAME_MAX).
constexpr int maxFileNameBytes = 255;

// The French reason why a new page cannot take this title, empty when it can: what
// noPageFileReason says (a slash named as such), a file name longer than maxFileNameBytes in
// the locale's encoding, or characters that encoding cannot write.
QString newPageTitleRefusal(const QString &title);

// The title of a file name of the folder, as the system gives it. False when the name does not
// survive the round trip through the locale's encoding: such a file is not a page, since it
// would be shown garbled and saving under that title would create another file.
bool pageTitleOfName(const QByteArray &name, QString *title);
// The same for many names: whether the locale's encoding is UTF-8 (localeIsUtf8) is asked once.
bool pageTitleOfName(const char *name, int length, bool utf8Locale, QString *title);
bool localeIsUtf8();
