#!/bin/sh
# Checks the manual pages written in DOC_DIR: each renders without a warning from man (as
# lintian renders it) and holds the French sections; each PROGRAM given has its page, which
# names every option the program's --help prints.
# Usage: tests/check_manpages.sh DOC_DIR [NAME=PROGRAM...]
# Exits 77 (skipped) when man is not installed.
set -u
doc=$1
shift

if ! command -v man >/dev/null 2>&1; then
    echo "SKIP: man is not installed (package man-db)"
    exit 77
fi

. "$(dirname "$0")/shellchecks.sh"

render() {
    LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$1" \
        >/dev/null 2>"$work/warnings" || return 1
    [ ! -s "$work/warnings" ] || return 1
    LC_ALL=C.UTF-8 MANWIDTH=80 man -E UTF-8 -l "$1" 2>/dev/null
}

set -- "pluvo=" "$@"
pages=0
for page in "$doc"/*.1; do
    [ -f "$page" ] || continue
    pages=$((pages + 1))
    name=$(basename "$page" .1)
    if ! render "$page" >"$work/$name.txt"; then
        fail "man warns about $name.1: $(cat "$work/warnings")"
        continue
    fi
    for section in NOM SYNOPSIS DESCRIPTION OPTIONS EXEMPLES FICHIERS "CODE DE RETOUR" "VOIR AUSSI"; do
        grep -qx "$section" "$work/$name.txt" || fail "$name.1 has no section $section"
    done
    # The whatis line (lexgrog reads the NOM section as man-db and lintian do).
    if command -v lexgrog >/dev/null 2>&1; then
        lexgrog "$page" | grep -q ": \"$name - " || fail "lexgrog cannot read the name of $name.1"
    fi
    ! grep -q 'Ã\|??' "$work/$name.txt" || fail "$name.1 has garbled accents"
done
[ $pages -gt 0 ] || fail "no manual page in $doc"

for pair in "$@"; do
    name=${pair%%=*}
    program=${pair#*=}
    [ -f "$doc/$name.1" ] || { fail "$name has no manual page $doc/$name.1"; continue; }
    [ -n "$program" ] || continue
    if ! "$program" --help >"$work/$name.help" 2>&1; then
        fail "$name --help failed: $(cat "$work/$name.help")"
        continue
    fi
    # The option lines of Qt's help: "  -h, --help  ..." and "  --name <NOM>  ...".
    options=$(sed -n 's/^  \(-[^ ].*\)$/\1/p' "$work/$name.help" | sed 's/  .*//; s/<[^>]*>//g' |
        tr ',' '\n' | sed 's/ //g' | grep -E '^--?[A-Za-z]')
    [ -n "$options" ] || fail "$name --help lists no option"
    for option in $options; do
        grep -q -- "\\(^\\|[^A-Za-z0-9-]\\)$option\\([^A-Za-z0-9-]\\|\$\\)" "$work/$name.txt" ||
            fail "the manual page of $name does not describe $option"
    done
done

finish "all manual pages checked"
