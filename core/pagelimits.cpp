#include "core/pagelimits.h"

#include <algorithm>

int longestLineLength(const QString &text)
{
    int longest = 0;
    int start = 0;
    const int n = text.size();
    while (start <= n) {
        int end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = n;
        longest = std::max(longest, end - start);
        start = end + 1;
    }
    return longest;
}

bool rendersAsHtml(const QString &text)
{
    return text.size() <= maxRenderedLength && longestLineLength(text) <= maxRenderedLineLength;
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
    out.reserve(n + n / lineLength + 1);
    int line = 0;
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\n')) {
            line = 0;
        } else if (line == lineLength) {
            out.append(QLatin1Char('\n'));
            line = 1;
        } else {
            ++line;
        }
        out.append(c);
    }
    return out;
}
