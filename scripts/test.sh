#!/bin/sh
# Builds Pluvo and runs every test: the test suites, built once with AddressSanitizer and
# UndefinedBehaviorSanitizer (scripts/sanitized-tests.sh, in the folder build-asan), then each
# further check of scripts/ci/ in the order of its name. The folder `build` holds the programs as
# they are shipped, the benchmarks and the manual pages, which the further checks use (the
# end-to-end test, the package). A run that finds no test fails. The last line counts what
# really ran: each test of ctest, and each further check. A test or a check that exits with 77
# could not run here: it is counted as skipped (and its "SKIP" lines say why), never as passed.
set -e
cd "$(dirname "$0")/.."
sh scripts/setup.sh
# The further checks build the same sources again: the clone of scripts/ci/60-private-clone.sh
# takes through ccache what the builds here compiled. Paths under the checkout are written
# relative to it, so that a copy of the sources elsewhere beneath it gives the same compilations.
# Only build folders configured from now on take the launcher from the environment.
if command -v ccache >/dev/null 2>&1; then
    export CMAKE_CXX_COMPILER_LAUNCHER=ccache CMAKE_C_COMPILER_LAUNCHER=ccache
    export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
fi
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLUVO_BUILD_TESTS=OFF -DPLUVO_BUILD_BENCH=ON
cmake --build build -j"$(nproc)"
set +e

log=$(mktemp)
trap 'rm -f "$log"' EXIT
passed=0
failed=0
skipped=0

# ctest's summary line: "100% tests passed, 0 tests failed out of 14". The sanitized build
# and its run print as they go.
{
    sh scripts/sanitized-tests.sh
    echo "sanitized-tests: exit code $?"
} 2>&1 | tee "$log"
status=$(sed -n 's/^sanitized-tests: exit code //p' "$log")
[ -n "$status" ] || status=1
summary=$(sed -n 's/^[0-9]*% tests passed, \([0-9]*\) tests\{0,1\} failed out of \([0-9]*\)$/\1 \2/p' "$log" |
    tail -n 1)
# A skipped test (exit code 77: a tool missing, no other user) counts among ctest's passed
# ones; not here.
skipped=$(grep -c '^[[:space:]]*[0-9]* - .* (Skipped)$' "$log")
# What was skipped and why, in skipped tests and in tests that passed: the "SKIP" lines of their
# output, which ctest keeps in its log.
skips=$(awk '/^[0-9]+\/[0-9]+ Test: /{name=$3} /^SKIP/{print "   " name ": " $0}' \
    build-asan/Testing/Temporary/LastTest.log 2>/dev/null)
if [ -n "$summary" ]; then
    set -- $summary
    failed=$((failed + $1))
    passed=$((passed + $2 - $1 - skipped))
    [ "$skipped" -eq 0 ] || echo "== $skipped test(s) skipped, not counted"
    [ -z "$skips" ] || printf '== skipped here:\n%s\n' "$skips"
    if [ "$2" -eq 0 ]; then
        echo "FAIL: ctest ran no test"
        failed=$((failed + 1))
    elif [ $status -ne 0 ] && [ "$1" -eq 0 ]; then
        echo "FAIL: ctest exited with $status"
        failed=$((failed + 1))
    fi
else
    echo "FAIL: ctest ran no test (exit code $status)"
    failed=$((failed + 1))
fi

steps=0
for step in scripts/ci/*.sh; do
    [ -e "$step" ] || continue
    steps=$((steps + 1))
    echo "== $step"
    sh "$step"
    status=$?
    if [ $status -eq 0 ]; then
        passed=$((passed + 1))
    elif [ $status -eq 77 ]; then
        echo "SKIP: $step could not run here, not counted"
        skipped=$((skipped + 1))
    else
        echo "FAIL: $step"
        failed=$((failed + 1))
    fi
done
if [ $steps -eq 0 ]; then
    echo "FAIL: no further check in scripts/ci/"
    failed=$((failed + 1))
fi

echo
if [ "$skipped" -eq 0 ]; then
    echo "checks: $passed passed, $failed failed"
else
    echo "checks: $passed passed, $failed failed, $skipped skipped"
fi
[ $failed -eq 0 ]
