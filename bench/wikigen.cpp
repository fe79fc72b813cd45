/*
 * Builds a pseudo-random wiki on disk whose content depends only on the options. A title is
 * computed from its page index alone, so links can name pages that are not written yet, without a
 * table of titles. generateWiki writes the ordinary pages first, each with a seed of its own, then
 * the category pages from a separate sequence. The order of the random draws is part of the
 * result: adding or moving one changes the text that follows it.
 */
#include "wikigen.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

static const char *const words[] = {
    "le",       "jardin", "semis",   "pluie",   "matin",  "tomate", "récolte", "graine",
    "arrosage", "soleil", "terre",   "compost", "outil",  "fleur",  "été",     "hiver",
    "une",      "des",    "avec",    "pour",    "dans",   "sous",   "carnet",  "note",
    "idée",     "projet", "réunion", "liste",   "bêche",  "râteau", "potager", "haricot",
    "courge",   "fraise", "cerise",  "pommier", "taille", "greffe", "ombre",   "vent",
};
static const int wordCount = int(sizeof(words) / sizeof(words[0]));

QString generatedTitle(int i)
{
    // The product wraps modulo 2^32; as the multiplier is odd, two different indexes never share a
    // seed.
    QRandomGenerator rng(quint32(i) * 2654435761u);
    QString title = QString::fromUtf8(words[rng.bounded(wordCount)]);
    title[0] = title[0].toUpper();
    title += QLatin1Char(' ') + QString::fromUtf8(words[rng.bounded(wordCount)]);
    title += QLatin1Char(' ') + QString::number(i);
    return title;
}

QString generatedPageText(quint32 seed, int size, int pageCount)
{
    QRandomGenerator rng(seed);
    QString text;
    // The loop below stops only once size is reached, so the last piece overshoots it a little.
    text.reserve(size + 200);
    const bool sideBox = rng.bounded(4) == 0;
    if (sideBox)
        text += QStringLiteral("<b>Fiche</b>\nSaison : printemps\nExposition : soleil\n##body##\n");
    text += QStringLiteral("<h1>") + QString::fromUtf8(words[rng.bounded(wordCount)]) +
            QStringLiteral("</h1>\n");
    int line = 0;
    while (text.size() < size) {
        // Out of 100 draws, 0 to 5 give a link, 6 to 8 a link with a note, 9 to 11 italics and the
        // rest a plain word. Without pages to link to, 0 to 8 fall through to italics as well.
        const int pick = rng.bounded(100);
        if (pick < 6 && pageCount > 0) {
            text += QStringLiteral("[[") + generatedTitle(rng.bounded(pageCount)) +
                    QStringLiteral("]]");
        } else if (pick < 9 && pageCount > 0) {
            text += QStringLiteral("[[") + generatedTitle(rng.bounded(pageCount)) +
                    QStringLiteral("]]((voir aussi))");
        } else if (pick < 12) {
            text += QStringLiteral("<i>") + QString::fromUtf8(words[rng.bounded(wordCount)]) +
                    QStringLiteral("</i>");
        } else {
            text += QString::fromUtf8(words[rng.bounded(wordCount)]);
        }
        // line counts the pieces, not the line breaks: the 14th, the 28th and so on close a
        // sentence and its line.
        if (++line % 14 == 0) {
            text += QStringLiteral(".\n");
            // The heading has a draw of its own, made only when there is no rule: 10 % of the
            // breaks get a rule, 9 % a heading.
            if (rng.bounded(10) == 0)
                text += QStringLiteral("----\n");
            else if (rng.bounded(10) == 0)
                text += QStringLiteral("<h2>Suite</h2>\n");
        } else {
            text += QLatin1Char(' ');
        }
    }
    text += QLatin1Char('\n');
    return text;
}

static bool writeUtf8(const QString &path, const QString &text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray bytes = text.toUtf8();
    // A write cut short counts as a failure, like one that returns -1.
    return file.write(bytes) == bytes.size();
}

bool generateWiki(const QString &dir, const WikiGenOptions &options)
{
    if (!QDir().mkpath(dir))
        return false;
    for (int i = 0; i < options.pages; ++i) {
        const QString text =
            generatedPageText(options.seed + quint32(i), options.pageBytes, options.pages);
        // An existing file of that name is overwritten, but other files already in dir stay there.
        if (!writeUtf8(dir + QLatin1Char('/') + generatedTitle(i), text))
            return false;
    }
    // The exclusive or gives a seed other than options.seed, so the links do not replay the draws
    // of page 0.
    QRandomGenerator rng(options.seed ^ 0x5bd1e995u);
    for (int c = 0; c < options.categories; ++c) {
        QString text = QStringLiteral("<h2>Pages de la catégorie</h2>\n");
        for (int l = 0; l < options.linksPerCategory; ++l)
            text += QStringLiteral("[[") + generatedTitle(rng.bounded(options.pages)) +
                    QStringLiteral("]]\n");
        if (!writeUtf8(dir + QStringLiteral("/category_Thème ") + QString::number(c), text))
            return false;
    }
    return true;
}
