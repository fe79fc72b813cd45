#!/bin/sh
# Makes the wiki of the search quality benchmark: the French manual pages of Debian (packages
# manpages-fr and manpages-fr-dev), one page per manual page, rendered as plain UTF-8 text.
#
#   sh bench/quality/make-corpus.sh WIKI_DIR
#
# WIKI_DIR must not exist yet or be empty. The packages (and ripgrep, man-db and groff for the
# benchmark itself) are installed with apt-get when missing, which needs root. The same
# packages give the same files: the pages are rendered at a width of 80 columns, without
# hyphenation nor justification, in the C.UTF-8 locale. A manual page that is only a link to
# another one (a symbolic link or a ".so" line) is left out, so no text is there twice.
# The title of a page is the name and section of its manual page, for instance "ls (1)".
set -e

if [ $# -ne 1 ] || [ -z "$1" ]; then
    echo "usage: sh $0 WIKI_DIR" >&2
    exit 2
fi
out=$1

packages="manpages-fr manpages-fr-dev"
missing=
for p in $packages ripgrep man-db groff-base gzip; do
    if ! dpkg-query -W -f '${Status}\n' "$p" 2>/dev/null | grep -q ' installed$'; then
        missing="$missing $p"
    fi
done
if [ -n "$missing" ]; then
    if [ "$(id -u)" != 0 ]; then
        echo "make-corpus: these packages are missing and installing them needs root:$missing" >&2
        exit 2
    fi
    echo "make-corpus: installing$missing" >&2
    apt-get update -q >&2
    # shellcheck disable=SC2086 # one argument per package
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing >&2
fi

if [ -e "$out" ] && [ -n "$(ls -A "$out")" ]; then
    echo "make-corpus: $out is not empty; remove it first" >&2
    exit 2
fi
mkdir -p "$out"

export LC_ALL=C.UTF-8 MANWIDTH=80
unset MANPAGER PAGER MANOPT MANROFFOPT MAN_KEEP_FORMATTING GROFF_SGR

list=$(mktemp)
trap 'rm -f "$list"' EXIT
# Regular files only: a symbolic link is another name of a page already there.
# shellcheck disable=SC2086 # one argument per package
dpkg-query -L $packages | grep -E '^/usr/share/man/fr/man[0-9][^/]*/[^/]+\.gz$' | sort -u |
    while IFS= read -r f; do
        [ -f "$f" ] && [ ! -L "$f" ] && printf '%s\n' "$f"
    done >"$list"

# Renders each manual page given as argument into the wiki folder $out.
# shellcheck disable=SC2016 # expanded by the shells that xargs starts
render='
out=$1; shift
for f in "$@"; do
    base=${f##*/}; base=${base%.gz}
    name=${base%.*}; section=${base##*.}
    if gzip -dc "$f" | head -n 5 | grep -q "^\.so "; then continue; fi
    title="$name ($section)"
    case $title in .*|*/*) echo "make-corpus: skipped $f (title $title)" >&2; continue ;; esac
    tmp="$out/.$base.tmp"
    if man --no-hyphenation --no-justification -E UTF-8 -l "$f" >"$tmp" 2>/dev/null &&
        [ -s "$tmp" ]; then
        mv "$tmp" "$out/$title"
    else
        rm -f "$tmp"
        echo "make-corpus: could not render $f" >&2
    fi
done
'
tr '\n' '\0' <"$list" | nice xargs -0 -P 2 -n 25 sh -c "$render" render "$out"

for p in $packages; do
    printf '%s %s\n' "$p" "$(dpkg-query -W -f '${Version}' "$p")"
done
echo "$(find "$out" -maxdepth 1 -type f | wc -l) pages in $out"
