#pragma once

#include <QString>

// The text with line feeds, quotes, backslashes, control characters and surrogates escaped,
// as a C string literal would hold it; cut after limit characters when limit is not negative.
inline QString escapedText(const QString &text, int limit = -1)
{
    const int shown = limit < 0 ? text.size() : qMin(limit, text.size());
    QString out;
    for (int i = 0; i < shown; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else if (c == QLatin1Char('\r'))
            out += QLatin1String("\\r");
        else if (c == QLatin1Char('"'))
            out += QLatin1String("\\\"");
        else if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c.unicode() < 0x20 || c.isSurrogate())
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    if (shown < text.size())
        out += QStringLiteral("... (%1 characters)").arg(text.size());
    return out;
}
