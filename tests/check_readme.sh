#!/bin/sh
# Checks that the README shows what the programs print:
#   - for each NAME=PROGRAM given, the README's block that starts with "Utilisation : NAME " is
#     exactly what `PROGRAM --help` prints;
#   - each command line of the README of the form
#         ./build/tools/NAME ARGUMENTS   # → Title, Title
#     prints those titles, one per line, when run on a copy of examples/.
# Usage: tests/check_readme.sh SOURCE_DIR [NAME=PROGRAM...]
set -u
src=$1
shift
readme=$src/README.md

. "$(dirname "$0")/shellchecks.sh"
export XDG_CACHE_HOME="$work/cache" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"

# The program given as NAME=PATH for the name, one per line in $pairs: a path may hold spaces.
program_of() {
    found=$(printf '%s\n' "$pairs" | sed -n "s|^$1=||p" | head -n 1)
    [ -n "$found" ] && echo "$found"
}
pairs=$(printf '%s\n' "$@")

# --- The --help blocks ----------------------------------------------------------------------
for pair in "$@"; do
    name=${pair%%=*}
    program=${pair#*=}
    # The lines of the fenced block whose first line is the usage line of NAME.
    awk -v name="$name" '
        /^```/ { if (inblock) { if (keep) exit; inblock = 0; next }
                 inblock = 1; first = 1; next }
        inblock && first { first = 0; if (index($0, "Utilisation : " name " ") == 1) keep = 1 }
        inblock && keep { print }
    ' "$readme" >"$work/$name.readme"
    if [ ! -s "$work/$name.readme" ]; then
        fail "the README has no block of \`$name --help\` (a block starting \"Utilisation : $name \")"
        continue
    fi
    "$program" --help >"$work/$name.help" 2>&1 || fail "$name --help failed"
    if ! diff -u "$work/$name.readme" "$work/$name.help" >"$work/$name.diff"; then
        cat "$work/$name.diff"
        fail "the README's block of \`$name --help\` differs from what $name prints (above: - README, + program)"
    fi
done

# --- Command lines with their printed titles ------------------------------------------------
mkdir -p "$work/run"
cp -R "$src/examples" "$work/run/examples"
grep -E '^\./build/tools/[a-z-]+ .*# → ' "$readme" >"$work/lines" || true
while IFS= read -r line; do
    command=${line%%#*}
    expected=${line#*# → }
    name=$(echo "$command" | sed 's|^\./build/tools/\([a-z-]*\) .*|\1|')
    arguments=${command#./build/tools/$name }
    if ! program=$(program_of "$name"); then
        fail "the README runs $name, which is not built here"
        continue
    fi
    case $program in /*) ;; *) program=$PWD/$program ;; esac
    # Only plain words and quotes: nothing the shell would run.
    case $arguments in
    *'$'* | *'`'* | *';'* | *'|'* | *'&'* | *'('* | *'<'* | *'>'*)
        fail "README line not checked, it holds shell syntax: $line"
        continue
        ;;
    esac
    printed=$(cd "$work/run" && eval "set -- $arguments" && "$program" "$@" 2>/dev/null |
        awk 'NR > 1 { printf ", " } { printf "%s", $0 }')
    [ "$printed" = "$expected" ] ||
        fail "\`$name $(echo $arguments)\` prints « $printed », the README says « $expected »"
done <"$work/lines"

finish "the README's blocks are what the programs print"
