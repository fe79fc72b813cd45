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

// Where the text below a side box marker goes.
enum class SideBoxBody
{
    // In a table of its own beside the box's floating table (the rendering of pages).
    InTable,
    // Below the box, whose table is on the right and does not float, outside any table: a view
    // lays out a table whole, so a long body in one would hold it long. (Qt's view does not
    // find the links of a line level with the bottom of a floating table.)
    BoxAbove,
};

// Renders page text written in the wiki markup to an HTML fragment.
// linkSuffix is appended as written to every link target. The two-argument form is the
// editor's rendering (HrefMode::ViewLink).
QString wikiToHtml(const QString &text, const QString &linkSuffix);
QString wikiToHtml(const QString &text, const QString &linkSuffix, HrefMode hrefMode);
QString wikiToHtml(const QString &text, const QString &linkSuffix, HrefMode hrefMode,
                   SideBoxBody body);
// The editor's rendering of a long page: as wikiToHtml(text, QString()), but with its side box
// above its body (SideBoxBody::BoxAbove).
QString wikiToLongPageHtml(const QString &text);

// The page title that a link of the editor's rendering names, from the URL that the view
// reports for it. Any other URL gives its text, as QUrl::toString() writes it.
QString linkTitle(const QUrl &url);
