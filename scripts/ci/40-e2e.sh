#!/bin/sh
# The end-to-end test on a real display (tests/e2e/run-e2e.sh): the real pluvo of the folder
# build (or $PLUVO_BUILD_DIR), which scripts/test.sh has just built, under Xvfb, driven by key
# presses. Bounded to 5 minutes as a whole; each of its waits is bounded too. Then a first start
# with no settings (tests/e2e/welcome.sh): the welcome, and « Découvrir l'exemple » with the
# example the build tree holds beside the program (scripts/ci/50-package.sh runs it again on the
# installed package).
set -eu
cd "$(dirname "$0")/../.."
timeout -k 10 300 sh tests/e2e/run-e2e.sh
build=${PLUVO_BUILD_DIR:-build}
timeout -k 10 120 sh tests/e2e/welcome.sh "$build/app/pluvo" "$build/share/pluvo/carnet"
