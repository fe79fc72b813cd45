// Xapian must come before Qt, whose "slots" keyword it uses as a name.
#include <xapian.h>

#include "search/searchquery.h"

#include "search/textanalyzer.h"

#include <QSet>

#include <algorithm>

namespace {

// A word* stands for at most this many words of the wiki, the most frequent ones.
const Xapian::termcount prefixExpansion = 200;
// The pages holding every word of a query come first for queries of up to this many words
// (small words aside), as a search box is expected to answer "tomate arrosage". Longer
// queries are rather questions, whose words a page seldom holds all: their pages are ranked by
// how well they match, which finds the page meant far more often (bench/quality).
const size_t allWordsFirstUpTo = 3;

QString textOf(QStringView text, const TextAnalyzer::Word &word)
{
    return text.mid(word.start, word.end - word.start).toString();
}

// The items of a run of text without blanks: its words, and its compounds in place of their
// parts.
QVector<SearchQuery::Item> chunkItems(const QString &text, int offset, TextAnalyzer &analyzer)
{
    // Positions are shifted by the offset so that an item points into the whole query and not into
    // this run of text.
    QVector<SearchQuery::Item> items;
    analyzer.words(text, [&](const TextAnalyzer::Word &word) {
        if (word.compound) {
            SearchQuery::Item compound;
            compound.kind = SearchQuery::Item::Compound;
            // The parts must already have been reported when their compound arrives. Each item
            // that begins at or after the compound's start is taken back from the end of the list,
            // hence prepend, which keeps the parts in typed order. For "sous-rép" the items "sous"
            // (0 to 4) and "rép" (5 to 8) become one compound from 0 to 8 with the words "sous",
            // "rép".
            while (!items.isEmpty() && items.last().start >= offset + word.start) {
                compound.words.prepend(items.last().words.first());
                items.removeLast();
            }
            compound.start = offset + word.start;
            compound.end = offset + word.end;
            items.append(compound);
            return;
        }
        SearchQuery::Item item;
        item.words = QStringList{textOf(text, word)};
        item.start = offset + word.start;
        item.end = offset + word.end;
        items.append(item);
    });
    return items;
}

bool exists(const Xapian::Database &db, const std::string &term)
{
    // Xapian takes the empty term to stand for every document, so it is refused here before it
    // could pass for a known word.
    return !term.empty() && db.term_exists(term);
}

// What an item, or a group of items joined by OU, asks of the index.
struct Part
{
    // To be used only when known is true: for most unknown items it stays the empty query, which
    // matches nothing.
    Xapian::Query query;
    bool known = false; // some page holds it
    bool small = false; // small words only
    bool required = false;
    // The small words searched alone (not in a phrase): shown in bold only where the search
    // does not ignore them.
    QSet<QByteArray> smallTerms;
};

Xapian::Query combine(Xapian::Query::op op, const std::vector<Xapian::Query> &queries)
{
    // Several queries are joined by the operator, a single one is returned as it is, and none
    // gives the empty query.
    if (queries.empty())
        return Xapian::Query();
    if (queries.size() == 1)
        return queries.front();
    return Xapian::Query(op, queries.begin(), queries.end());
}

// Turns each item of a query into a Part, and notes along the way in terms what the excerpts
// should show in bold. It keeps references to the database and the analyzer and a pointer to the
// terms, which must all outlive it.
class Planner
{
public:
    Planner(const Xapian::Database &db, TextAnalyzer &analyzer, ExcerptTerms *terms)
        : db(db), analyzer(analyzer), terms(terms)
    {}

    Part word(const QString &typed)
    {
        Part part;
        const WordTerms &word = analyzer.termsOf(typed);
        // A small word is searched by its exact term, not by its stems. Its term is kept in the
        // part rather than written to terms, because only planSearch can tell, once it has seen
        // the whole query, whether the small words are searched or merely help the ranking.
        if (word.small) {
            const std::string term = word.term;
            part.smallTerms.insert(QByteArray::fromStdString(term));
            part.query = Xapian::Query(term);
            part.known = exists(db, term);
            part.small = true;
            return part;
        }
        const std::vector<std::string> stems = wordStems(typed, db, analyzer);
        for (const std::string &stem : stems)
            terms->stems.insert(QByteArray::fromStdString(stem));
        part.known = !stems.empty();
        // OP_SYNONYM weighs all the stems as if they were one term, so a word with several stems
        // does not count for more than a word with one.
        if (part.known)
            part.query = Xapian::Query(Xapian::Query::OP_SYNONYM, stems.begin(), stems.end());
        return part;
    }

    Part phrase(const QStringList &words)
    {
        Part part;
        std::vector<Xapian::Query> subqueries;
        // Known means here that every word exists somewhere in the index, not that some page holds
        // them side by side: a known phrase can still find nothing. The part is never marked
        // small, so a phrase made of small words counts as content.
        part.known = !words.isEmpty();
        for (const QString &typed : words) {
            const std::string term = analyzer.termsOf(typed).term;
            terms->words.insert(QByteArray::fromStdString(term));
            part.known = part.known && exists(db, term);
            subqueries.emplace_back(term);
        }
        // The window is as wide as the number of words, so they must follow each other directly
        // and in order. A phrase of one word is a search for its exact term, without the other
        // forms that its stem would bring.
        if (part.known)
            part.query = subqueries.size() == 1
                             ? subqueries.front()
                             : Xapian::Query(Xapian::Query::OP_PHRASE, subqueries.begin(),
                                             subqueries.end(), Xapian::termcount(words.size()));
        return part;
    }

    Part item(const SearchQuery::Item &item)
    {
        switch (item.kind) {
        case SearchQuery::Item::Word:
            return word(item.words.first());
        case SearchQuery::Item::Phrase:
            return phrase(item.words);
        case SearchQuery::Item::Compound: {
            // The whole, or every part wherever it is in the page.
            Part whole = word(item.words.join(QString()));
            std::vector<Xapian::Query> parts;
            for (const QString &typed : item.words) {
                const Part part = word(typed);
                // Since the parts are joined by AND, a single unknown one would make the query
                // match nothing. They are then dropped together, and the joined word alone
                // decides.
                if (!part.known) {
                    parts.clear();
                    break;
                }
                parts.push_back(part.query);
            }
            if (parts.empty())
                return whole;
            const Xapian::Query every = combine(Xapian::Query::OP_AND, parts);
            whole.query =
                whole.known ? Xapian::Query(Xapian::Query::OP_OR, whole.query, every) : every;
            // Once all the parts are known, the compound is known even if its joined form is not,
            // and it counts as content even if that form is a small word.
            whole.known = true;
            whole.small = false;
            return whole;
        }
        case SearchQuery::Item::Prefix: {
            Part part;
            const std::string prefix = analyzer.termsOf(item.words.first()).term;
            terms->prefixes.append(QString::fromStdString(prefix));
            // Only the terms that begin with the prefix are walked, so one step is enough to learn
            // whether there is any.
            auto first = db.allterms_begin(prefix);
            part.known = first != db.allterms_end(prefix);
            // With this limit a short prefix keeps its most frequent words; Xapian's default would
            // be to throw an error when there are too many.
            if (part.known)
                part.query = Xapian::Query(Xapian::Query::OP_WILDCARD, prefix, prefixExpansion,
                                           Xapian::Query::WILDCARD_LIMIT_MOST_FREQUENT);
            return part;
        }
        }
        return Part();
    }

private:
    const Xapian::Database &db;
    TextAnalyzer &analyzer;
    ExcerptTerms *terms;
};

} // namespace

// Reads the query from left to right, one quoted phrase or one run without blanks at a time, and
// turns each into items that share its sign. No input is refused: what yields no word is passed
// over.
SearchQuery parseSearchQuery(const QString &query, TextAnalyzer &analyzer)
{
    SearchQuery result;
    result.text = query;
    const int n = query.size();
    int i = 0;
    // Set by OU and used up by the next run that yields items. A run without any word leaves it
    // set, and an OU at the end of the query has no effect.
    bool orPending = false;
    while (i < n) {
        if (query.at(i).isSpace()) {
            ++i;
            continue;
        }
        bool excluded = false;
        bool required = false;
        // A sign counts only when a character that is not a blank follows it directly; a "-"
        // between two blanks is read as plain text.
        if ((query.at(i) == QLatin1Char('-') || query.at(i) == QLatin1Char('+')) && i + 1 < n &&
            !query.at(i + 1).isSpace()) {
            excluded = query.at(i) == QLatin1Char('-');
            required = !excluded;
            ++i;
        }
        QVector<SearchQuery::Item> items;
        if (query.at(i) == QLatin1Char('"')) {
            // A quote that is never closed runs to the end of the query, so results can follow
            // while the user is still typing the phrase.
            int close = query.indexOf(QLatin1Char('"'), i + 1);
            if (close < 0)
                close = n;
            SearchQuery::Item phrase;
            phrase.kind = SearchQuery::Item::Phrase;
            phrase.start = i;
            phrase.end = close;
            // A compound inside the quotes gives its separate parts, so the phrase is a flat list
            // of words.
            for (const SearchQuery::Item &item :
                 chunkItems(query.mid(i + 1, close - i - 1), i + 1, analyzer))
                phrase.words += item.words;
            if (!phrase.words.isEmpty())
                items.append(phrase);
            i = close + 1;
        } else {
            int end = i;
            while (end < n && !query.at(end).isSpace() && query.at(end) != QLatin1Char('"'))
                ++end;
            const QString chunk = query.mid(i, end - i);
            // Only the bare words in capitals are operators: "ou" and "+OU" are searched as words.
            if (!excluded && !required &&
                (chunk == QLatin1String("OU") || chunk == QLatin1String("OR"))) {
                // An OU with nothing before it is ignored. This also guarantees that there is a
                // last item to join when orPending is read below.
                orPending = !result.items.isEmpty();
                i = end;
                continue;
            }
            items = chunkItems(chunk, i, analyzer);
            int stars = 0;
            while (stars < chunk.size() && chunk.at(chunk.size() - 1 - stars) == QLatin1Char('*'))
                ++stars;
            // The stars must touch the last word. In "tom*" at the start of the query, end is 4
            // and there is one star, so the word must end at 3, which it does. If other signs
            // stand between the word and the star, the word stays whole.
            if (stars > 0 && !items.isEmpty() && items.last().end == end - stars) {
                SearchQuery::Item &last = items.last();
                if (last.kind == SearchQuery::Item::Compound) {
                    // "sous-rép*": the parts, the last one as a prefix.
                    const QStringList parts = last.words;
                    items.removeLast();
                    for (const QString &part : parts) {
                        SearchQuery::Item word;
                        word.words = QStringList{part};
                        items.append(word);
                    }
                }
                items.last().kind = SearchQuery::Item::Prefix;
            }
            i = end;
        }
        if (items.isEmpty())
            continue;
        for (SearchQuery::Item &item : items) {
            item.excluded = excluded;
            item.required = required;
        }
        // The link is kept on the item before the OU, and it reaches only the first item of the
        // new run. Exclusions are never joined, on either side.
        if (orPending && !excluded && !result.items.last().excluded)
            result.items.last().orNext = true;
        orPending = false;
        result.items += items;
    }
    return result;
}

// These are defined here because the header only declares Xapian::Query, and unique_ptr needs the
// complete type to destroy what it holds.
QueryPlan::QueryPlan() = default;
QueryPlan::~QueryPlan() = default;
QueryPlan::QueryPlan(QueryPlan &&) noexcept = default;
QueryPlan &QueryPlan::operator=(QueryPlan &&) noexcept = default;

std::vector<std::string> wordStems(const QString &word, const Xapian::Database &db,
                                   TextAnalyzer &analyzer)
{
    // Candidates are gathered first and filtered afterwards. The stem and the folded form are
    // copied before termsOf is called again, so nothing depends on the first result staying valid.
    std::vector<std::string> candidates;
    const WordTerms &terms = analyzer.termsOf(word);
    const std::string folded = terms.term;
    candidates.push_back(terms.stem);
    candidates.push_back(analyzer.termsOf(QString::fromStdString(folded)).stem);
    // The synonyms are filed under the folded word. Those that begin with "Z" are stems;
    // spellingSuggestion reads the ones that begin with "W".
    for (auto it = db.synonyms_begin(folded); it != db.synonyms_end(folded); ++it) {
        const std::string synonym = *it;
        if (!synonym.empty() && synonym[0] == 'Z')
            candidates.push_back(synonym);
    }
    std::vector<std::string> stems;
    for (const std::string &stem : candidates) {
        // The first two candidates are often the same, as for a word typed without accents, so
        // duplicates are dropped. An empty result means that no page holds the word in any form.
        if (exists(db, stem) && std::find(stems.begin(), stems.end(), stem) == stems.end())
            stems.push_back(stem);
    }
    return stems;
}

// Works in three steps: items become parts, parts are sorted into required, content and small
// ones, and these are combined into one or two tiers. When nothing can be found the plan is
// returned without queries, so isEmpty() is true, though its terms and unknownWords may be filled.
QueryPlan planSearch(const SearchQuery &query, const Xapian::Database &db, TextAnalyzer &analyzer)
{
    QueryPlan plan;
    Planner planner(db, analyzer, &plan.terms);

    // The items joined by OU make one part; excluded items make the exclusion.
    std::vector<Part> parts;
    std::vector<Xapian::Query> excluded;
    bool joined = false;
    for (const SearchQuery::Item &item : query.items) {
        const Part part = item.excluded ? Part() : planner.item(item);
        if (item.excluded) {
            // The terms of an excluded item go to a throwaway set, so that they are not shown in
            // bold in the excerpts.
            ExcerptTerms ignored;
            Planner exclusion(db, analyzer, &ignored);
            const Part excluding = exclusion.item(item);
            // Excluding what the index does not hold changes nothing, so it is left out.
            if (excluding.known)
                excluded.push_back(excluding.query);
            // Skipping the update of joined is harmless for a parsed query, since the parser never
            // links an item to an exclusion.
            continue;
        }
        if (!part.known && item.kind == SearchQuery::Item::Word && !part.small)
            plan.unknownWords.append(
                QString::fromStdString(analyzer.termsOf(item.words.first()).term));
        if (joined) {
            Part &group = parts.back();
            // A choice that no page holds drops out of its group, which stays known as long as one
            // choice is. In the same way the group is small only if every choice is.
            if (part.known)
                group.query = group.known
                                  ? Xapian::Query(Xapian::Query::OP_OR, group.query, part.query)
                                  : part.query;
            group.known = group.known || part.known;
            group.small = group.small && part.small;
            group.smallTerms += part.smallTerms;
        } else {
            parts.push_back(part);
            // The first item of a group decides for all of it: "+a OU b" requires one of the two.
            parts.back().required = item.required;
        }
        joined = item.orNext;
    }

    std::vector<Xapian::Query> required;
    std::vector<Xapian::Query> content;
    std::vector<Xapian::Query> small;
    bool unknownContent = false;
    QSet<QByteArray> optionalSmallTerms;
    for (const Part &part : parts) {
        if (part.required) {
            if (!part.known)
                return plan; // a required word that no page holds
            required.push_back(part.query);
            // A required small word is really searched, so the excerpts may show it.
            plan.terms.words += part.smallTerms;
        } else if (part.small) {
            optionalSmallTerms += part.smallTerms;
            if (part.known)
                small.push_back(part.query);
        } else if (part.known) {
            content.push_back(part.query);
        } else {
            // Remembered so that small words do not take over the search. In a query made of "le"
            // and a word that no page holds, searching for "le" alone would bring pages unrelated
            // to what was meant.
            unknownContent = true;
        }
    }

    Xapian::Query base;
    Xapian::Query ranking;
    Xapian::Query all;
    if (!required.empty()) {
        base = combine(Xapian::Query::OP_AND, required);
        std::vector<Xapian::Query> optional = content;
        optional.insert(optional.end(), small.begin(), small.end());
        // OP_AND_MAYBE finds the pages of its left side only; the right side adds to their weight.
        // The optional words thus change the order of the pages, never which ones are found.
        ranking = optional.empty() ? base
                                   : Xapian::Query(Xapian::Query::OP_AND_MAYBE, base,
                                                   combine(Xapian::Query::OP_OR, optional));
        // One content word is enough for a first tier here, because the required words come on top
        // of it. The limit counts the content words only: "+a b c d" still has a first tier.
        if (!content.empty() && content.size() <= allWordsFirstUpTo) {
            std::vector<Xapian::Query> every = required;
            every.insert(every.end(), content.begin(), content.end());
            all = combine(Xapian::Query::OP_AND, every);
        }
    } else if (!content.empty()) {
        base = combine(Xapian::Query::OP_OR, content);
        ranking = small.empty() ? base
                                : Xapian::Query(Xapian::Query::OP_AND_MAYBE, base,
                                                combine(Xapian::Query::OP_OR, small));
        // With a single word both tiers would be the same. For "tomate arrosage", base finds the
        // pages with either word and all finds those with both.
        if (content.size() > 1 && content.size() <= allWordsFirstUpTo)
            all = combine(Xapian::Query::OP_AND, content);
    } else if (!small.empty() && !unknownContent) {
        // Small words alone: they are the search.
        plan.terms.words += optionalSmallTerms;
        base = combine(Xapian::Query::OP_OR, small);
        ranking = base;
        if (small.size() > 1 && small.size() <= allWordsFirstUpTo)
            all = combine(Xapian::Query::OP_AND, small);
    } else if (!excluded.empty() && parts.empty()) {
        base = Xapian::Query::MatchAll;
        ranking = base;
    } else {
        return plan;
    }

    const Xapian::Query exclusion = combine(Xapian::Query::OP_OR, excluded);
    // Applied to both tiers, since an excluded page could otherwise come back through the other
    // one.
    auto without = [&](const Xapian::Query &q) {
        return excluded.empty() ? q : Xapian::Query(Xapian::Query::OP_AND_NOT, q, exclusion);
    };
    if (!all.empty()) {
        const Xapian::Query allRanked = small.empty()
                                            ? all
                                            : Xapian::Query(Xapian::Query::OP_AND_MAYBE, all,
                                                            combine(Xapian::Query::OP_OR, small));
        plan.allWords.reset(new Xapian::Query(without(allRanked)));
        // The pages of the first tier are taken out of the second, so that no page is found twice
        // when the results of the two are put one after the other.
        plan.someWords.reset(
            new Xapian::Query(without(Xapian::Query(Xapian::Query::OP_AND_NOT, ranking, all))));
    } else {
        plan.someWords.reset(new Xapian::Query(without(ranking)));
    }
    return plan;
}

QString spellingSuggestion(const SearchQuery &query, const Xapian::Database &db,
                           TextAnalyzer &analyzer)
{
    QString suggestion = query.text;
    bool replaced = false;
    // From the end, so that the places of the words before stay right.
    for (int i = query.items.size() - 1; i >= 0; --i) {
        const SearchQuery::Item &item = query.items.at(i);
        if (item.kind != SearchQuery::Item::Word || item.excluded)
            continue;
        const QString &typed = item.words.first();
        const WordTerms &terms = analyzer.termsOf(typed);
        // Small words and words found in some form are left as typed, so only words that bring no
        // page are corrected.
        if (terms.small || !wordStems(typed, db, analyzer).empty())
            continue;
        const std::string folded = analyzer.termsOf(typed).term;
        // At most two edits are allowed between the word and its replacement.
        const std::string closest = db.get_spelling_suggestion(folded, 2);
        if (closest.empty() || closest == folded)
            continue;
        const QString word = QString::fromStdString(closest);
        // The spelling data may offer a word whose stems are not in the index; suggesting it would
        // lead to another search without results.
        if (wordStems(word, db, analyzer).empty())
            continue;
        // The word as the pages write it, with its accents.
        QString shown = word;
        // The first written form found is used, without its "W" marker. If there is none, the
        // folded word is shown.
        for (auto it = db.synonyms_begin(closest); it != db.synonyms_end(closest); ++it) {
            const std::string synonym = *it;
            if (!synonym.empty() && synonym[0] == 'W') {
                shown = QString::fromStdString(synonym.substr(1));
                break;
            }
        }
        suggestion.replace(item.start, item.end - item.start, shown);
        replaced = true;
    }
    // The text is returned only if a word was replaced, so the caller never gets the user's own
    // query back as a suggestion.
    return replaced ? suggestion : QString();
}
