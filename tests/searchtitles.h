#pragma once

#include "search/searchindex.h"

#include <QStringList>
#include <QVector>

// The titles of search results, in their order.
inline QStringList titles(const QVector<SearchHit> &hits)
{
    QStringList list;
    for (const SearchHit &hit : hits)
        list.append(hit.title);
    return list;
}
