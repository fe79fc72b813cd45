#pragma once

#include <QString>

// Counts as French writes them.

// Groups of three digits parted by a no-break space: "1 204".
QString frenchCount(qint64 count);

enum class Gender
{
    Feminine,
    Masculine
};

// A count and what it counts, French style: "aucune page reçue" (or "aucun lien" for a
// masculine word), "1 page reçue", "1 204 pages reçues". Zero and one take the singular.
QString frenchCounted(qint64 count, const QString &singular, const QString &plural,
                      Gender gender = Gender::Feminine);
