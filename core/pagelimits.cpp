/*
 * Measures page text against the bounds of the header to decide how it may be shown or edited, and
 * cuts long lines for the plain preview. Length is tested before lines, so a text that is too long
 * is not scanned.
 */
#include "core/pagelimits.h"

#include <algorithm>

int longestLineLength(const QString &text)
{
    int longest = 0;
    int line = 0;
    for (const QChar c : text) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            longest = std::max(longest, line);
            line = 0;
        } else {
            ++line;
        }
    }
    // The last line may have no break after it.
    return std::max(longest, line);
}

bool rendersAsHtml(const QString &text)
{
    return text.size() <= maxRenderedLength && longestLineLength(text) <= maxRenderedLineLength;
}

bool rendersInBackground(const QString &text)
{
    return text.size() <= maxBackgroundRenderedLength &&
           longestLineLength(text) <= maxRenderedLineLength;
}

bool showsRenderedTables(int pageLength, int longestTable)
{
    return pageLength <= maxTablesRenderedLength || longestTable <= maxRenderedTableLength;
}

bool fitsEditor(const QString &text)
{
    return qint64(text.size()) <= maxEditedFileSize &&
           longestLineLength(text) <= maxEditedLineLength;
}

QString previewLines(const QString &text, int length, int lineLength)
{
    const int n = std::min(text.size(), length);
    QString out;
    // Room for the added breaks; lineLength must not be zero.
    out.reserve(n + n / lineLength + 1);
    int line = 0;
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            line = 0;
        } else if (line == lineLength) {
            out.append(QLatin1Char('\n'));
            // The current character opens the new line. With lineLength 4, "abcdefghij" becomes
            // "abcd", "efgh" and "ij".
            line = 1;
        } else {
            ++line;
        }
        out.append(c);
    }
    return out;
}
