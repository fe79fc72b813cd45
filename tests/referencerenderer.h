#pragma once

#include "core/wikitohtml.h"

#include <QString>

// The markup rules applied one after the other with QRegExp and QString::replace, exactly
// as they are written, with no concern for speed: the yardstick for wikiToHtml.
QString referenceWikiToHtml(const QString &text, const QString &linkSuffix, HrefMode hrefMode);

// The HTML around a side box and the body beside it, as the markup rules write it.
inline const QString boxOpening = QStringLiteral(
    "<table style=\"float:right;page-break-before:always;border-style:solid;border-color:black;\" "
    "border=\"1\" cellspacing=\"0\" width=\"25%\"><tr><td>");
inline const QString bodySeparator =
    QStringLiteral("</td></tr></table><table width=\"70%\"><tr><td>");
inline const QString boxClosing = QStringLiteral("</td></tr></table>");

inline QString sideBox(const QString &box, const QString &body)
{
    return boxOpening + box + bodySeparator + body + boxClosing;
}
