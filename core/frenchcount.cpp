/*
 * Formats counts, and counts with their noun, for French text.
 */
#include "core/frenchcount.h"

QString frenchCount(qint64 count)
{
    const QString digits = QString::number(count < 0 ? -count : count);
    QString out;
    for (int i = 0; i < digits.size(); ++i) {
        // True when the digits left, this one included, form whole groups of three: in 1204, only
        // before the 2.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += QChar(0x00A0);
        out += digits.at(i);
    }
    return count < 0 ? QLatin1Char('-') + out : out;
}

QString frenchCounted(qint64 count, const QString &singular, const QString &plural, Gender gender)
{
    if (count == 0)
        return (gender == Gender::Feminine ? QStringLiteral("aucune ") : QStringLiteral("aucun ")) +
               singular;
    return frenchCount(count) + QLatin1Char(' ') + (count > 1 ? plural : singular);
}
