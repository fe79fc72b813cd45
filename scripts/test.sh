#!/bin/sh
# Builds Pluvo with its tests and runs every test: the test suites, then each further check
# of scripts/ci/ in the order of its name.
set -e
cd "$(dirname "$0")/.."
sh scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)")
steps=1
for step in scripts/ci/*.sh; do
    [ -e "$step" ] || continue
    echo "== $step"
    sh "$step"
    steps=$((steps + 1))
done
echo
echo "checks: $steps passed, 0 failed"
