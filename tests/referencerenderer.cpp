/*
 * Turns wiki markup into HTML by running one replacement after another over the whole text, each
 * on the output of the one before. Rules that look for a newline come first, since the step that
 * writes line breaks leaves none to find. Links come last: in Verbatim mode plain replacements
 * write them, in the other modes a loop encodes each target first.
 */
#include "referencerenderer.h"

#include <QRegExp>
#include <QUrl>

namespace {

QRegExp pattern(const QString &text)
{
    QRegExp rx(text, Qt::CaseSensitive, QRegExp::RegExp);
    rx.setMinimal(false);
    return rx;
}

QString encodedTarget(QString target, HrefMode mode)
{
    if (mode == HrefMode::ViewLink)
        return QString::fromLatin1(QUrl::toPercentEncoding(target, "!$'()*+,;=@"));
    // "%" first, so that the codes put in are not encoded again.
    target.replace(QLatin1String("%"), QLatin1String("%25"));
    // A blank, 0x20, becomes "%20" and "#" becomes "%23"; characters from 0x80 up stay as they
    // are.
    for (int c = 0; c < 0x80; ++c) {
        if (c < 0x21 || c == 0x7F || QByteArray("\"#&:<>?[\\]^`{|}").contains(char(c)))
            target.replace(QChar(c), QString::asprintf("%%%02X", c));
    }
    return target;
}

// The loop of QString::replace(QRegExp, QString) with the target of every match encoded
// before it goes into the href.
void replaceEncodedLinks(QString &text, QRegExp rx, const QString &suffix, int labelGroup,
                         HrefMode mode)
{
    int index = 0;
    while (index <= text.size()) {
        index = rx.indexIn(text, index, QRegExp::CaretAtZero);
        if (index == -1)
            break;
        const QString link = QLatin1String("<a href=\"") + encodedTarget(rx.cap(1), mode) + suffix +
                             QLatin1String("\">") + rx.cap(labelGroup) + QLatin1String("</a>");
        text.replace(index, rx.matchedLength(), link);
        // The search goes on after the link just written, so its text is not matched again in this
        // pass.
        index += link.size();
    }
}

} // namespace

QString referenceWikiToHtml(const QString &text, const QString &linkSuffix, HrefMode hrefMode)
{
    QString html = text;
    html.replace(QStringLiteral("\n----\n"), QStringLiteral("<hr/>"), Qt::CaseSensitive);

    const int marker = html.indexOf(QStringLiteral("\n##body##\n"), 0, Qt::CaseSensitive);
    if (marker >= 0) {
        // The marker is 10 characters long, newlines included. It is replaced before the opening
        // goes in at 0, which would shift the index found.
        html.replace(marker, 10, bodySeparator);
        html.append(boxClosing);
        html.insert(0, boxOpening);
    }

    html.replace(pattern(QStringLiteral("</h([1-6])>\n")), QStringLiteral("</h\\1>"));
    html.replace(pattern(QStringLiteral("\n<h([1-6])>")), QStringLiteral("<h\\1>"));
    html.replace(QStringLiteral("\n"), QStringLiteral("<br/>"), Qt::CaseSensitive);

    // The labelled form goes first: the plain pattern would also match the start of
    // "[[Page]]((label))" and leave "((label))" behind as text.
    const QRegExp labelled = pattern(QStringLiteral("\\[\\[([^\\]]+)\\]\\]\\(\\(([^\\)]+)\\)\\)"));
    const QRegExp plain = pattern(QStringLiteral("\\[\\[([^\\]]+)\\]\\]"));
    if (hrefMode == HrefMode::Verbatim) {
        html.replace(labelled,
                     QStringLiteral("<a href=\"\\1") + linkSuffix + QStringLiteral("\">\\2</a>"));
        html.replace(plain,
                     QStringLiteral("<a href=\"\\1") + linkSuffix + QStringLiteral("\">\\1</a>"));
    } else {
        replaceEncodedLinks(html, labelled, linkSuffix, 2, hrefMode);
        replaceEncodedLinks(html, plain, linkSuffix, 1, hrefMode);
    }
    return html;
}
