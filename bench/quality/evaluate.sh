#!/bin/bash
# Measures how well searches find the page a user has in mind.
#
#   bash bench/quality/evaluate.sh [-o OUT_DIR] WIKI_DIR QUESTIONS_TSV [LABEL=PLUVO_SEARCH ...]
#
# Every line "query<TAB>expected title" of QUESTIONS_TSV is searched with each pluvo-search
# binary given (pluvo-search --limit 10 -- WIKI_DIR query words...) and with the baseline "rg"
# (see rg_rank below), and the rank of the expected page among the first 10 titles is noted.
# The report gives, per engine, the share of questions whose page comes first (top-1), among the
# first 3 (top-3) and among the first 10 (top-10), the mean reciprocal rank over the first 10
# (MRR: 1/rank, 0 when the page is not in the first 10), the rank of every question side by side
# and the questions each engine misses. With -o, the first 10 titles each engine gave for each
# question are kept in OUT_DIR, with the report.
#
# The indexes are built in a temporary cache folder (XDG_CACHE_HOME), one per binary, before any
# query is timed; the user's own cache is never touched.
set -e

usage() {
    echo "usage: bash $0 [-o OUT_DIR] WIKI_DIR QUESTIONS_TSV [LABEL=PLUVO_SEARCH ...]" >&2
    exit 2
}

out=
if [ "$1" = -o ]; then
    [ $# -ge 2 ] || usage
    out=$2
    shift 2
fi
[ $# -ge 2 ] || usage
wiki=${1%/}
questions=$2
shift 2
[ -d "$wiki" ] || { echo "evaluate: no wiki folder $wiki" >&2; exit 2; }
[ -f "$questions" ] || { echo "evaluate: no questions file $questions" >&2; exit 2; }
command -v rg >/dev/null || { echo "evaluate: rg (package ripgrep) is missing" >&2; exit 2; }

export LC_ALL=C.UTF-8 QT_QPA_PLATFORM=offscreen
tmp=$(mktemp -d "${TMPDIR:-/tmp}/pluvo-quality.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
export XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$tmp/data"

labels=()
binaries=()
for pair in "$@"; do
    label=${pair%%=*}
    binary=${pair#*=}
    case $label in
        "" | rg | *[!A-Za-z0-9_.-]*) echo "evaluate: bad label in $pair (LABEL=PATH, LABEL not rg)" >&2; exit 2 ;;
    esac
    if [ "$label" = "$pair" ] || [ ! -x "$binary" ]; then
        echo "evaluate: $pair is not LABEL=PATH of an executable" >&2
        exit 2
    fi
    labels+=("$label")
    binaries+=("$binary")
done

# The questions, without comments and empty lines; every expected page must be in the wiki.
grep -v -e '^#' -e '^[[:space:]]*$' "$questions" >"$tmp/questions"
count=0
while IFS=$'\t' read -r query title rest; do
    count=$((count + 1))
    if [ -z "$query" ] || [ -z "$title" ] || [ -n "$rest" ]; then
        echo "evaluate: question $count is not \"query<TAB>title\"" >&2
        exit 2
    fi
    [ -f "$wiki/$title" ] || { echo "evaluate: question $count expects \"$title\", not in the wiki" >&2; exit 2; }
done <"$tmp/questions"
[ "$count" -gt 0 ] || { echo "evaluate: no question in $questions" >&2; exit 2; }

now() { date +%s.%N; }
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", b - a }'; }

# Folds accents and ligatures to plain letters ("é" -> "e", "œ" -> "oe") and typographic
# apostrophes to "'", so that "repertoire" finds "répertoire".
cat >"$tmp/fold.sed" <<'EOF'
y/àâäáãåÀÂÄÁÃÅçÇéèêëÉÈÊËîïíìÎÏÍÌôöóòõÔÖÓÒÕùûüúÙÛÜÚÿŸñÑ/aaaaaaaaaaaacceeeeeeeeiiiiiiiioooooooooouuuuuuuuyynn/
s/[œŒ]/oe/g
s/[æÆ]/ae/g
s/’/'/g
EOF

# Small French words that the rg baseline leaves out of a query (after folding and lower case).
stopwords=" a au aux avec c ce ces cet cette d dans de des du elle elles en est et il ils j je l
la le les leur leurs lui m ma me mes mon n ne nous on ou par pas pour qu que qui s sa se ses son
sur t ta te tes ton tu un une vous y "

# The words of a query for the rg baseline: folded, lower case, split on everything but letters
# and digits ("l'archive" gives "l" and "archive", "sous-repertoires" gives "sous" and
# "repertoires"), small words and one-letter words left out, each word once.
rg_words() {
    printf '%s\n' "$1" | sed -f "$tmp/fold.sed" | tr '[:upper:]' '[:lower:]' | tr -c 'a-z0-9\n' ' ' |
        tr -s ' ' '\n' | awk -v stop="$stopwords" '
            length($0) > 1 && index(stop, " " $0 " ") == 0 && !seen[$0]++'
}

# The baseline "rg": a page scores, for each word of the query, the number of places where a
# word of its text begins with that word (rg, case and accents ignored: "fichier" counts in
# "fichiers" but "fichiers" not in "fichier"). Pages are ranked by the number of different query
# words they hold, then by the sum of those counts, then by title.
rg_rank() {
    local word
    : >"$tmp/rg.counts"
    for word in $(rg_words "$1"); do
        rg --count-matches --with-filename --no-messages --no-ignore --text --ignore-case \
            -e "\\b$word" -- "$tmp/folded" >>"$tmp/rg.counts" || true
    done
    awk -v prefix="$tmp/folded/" '
        match($0, /:[0-9]+$/) {
            page = substr($0, length(prefix) + 1, RSTART - length(prefix) - 1)
            words[page]++
            matches[page] += substr($0, RSTART + 1)
        }
        END { for (page in words) printf "%d\t%d\t%s\n", words[page], matches[page], page }
    ' "$tmp/rg.counts" | sort -t $'\t' -k1,1nr -k2,2nr -k3,3 | head -n 10 | cut -f3
}

# results/ENGINE/N: the first 10 titles the engine gave for question N.
mkdir -p "$tmp/results"
timing=
for i in "${!labels[@]}"; do
    label=${labels[$i]}
    binary=${binaries[$i]}
    mkdir -p "$tmp/results/$label" "$tmp/cache-$label"
    export XDG_CACHE_HOME="$tmp/cache-$label"
    start=$(now)
    set +e
    "$binary" --limit 1 -- "$wiki" index </dev/null >/dev/null 2>"$tmp/error"
    status=$?
    set -e
    if [ "$status" -ge 2 ]; then
        echo "evaluate: $label could not build its index:" >&2
        cat "$tmp/error" >&2
        exit 2
    fi
    indexed=$(now)
    n=0
    while IFS=$'\t' read -r query title; do
        n=$((n + 1))
        set -f
        # shellcheck disable=SC2086 # the query is given word by word, as typed in a shell
        set -- $query
        set +f
        set +e
        "$binary" --limit 10 -- "$wiki" "$@" </dev/null >"$tmp/results/$label/$n" 2>"$tmp/error"
        status=$?
        set -e
        if [ "$status" -ge 2 ]; then
            echo "evaluate: $label failed on question $n ($query):" >&2
            cat "$tmp/error" >&2
            echo "(error)" >"$tmp/results/$label/$n"
        fi
    done <"$tmp/questions"
    done_at=$(now)
    timing+="$label: index built in $(seconds "$start" "$indexed") s, $n queries in $(seconds "$indexed" "$done_at") s"$'\n'
done
unset XDG_CACHE_HOME

start=$(now)
mkdir "$tmp/folded"
cp -R "$wiki/." "$tmp/folded/"
find "$tmp/folded" -type f -exec sed -i -f "$tmp/fold.sed" {} +
folded=$(now)
mkdir -p "$tmp/results/rg"
n=0
while IFS=$'\t' read -r query title; do
    n=$((n + 1))
    rg_rank "$query" >"$tmp/results/rg/$n"
done <"$tmp/questions"
done_at=$(now)
timing+="rg: corpus folded in $(seconds "$start" "$folded") s, $n queries in $(seconds "$folded" "$done_at") s"$'\n'
labels+=(rg)

# ranks: one line per question, the rank for each engine (0: not in the first 10), the query.
n=0
while IFS=$'\t' read -r query title; do
    n=$((n + 1))
    line=
    for label in "${labels[@]}"; do
        rank=$(awk -v t="$title" '$0 == t { print NR; found = 1; exit } END { if (!found) print 0 }' \
            "$tmp/results/$label/$n")
        line+="$rank"$'\t'
    done
    printf '%s%s\t%s\n' "$line" "$query" "$title"
done <"$tmp/questions" >"$tmp/ranks"

report() {
    echo "Questions: $count ($questions), wiki: $wiki ($(find "$wiki" -maxdepth 1 -type f | wc -l) pages)"
    echo
    awk -F'\t' -v engines="${labels[*]}" '
        BEGIN { e = split(engines, name, " ") }
        {
            for (i = 1; i <= e; i++) {
                r = $i
                if (r == 1) top1[i]++
                if (r >= 1 && r <= 3) top3[i]++
                if (r >= 1) { top10[i]++; rr[i] += 1 / r }
            }
        }
        END {
            printf "%-12s %7s %7s %7s %7s\n", "engine", "top-1", "top-3", "top-10", "MRR"
            for (i = 1; i <= e; i++)
                printf "%-12s %6.1f%% %6.1f%% %6.1f%% %7.3f\n", name[i], 100 * top1[i] / NR,
                    100 * top3[i] / NR, 100 * top10[i] / NR, rr[i] / NR
        }' "$tmp/ranks"
    echo
    echo "Rank of the expected page for each question (-: not in the first 10):"
    printf '%s\t' "${labels[@]}"
    echo "query  -> expected page"
    awk -F'\t' -v e="${#labels[@]}" '{
        line = ""
        for (i = 1; i <= e; i++) line = line ($i == 0 ? "-" : $i) "\t"
        print line $(e + 1) "  -> " $(e + 2)
    }' "$tmp/ranks"
    i=0
    for label in "${labels[@]}"; do
        i=$((i + 1))
        echo
        echo "Missed by $label (not in the first 10):"
        awk -F'\t' -v i="$i" -v e="${#labels[@]}" \
            '$i == 0 { print "  " $(e + 1) "  -> " $(e + 2); n++ } END { if (!n) print "  none" }' \
            "$tmp/ranks"
    done
    echo
    printf '%s' "$timing"
}

if [ -n "$out" ]; then
    mkdir -p "$out"
    rm -rf "$out/results"
    cp -R "$tmp/results" "$out/results"
    report | tee "$out/report.txt"
else
    report
fi
