#pragma once

#include <QString>

QT_BEGIN_NAMESPACE
class QUrl;
QT_END_NAMESPACE

// How link targets are written into href attributes.
enum class HrefMode
{
    // The target exactly as written.
    Verbatim,
    // The target in UTF-8, percent-encoded but for ASCII letters, digits and "-._~!$'()*+,;=@":
    // the view hands it back whole as the path of a relative URL, which linkTitle() reads
    // (the editor's rendering).
    ViewLink,
    // The ASCII characters that a browser would read otherwise percent-encoded: controls,
    // blank, '"', "#", "%", "&", ":", "<", ">", "?", "[", "\", "]", "^", "`", "{", "|", "}"
    // and DEL, so that a browser reaches the file named after the target (the HTML export).
    FileLink,
};

// Renders page text written in the wiki markup to an HTML fragment.
// linkSuffix is appended as written to every link target. The two-argument form is the
// editor's rendering (HrefMode::ViewLink).
QString wikiToHtml(const QString &text, const QString &linkSuffix);
QString wikiToHtml(const QString &text, const QString &linkSuffix, HrefMode hrefMode);

// The page title that a link of the editor's rendering names, from the URL that the view
// reports for it. Any other URL gives its text, as QUrl::toString() writes it.
QString linkTitle(const QUrl &url);
