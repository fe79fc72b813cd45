#!/bin/sh
# Builds Pluvo and starts it. On a first run, when no wiki is remembered yet, the example wiki of
# examples/carnet is copied into the user's data folder (~/.local/share/Halvek/Pluvo/carnet) and
# Pluvo opens that copy on its page « Accueil »; the checkout is never written to.
set -e
cd "$(dirname "$0")/.."
sh scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLUVO_BUILD_TESTS=OFF -DPLUVO_BUILD_BENCH=OFF
cmake --build build -j"$(nproc)" --target pluvo pluvo-first-run
./build/tools/pluvo-first-run "$PWD/examples/carnet" || true
exec ./build/app/pluvo "$@"
