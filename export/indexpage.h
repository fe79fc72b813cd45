#pragma once

#include <QString>
#include <QStringList>

// The text of the generated page "index": links to every category page, to every
// uncategorized page and to every page, under three headings.
QString indexPageText(const QStringList &categoryNames, const QStringList &uncategorizedPages,
                      const QStringList &pageFiles);
