#!/bin/sh
# Builds the Debian package from the folder `build` (which scripts/test.sh has just built) and
# inspects it: its fields and files, its manual pages rendered by man, and lintian, which must
# report no error and no warning; in CI, as root, installs it with apt-get, runs the installed
# exporter, and starts the installed pluvo with no settings under Xvfb (tests/e2e/welcome.sh): the
# welcome, and « Découvrir l'exemple » with the example wiki of the package.
# PLUVO_BUILD_DIR names another build folder.
set -eu
cd "$(dirname "$0")/../.."
build=${PLUVO_BUILD_DIR:-build}

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

rm -f "$build"/pluvo_*.deb
(cd "$build" && cpack -G DEB)
set -- "$build"/pluvo_*.deb
[ $# -eq 1 ] && [ -f "$1" ] || fail "cpack made no single $build/pluvo_*.deb"
deb=$1
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
arch=$(dpkg --print-architecture)
[ "$deb" = "$build/pluvo_${version}_${arch}.deb" ] || fail "unexpected file name $deb"

echo "== dpkg-deb -I $deb"
dpkg-deb -I "$deb"
[ "$(dpkg-deb -f "$deb" Package)" = pluvo ] || fail "the package is not named pluvo"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package version is not $version"
depends=$(dpkg-deb -f "$deb" Depends)
# Computed by dpkg-shlibdeps: versioned dependencies on the C library and on Qt's libraries.
echo "$depends" | grep -Eq '(^|, )libc6 \(>= ' || fail "Depends was not computed: $depends"
for lib in libqt5core5a libqt5gui5 libqt5widgets5 libxapian30 libgit2-1.5 libkf5sonnetcore5; do
    echo "$depends" | grep -Eq "(^|, )$lib \\(>= " || fail "Depends lacks $lib: $depends"
done
# The spelling check works only with Sonnet's hunspell plugin and the French dictionary.
recommends=$(dpkg-deb -f "$deb" Recommends)
for p in sonnet-plugins hunspell-fr; do
    echo "$recommends" | grep -Eq "(^|, )$p(,|$)" || fail "Recommends lacks $p: $recommends"
done

echo "== dpkg-deb -c $deb"
contents=$(dpkg-deb -c "$deb" | awk '{print $NF}')
echo "$contents"
for f in usr/bin/pluvo usr/bin/pluvo-export usr/bin/pluvo-search usr/bin/pluvo-rename usr/bin/pluvo-sync \
         usr/share/applications/org.halvek.Pluvo.desktop \
         usr/share/metainfo/org.halvek.Pluvo.metainfo.xml \
         usr/share/icons/hicolor/scalable/apps/org.halvek.Pluvo.svg \
         usr/share/doc/pluvo/copyright usr/share/doc/pluvo/changelog.gz \
         usr/share/pluvo/carnet/Accueil usr/share/pluvo/carnet/Tomates; do
    echo "$contents" | grep -qx "\./$f" || fail "$f is not in the package"
done
for size in 16 22 24 32 48 64 128 256; do
    f=usr/share/icons/hicolor/${size}x${size}/apps/org.halvek.Pluvo.png
    echo "$contents" | grep -qx "\./$f" || fail "$f is not in the package"
done

# Every program has its manual page, in French, which man renders without a warning.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work/root"
for program in "$work"/root/usr/bin/*; do
    name=$(basename "$program")
    page=$work/root/usr/share/man/man1/$name.1.gz
    [ -s "$page" ] || fail "no manual page for $name"
    LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" >"$work/page.txt" 2>"$work/warnings" ||
        fail "man cannot render the page of $name: $(cat "$work/warnings")"
    [ ! -s "$work/warnings" ] || fail "man warns about the page of $name: $(cat "$work/warnings")"
    grep -qx "NOM" "$work/page.txt" && grep -q "$name" "$work/page.txt" ||
        fail "the page of $name renders as: $(cat "$work/page.txt")"
    ! grep -q 'Ã\|??' "$work/page.txt" || fail "the page of $name has garbled accents"
    echo "== man -l $name.1.gz: $(sed -n '4p' "$work/page.txt" | sed 's/^ *//')"
done

# lintian: no error and no warning; the information tags are shown too.
echo "== lintian $deb"
lintian --display-info --fail-on error,warning "$deb" || fail "lintian reports errors or warnings"
if echo "$contents" | grep -Eq 'pluvo-first-run|/tst_|/bench_'; then
    fail "the package holds a helper, a test or a benchmark"
fi

if [ "$(id -u)" -ne 0 ] || [ -z "${CI:-}" ]; then
    echo "== not installing the package (done only as root in CI)"
    exit 0
fi

echo "== apt-get install ./$deb"
DEBIAN_FRONTEND=noninteractive apt-get install -y "./$deb"
[ "$(dpkg-query -W -f='${Status}' pluvo)" = "install ok installed" ] || fail "pluvo is not installed"
out=$(/usr/bin/pluvo-export --version) || fail "/usr/bin/pluvo-export --version failed"
echo "$out"
echo "$out" | grep -qF "$version" || fail "pluvo-export --version does not print $version"
for program in /usr/bin/pluvo /usr/bin/pluvo-export /usr/bin/pluvo-search /usr/bin/pluvo-rename /usr/bin/pluvo-sync; do
    if ldd "$program" | grep -q 'not found'; then
        ldd "$program"
        fail "$program misses a library"
    fi
done
[ -s /usr/share/icons/hicolor/48x48/apps/org.halvek.Pluvo.png ] || fail "the icon is not installed"
timeout -k 10 120 sh tests/e2e/welcome.sh /usr/bin/pluvo /usr/share/pluvo/carnet ||
    fail "the installed pluvo does not welcome a first start with its example"
DEBIAN_FRONTEND=noninteractive apt-get remove -y pluvo
echo "== the package installs and its exporter runs"
