#pragma once

#include "core/wikitohtml.h"

#include <QString>

// The markup rules applied one after the other with QRegExp and QString::replace, exactly
// as they are written, with no concern for speed: the yardstick for wikiToHtml.
QString referenceWikiToHtml(const QString &text, const QString &linkSuffix, HrefMode hrefMode);
