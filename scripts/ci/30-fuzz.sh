#!/bin/sh
# Builds the libFuzzer targets of fuzz/ with clang in the folder build-fuzz (or
# $PLUVO_FUZZ_BUILD_DIR), replays each target's corpus, then fuzzes each target for a bounded
# time ($PLUVO_FUZZ_SECONDS, 60 by default). Any finding fails the run: a crash, a sanitizer
# report, a rendering that differs from the reference, a list of links that breaks its rules,
# or a rendering far slower per character than the others (see fuzz/fuzz_wikitohtml.cpp).
#
# A finding is saved as build-fuzz/findings/crash-<sha1> (and printed below in base64, for a
# run whose folder is gone). To keep it as a regression case, once the fault is fixed:
#   cp build-fuzz/findings/crash-<sha1> fuzz/corpus/<target>/<what-it-shows>
#   (or: echo '<base64>' | base64 -d > fuzz/corpus/<target>/<what-it-shows>)
#   build-fuzz/fuzz/fuzz_<target> fuzz/corpus/<target>/<what-it-shows>   # now passes
# and commit the file: every run replays the corpus first. Keep corpus files small (minimize
# with fuzz_<target> -minimize_crash=1 -runs=10000 FILE, which writes minimized-from-* files).
set -eu
cd "$(dirname "$0")/../.."
root=$PWD
build=${PLUVO_FUZZ_BUILD_DIR:-build-fuzz}
case $build in /*) ;; *) build=$root/$build ;; esac
seconds=${PLUVO_FUZZ_SECONDS:-60}

CC=clang CXX=clang++ cmake -S . -B "$build" -DPLUVO_BUILD_FUZZ=ON -DPLUVO_BUILD_TESTS=OFF \
    -DPLUVO_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
cmake --build "$build" -j"$(nproc)" --target fuzz_wikitohtml fuzz_extractlinks

findings=$build/findings
rm -rf "$findings"
mkdir -p "$findings"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Deterministic leak checks and a report on the first error.
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:print_stacktrace=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

show_findings() {
    for f in "$findings"/*; do
        [ -e "$f" ] || continue
        echo "== finding $f (base64):"
        base64 -w 0 "$f"
        echo
    done
}

targets="wikitohtml extractlinks"
for target in $targets; do
    echo "== fuzz_$target: the corpus and its regression cases"
    if ! "$build/fuzz/fuzz_$target" -rss_limit_mb=2048 -timeout=60 -artifact_prefix="$findings/" \
        "$root/fuzz/corpus/$target"/* >"$work/replay.log" 2>&1; then
        cat "$work/replay.log"
        show_findings
        echo "FAIL: fuzz_$target fails on its corpus" >&2
        exit 1
    fi
done

# The targets are fuzzed side by side, one a processor. New inputs go to a temporary folder
# (first), the repository's corpus seeds them.
for target in $targets; do
    echo "== fuzz_$target: fuzzing for $seconds s"
    mkdir -p "$work/$target"
    (set +e
    cd "$work" && "$build/fuzz/fuzz_$target" -dict="$root/fuzz/markup.dict" \
        -max_total_time="$seconds" -max_len=8192 -rss_limit_mb=2048 -timeout=60 \
        -print_final_stats=1 -artifact_prefix="$findings/" "$work/$target" \
        "$root/fuzz/corpus/$target" >"$work/fuzz-$target.log" 2>&1
    echo $? >"$work/fuzz-$target.status") &
done
wait
for target in $targets; do
    if [ "$(cat "$work/fuzz-$target.status")" != 0 ]; then
        # The last lines hold the finding and its stack.
        tail -n 80 "$work/fuzz-$target.log"
        show_findings
        echo "FAIL: fuzz_$target found a fault" >&2
        exit 1
    fi
    echo "== fuzz_$target:"
    grep -E '^(Done|stat::(number_of_executed_units|average_exec_per_sec|new_units_added|peak_rss_mb))' \
        "$work/fuzz-$target.log" || true
done

# The timing check can fire: with the reference renderer timed instead, whose regular
# expressions rescan the text from every unclosed "[[", 4096 opening brackets are flagged.
echo "== fuzz_wikitohtml: the timing check flags a quadratic renderer"
{ printf '\000'; head -c 4096 /dev/zero | tr '\000' '['; } >"$work/quadratic" # UTF-8 text
if PLUVO_FUZZ_TIME_REFERENCE=1 "$build/fuzz/fuzz_wikitohtml" -artifact_prefix="$work/" \
    "$work/quadratic" >"$work/self.log" 2>&1; then
    cat "$work/self.log"
    echo "FAIL: the timing check did not flag the quadratic reference renderer" >&2
    exit 1
fi
grep -q 'rendering time per character far above the median' "$work/self.log" || {
    cat "$work/self.log"
    echo "FAIL: the quadratic reference renderer failed for another reason" >&2
    exit 1
}
echo "== fuzzing found nothing"
