#!/bin/sh
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer in the folder
# build-asan (or $PLUVO_ASAN_BUILD_DIR) and runs the whole test suite there: the run of the
# suites of scripts/test.sh, which builds them only so. Any report fails the run: memory
# errors, undefined behaviour, and leaks found by LeakSanitizer at exit, except Qt's own
# one-time allocations listed with their reasons in tests/lsan.supp.
# $PLUVO_ASAN_TARGETS (targets to build) and $PLUVO_ASAN_LABEL (ctest label of the tests to
# run) narrow the run down.
set -eu
cd "$(dirname "$0")/.."
root=$PWD
build=${PLUVO_ASAN_BUILD_DIR:-build-asan}
targets=${PLUVO_ASAN_TARGETS:-}
label=${PLUVO_ASAN_LABEL:-}

# Line tables only (-g1): what the reports need for their file and line, at a lower cost
# than whole debug information; gold links the 60 and more programs faster than ld.bfd.
cmake -S . -B "$build" -DPLUVO_SANITIZE=ON -DPLUVO_BUILD_TESTS=ON -DPLUVO_BUILD_BENCH=OFF \
    -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1 \
    -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=gold
# shellcheck disable=SC2086 # the targets are words
cmake --build "$build" -j"$(nproc)" ${targets:+--target $targets}

# Allocation stacks come from the fast unwinder (frame pointers), which stops at the first
# frame inside Qt's libraries: tests/lsan.supp says how its rules match that. For the whole
# stack of a report, run the test again with fast_unwind_on_malloc=0 added (three times
# slower). detect_leaks=1 with exitcode 23: a leak fails the test binary even when all its
# tests passed. UBSan stops at its first report (-fno-sanitize-recover) and prints where.
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=0:print_stacktrace=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
# Sanitized code runs several times slower: Qt Test's limit of 300 s for one test function (all
# its rows) is meant for plain builds.
export QTEST_FUNCTION_TIMEOUT=900000
# The path is quoted: the runtimes split their options at spaces, commas and colons too.
case $root in
*'"'*) quote="'" ;;
*) quote='"' ;;
esac
export LSAN_OPTIONS="suppressions=$quote$root/tests/lsan.supp$quote:print_suppressions=0"
cd "$build"
ctest --no-tests=error --output-on-failure -j"$(nproc)" ${label:+-L "$label"}
