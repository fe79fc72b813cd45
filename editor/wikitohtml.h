#pragma once

#include <QString>

// How link targets are written into href attributes.
enum class HrefMode
{
    // The target exactly as written (the editor's rendering).
    Verbatim,
    // "%", "#", "?" and '"' percent-encoded, so that a browser reaches the file
    // named after the target (the HTML export).
    FileLink,
};

// Renders page text written in the wiki markup to an HTML fragment.
// linkSuffix is appended to every link target.
QString wikiToHtml(const QString &text, const QString &linkSuffix);
QString wikiToHtml(const QString &text, const QString &linkSuffix, HrefMode hrefMode);
