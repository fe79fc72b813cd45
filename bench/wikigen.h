#pragma once

#include <QString>
#include <QStringList>

// Deterministic generator of large wikis for the benchmarks: the same options always give
// the same folder.
struct WikiGenOptions
{
    int pages = 1000;          // ordinary pages
    int categories = 20;       // category pages, on top of the ordinary pages
    int linksPerCategory = 50; // links in each category page
    int pageBytes = 3000;      // about this many characters of text in each ordinary page
    quint32 seed = 20261215;
};

// The title of ordinary page i.
QString generatedTitle(int i);

// Realistic page text (prose, inline tags, links, a heading, sometimes a rule or a side box)
// of about the given size, linking to pages among the first pageCount ones.
QString generatedPageText(quint32 seed, int size, int pageCount);

// Writes the wiki into dir (created when missing). Returns false if a file could not be written.
bool generateWiki(const QString &dir, const WikiGenOptions &options);
