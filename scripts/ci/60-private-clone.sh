#!/bin/sh
# The tests that run a child as another user (ctest label other-user), from a clone of the
# repository in a fresh folder of mode 0700 whose name holds a space and accents, as a clone in
# root's home folder (mode 0700 on Debian) is: that user cannot enter the checkout, and whatever
# its child needs must come from elsewhere. Builds only those suites in the clone, plain and with
# the sanitizers (scripts/sanitized-tests.sh of the clone), and runs them there. The clone holds
# the commit checked out here, with the changes not yet committed and the files git does not
# ignore. Exits 77 (skipped) where no child can run as another user.
set -eu
cd "$(dirname "$0")/../.."
root=$PWD

skip() {
    echo "SKIP: $*"
    exit 77
}
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

[ "$(id -u)" -eq 0 ] || skip "only root may run a child as another user"
[ -e .git ] || skip "$root is not a git checkout: nothing to clone"

# Beneath the checkout's folder `build`, which git ignores: the clone's sources are then beneath
# the checkout too, and ccache (scripts/test.sh) serves their compilations from the checkout's
# own builds.
mkdir -p "$root/build"
work=$(mktemp -d "$root/build/private-clone.XXXXXX")
trap 'rm -rf "$work"' EXIT
private="$work/Mes dépôts à moi"
mkdir -m 0700 "$private"
clone=$private/pluvo
echo "== clone into $clone"
git init --quiet "$clone"
git -C "$clone" fetch --quiet "$root" HEAD
git -C "$clone" checkout --quiet --detach FETCH_HEAD
if ! git diff --quiet HEAD; then
    echo "== with the changes not yet committed"
    git diff --binary HEAD | git -C "$clone" apply --binary
fi
git ls-files -z --others --exclude-standard | tar --null -T - -cf - | tar -xf - -C "$clone"

# The tests of the label, and the programs that run them: <suite>_other_user runs <suite>.
cmake -S "$clone" -B "$clone/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLUVO_BUILD_TESTS=ON \
    -DPLUVO_BUILD_BENCH=OFF >"$work/configure.log" || {
    cat "$work/configure.log"
    fail "cmake cannot configure the clone"
}
targets=$(cd "$clone/build" && ctest -N -L other-user |
    sed -n 's/^ *Test *#[0-9]*: \(.*\)_other_user$/\1/p' | tr '\n' ' ')
[ -n "$targets" ] || fail "no test has the label other-user"
echo "== suites: $targets"

# Prints what ctest said and its summary line; a run whose tests were skipped is a skip.
verdict() {
    sed -n '/^Test project/,$p' "$2"
    grep -q '(Skipped)$' "$2" && skip "$1: the tests of another user were skipped here"
    echo "== $1: $(grep '% tests passed' "$2")"
}

echo "== plain build"
# shellcheck disable=SC2086 # the targets are words
cmake --build "$clone/build" -j"$(nproc)" --target $targets
(cd "$clone/build" && QT_QPA_PLATFORM=offscreen ctest --no-tests=error --output-on-failure \
    -L other-user) >"$work/plain.log" 2>&1 || {
    cat "$work/plain.log"
    fail "the tests of another user fail from a private clone"
}
verdict "plain build" "$work/plain.log"

echo "== sanitized build"
PLUVO_ASAN_BUILD_DIR=build-asan PLUVO_ASAN_TARGETS=$targets PLUVO_ASAN_LABEL=other-user \
    sh "$clone/scripts/sanitized-tests.sh" >"$work/sanitized.log" 2>&1 || {
    cat "$work/sanitized.log"
    fail "the tests of another user fail under the sanitizers from a private clone"
}
verdict "sanitized build" "$work/sanitized.log"
echo "== the tests of another user pass from a clone in a folder of mode 0700"
