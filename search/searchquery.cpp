// Xapian must come before Qt, whose "slots" keyword it uses as a name.
#include <xapian.h>

#include "search/searchquery.h"

#include "core/markup.h"

#include <algorithm>

namespace {

bool isOperator(const QString &word)
{
    return word == QLatin1String("OR") || word == QLatin1String("AND") ||
           word == QLatin1String("NOT") || word == QLatin1String("XOR");
}

// The words of a query whose words are all excluded, without their "-"; empty otherwise.
QString excludedWords(const QString &prepared)
{
    const QStringList words = prepared.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return QString();
    QStringList stripped;
    for (const QString &word : words) {
        if (word.size() < 2 || word.at(0) != QLatin1Char('-'))
            return QString();
        stripped.append(word.mid(1));
    }
    return stripped.join(QLatin1Char(' '));
}

// The terms of the query that select pages, not those that exclude them.
void addSelectingTerms(const Xapian::Query &query, ExcerptTerms *terms)
{
    if (query.get_type() == Xapian::Query::LEAF_TERM) {
        for (auto t = query.get_terms_begin(); t != query.get_terms_end(); ++t) {
            const std::string term = *t;
            if (term.empty())
                continue;
            if (term[0] == 'Z')
                terms->stems.insert(QByteArray::fromStdString(term.substr(1)));
            else if (!(term[0] >= 'A' && term[0] <= 'Z'))
                terms->words.insert(QByteArray::fromStdString(term));
        }
        return;
    }
    size_t count = query.get_num_subqueries();
    // The first subquery selects, the others exclude.
    if (query.get_type() == Xapian::Query::OP_AND_NOT)
        count = std::min<size_t>(count, 1);
    for (size_t i = 0; i < count; ++i)
        addSelectingTerms(query.get_subquery(i), terms);
}

} // namespace

SearchQuery parseSearchQuery(const QString &query)
{
    SearchQuery result;
    const QString folded = foldAccents(query);
    QString &out = result.prepared;
    out.reserve(folded.size());
    bool inPhrase = false;
    int i = 0;
    const int n = folded.size();
    while (i < n) {
        const QChar c = folded.at(i);
        if (c.isSpace()) {
            out += c;
            ++i;
            continue;
        }
        int j = i;
        while (j < n && !folded.at(j).isSpace())
            ++j;
        QString word = folded.mid(i, j - i);
        const bool quoteOpen = word.count(QLatin1Char('"')) % 2 == 1;
        if (!inPhrase && word == QLatin1String("OU"))
            word = QStringLiteral("OR");
        else if (inPhrase || !isOperator(word))
            word = word.toLower();
        if (word.endsWith(QLatin1Char('*')) && !word.startsWith(QLatin1Char('-'))) {
            QString stem = word;
            while (!stem.isEmpty() && !stem.at(0).isLetterOrNumber())
                stem.remove(0, 1);
            while (!stem.isEmpty() && !stem.at(stem.size() - 1).isLetterOrNumber())
                stem.chop(1);
            if (!stem.isEmpty())
                result.prefixes.append(stem);
        }
        if (quoteOpen)
            inPhrase = !inPhrase;
        out += word;
        i = j;
    }
    result.excludedOnly = excludedWords(out);
    return result;
}

Xapian::Query xapianQuery(const SearchQuery &query, const Xapian::Database &db)
{
    Xapian::QueryParser parser;
    parser.set_database(db);
    parser.set_stemmer(Xapian::Stem("french"));
    parser.set_stemming_strategy(Xapian::QueryParser::STEM_SOME);
    parser.set_default_op(Xapian::Query::OP_AND);
    if (!query.excludedOnly.isEmpty()) {
        // Every page but those holding one of the words.
        parser.set_default_op(Xapian::Query::OP_OR);
        const QByteArray words = query.excludedOnly.toUtf8();
        return Xapian::Query(
            Xapian::Query::OP_AND_NOT, Xapian::Query::MatchAll,
            parser.parse_query(words.toStdString(), Xapian::QueryParser::FLAG_WILDCARD |
                                                        Xapian::QueryParser::FLAG_PHRASE));
    }
    const std::string prepared = query.prepared.toStdString();
    try {
        return parser.parse_query(
            prepared, Xapian::QueryParser::FLAG_PHRASE | Xapian::QueryParser::FLAG_LOVEHATE |
                          Xapian::QueryParser::FLAG_WILDCARD | Xapian::QueryParser::FLAG_BOOLEAN |
                          Xapian::QueryParser::FLAG_PURE_NOT);
    } catch (const Xapian::QueryParserError &) {
        // An unbalanced or misplaced operator: the words alone.
        return parser.parse_query(prepared, 0);
    }
}

ExcerptTerms excerptTerms(const SearchQuery &query, const Xapian::Query &xapian)
{
    ExcerptTerms terms;
    terms.prefixes = query.prefixes;
    addSelectingTerms(xapian, &terms);
    return terms;
}
