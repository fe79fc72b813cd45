#!/bin/sh
# The end-to-end test on a real display (tests/e2e/run-e2e.sh): the real pluvo of the folder
# build (or $PLUVO_BUILD_DIR), which scripts/test.sh has just built, under Xvfb, driven by key
# presses. Bounded to 5 minutes as a whole; each of its waits is bounded too.
set -eu
cd "$(dirname "$0")/../.."
timeout -k 10 300 sh tests/e2e/run-e2e.sh
