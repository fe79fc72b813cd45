#!/bin/sh
# Runs two builds of one benchmark in alternation and prints, for every figure line they both
# print, the median of each column and of the pair ratios: the way to tell whether a change
# made something slower on this noisy machine.
#
#   sh bench/alternate.sh [-n PAIRS] OLD_PROGRAM NEW_PROGRAM [ARGUMENTS...]
#
# A figure line is "label   123.4 ms ..." (a label, two spaces or more or a colon, a number and
# "ms");
# lines with the same label are paired. Default: 5 pairs.
set -e
pairs=5
if [ "$1" = "-n" ]; then
    pairs=$2
    shift 2
fi
[ $# -ge 2 ] || { echo "usage: $0 [-n PAIRS] OLD NEW [ARGUMENTS...]" >&2; exit 2; }
old=$1
new=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

figures() {
    # label<TAB>milliseconds, for every line whose first number is followed by "ms"
    sed -n -e 's/^[[:space:]]*\([A-Za-z][^:]*\):[[:space:]]\{1,\}\([0-9][0-9.]*\) ms.*/\1\t\2/p' \
        -e 's/^[[:space:]]*\([A-Za-z][^:]*[A-Za-z0-9)]\)[[:space:]]\{2,\}\([0-9][0-9.]*\) ms.*/\1\t\2/p'
}

i=0
while [ $i -lt "$pairs" ]; do
    "$old" "$@" 2>/dev/null | figures >"$work/old.$i"
    "$new" "$@" 2>/dev/null | figures >"$work/new.$i"
    i=$((i + 1))
done

cat "$work"/old.* "$work"/new.* | cut -f1 | sort -u | while IFS= read -r label; do
    awk -F '\t' -v label="$label" -v pairs="$pairs" -v work="$work" '
        function median(a, n,   i, j, t) {
            for (i = 1; i <= n; i++)
                for (j = i + 1; j <= n; j++)
                    if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
            return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
        }
        BEGIN {
            n = 0
            for (p = 0; p < pairs; p++) {
                o = ""; w = ""
                while ((getline line < (work "/old." p)) > 0) {
                    split(line, f, "\t"); if (f[1] == label && o == "") o = f[2]
                }
                close(work "/old." p)
                while ((getline line < (work "/new." p)) > 0) {
                    split(line, f, "\t"); if (f[1] == label && w == "") w = f[2]
                }
                close(work "/new." p)
                if (o == "" || w == "") continue
                n++; olds[n] = o + 0; news[n] = w + 0; ratios[n] = o > 0 ? w / o : 0
            }
            if (n == 0) exit
            printf "%-40s old %9.2f ms | new %9.2f ms   new/old %.2f (median of %d pair ratios)\n",
                label, median(olds, n), median(news, n), median(ratios, n), n
        }'
done
