#pragma once

#include "escapedtext.h"

// Turns the bytes that libFuzzer gives into page text, shared by the fuzz targets.
//
// The first byte is the header:
//   bits 0-1  how the other bytes become text: 0 UTF-8; 1 UTF-16 code units, two bytes each,
//             little-endian (lone surrogates, NUL...); 2 and 3 one markup piece per byte
//             (see markupPieces);
//   bits 2-4  free for each target (link suffix, href mode...);
//   bits 5-7  repetition: 0 to 5 the text once; 6 and 7 a long page made from a short input
//             (a quarter of the headers): the bytes after the header are cut at the bytes
//             0xFF into head, body and tail (body alone without 0xFF, body and tail with one),
//             each decoded as above, and the page is the head once, the body repeated until
//             the page holds at least 8192 (6) or 32768 (7) characters, and the tail once,
//             such as "[[" many times and one "]x" at the end.
// Corpus files are written with this header in front of the text (0x00 for plain UTF-8).

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fuzztext {

// The markup's pieces, near misses of them and ordinary text.
inline const QStringList &markupPieces()
{
    static const QStringList pieces = [] {
        QStringList list = {
            QStringLiteral("\n"),       QStringLiteral("\n"),
            QStringLiteral("----"),     QStringLiteral("##body##"),
            QStringLiteral("[["),       QStringLiteral("]]"),
            QStringLiteral("(("),       QStringLiteral("))"),
            QStringLiteral("["),        QStringLiteral("]"),
            QStringLiteral("("),        QStringLiteral(")"),
            QStringLiteral("<h1>"),     QStringLiteral("</h1>"),
            QStringLiteral("<h2>"),     QStringLiteral("</h2>"),
            QStringLiteral("<h6>"),     QStringLiteral("</h6>"),
            QStringLiteral("<h7>"),     QStringLiteral("</h0>"),
            QStringLiteral("<h"),       QStringLiteral("</h"),
            QStringLiteral(">"),        QStringLiteral("<"),
            QStringLiteral("a"),        QStringLiteral("b"),
            QStringLiteral("Page"),     QStringLiteral("é"),
            QStringLiteral(" "),        QStringLiteral("%"),
            QStringLiteral("#"),        QStringLiteral("?"),
            QStringLiteral("\""),       QStringLiteral("\r"),
            QStringLiteral("\r\n"),     QStringLiteral("-"),
            QStringLiteral("---"),      QStringLiteral("##BODY##"),
            QStringLiteral("\\1"),      QStringLiteral("<hr/>"),
            QStringLiteral("<br/>"),    QStringLiteral("&amp;"),
            QStringLiteral("\n----\n"), QStringLiteral("\n##body##\n"),
            QStringLiteral("<b>"),      QStringLiteral("category_"),
        };
        list << QString(QChar(0)) << QString(QChar(0xD800)) << QString(QChar(0xDC00))
             << QString::fromUtf16(u"\U0001F600");
        return list;
    }();
    return pieces;
}

struct Input
{
    QString text;
    unsigned options = 0; // bits 2-4 of the header, shifted down
};

inline QString decodeText(unsigned encoding, const char *bytes, int length)
{
    QString text;
    switch (encoding) {
    case 0:
        return QString::fromUtf8(bytes, length);
    case 1:
        text.resize(length / 2);
        for (int i = 0; i < length / 2; ++i)
            text[i] = QChar(ushort(uint8_t(bytes[2 * i]) | uint8_t(bytes[2 * i + 1]) << 8));
        return text;
    default: {
        const QStringList &pieces = markupPieces();
        for (int i = 0; i < length; ++i)
            text += pieces.at(uint8_t(bytes[i]) % pieces.size());
        return text;
    }
    }
}

inline Input decode(const uint8_t *data, size_t size)
{
    Input input;
    if (size == 0)
        return input;
    const unsigned header = data[0];
    const unsigned encoding = header & 3u;
    input.options = (header >> 2) & 7u;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), int(size - 1));
    const unsigned repeat = header >> 5;
    if (repeat < 6) {
        input.text = decodeText(encoding, bytes.constData(), bytes.size());
        return input;
    }

    const int first = bytes.indexOf(char(0xFF));
    const int second = first < 0 ? -1 : bytes.indexOf(char(0xFF), first + 1);
    QByteArray head, body = bytes, tail;
    if (second >= 0) {
        head = bytes.left(first);
        body = bytes.mid(first + 1, second - first - 1);
        tail = bytes.mid(second + 1);
    } else if (first >= 0) {
        body = bytes.left(first);
        tail = bytes.mid(first + 1);
    }
    const QString bodyText = decodeText(encoding, body.constData(), body.size());
    input.text = decodeText(encoding, head.constData(), head.size());
    if (!bodyText.isEmpty()) {
        const int wanted = repeat == 6 ? 8192 : 32768;
        input.text += bodyText.repeated((wanted + bodyText.size() - 1) / bodyText.size());
    }
    input.text += decodeText(encoding, tail.constData(), tail.size());
    return input;
}

// The text escaped as a C string literal would hold it, for the reports of a finding.
inline QByteArray printable(const QString &text, int limit = 4000)
{
    return escapedText(text, limit).toUtf8();
}

// Reports a failed check and aborts, so that libFuzzer saves the input.
[[noreturn]] inline void fail(const char *what, const QByteArray &details)
{
    std::fprintf(stderr, "\n*** %s\n%s\n", what, details.constData());
    std::fflush(stderr);
    std::abort();
}

} // namespace fuzztext
