#!/bin/sh
# Checks the desktop entry and the AppStream metainfo with their validators, then installs the
# build into a temporary folder and checks what lands there.
# Usage: tests/validate_desktop.sh SOURCE_DIR BUILD_DIR VERSION
# Exits 77 (skipped) only when a validator is not installed.
set -u
src=$1
build=$2
version=$3
id=org.halvek.Pluvo

for tool in desktop-file-validate appstreamcli; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIP: $tool is not installed (packages desktop-file-utils, appstream)"
        exit 77
    fi
done

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# desktop-file-validate prints "error:" and "warning:" lines (and "hint:" lines, which are
# advice only); appstreamcli prints E:, W: and I: lines, and --strict fails on any of them.
check_desktop() {
    out=$(desktop-file-validate "$1" 2>&1)
    rc=$?
    [ -n "$out" ] && echo "$out"
    if [ $rc -ne 0 ] || echo "$out" | grep -Eq '(error|warning):'; then
        fail "desktop-file-validate $1"
    fi
}
check_metainfo() {
    out=$(appstreamcli validate --no-net --strict "$1" 2>&1)
    rc=$?
    echo "$out"
    if [ $rc -ne 0 ] || echo "$out" | grep -Eq '^[EWI]:'; then
        fail "appstreamcli validate --no-net $1"
    fi
}

echo "== validators on the source files"
check_desktop "$src/resources/$id.desktop"
check_metainfo "$src/resources/$id.metainfo.xml"

# Every screenshot of the metainfo is a picture of doc/ (by its name at the end of the address)
# of the size the metainfo gives, with a caption in English and in French.
metainfo=$src/resources/$id.metainfo.xml
shots=$(grep -c '<image type="source"' "$metainfo")
[ "$shots" -gt 0 ] || fail "the metainfo has no screenshot"
[ "$(grep -c '<caption>' "$metainfo")" -eq "$shots" ] || fail "a screenshot has no English caption"
[ "$(grep -c '<caption xml:lang="fr">' "$metainfo")" -eq "$shots" ] || fail "a screenshot has no French caption"
sed -n 's|.*<image type="source" width="\([0-9]*\)" height="\([0-9]*\)">https://[^<]*/doc/\([^</]*\.png\)</image>.*|\3 \1 \2|p' \
    "$metainfo" >"${TMPDIR:-/tmp}/pluvo-shots.$$"
[ "$(wc -l <"${TMPDIR:-/tmp}/pluvo-shots.$$")" -eq "$shots" ] || fail "a screenshot is not an https address of a picture of doc/"
while read -r name width height; do
    picture=$src/doc/$name
    if [ ! -s "$picture" ]; then
        fail "the metainfo shows $name, which doc/ does not hold"
        continue
    fi
    size=$(file -b "$picture" | sed -n 's/^PNG image data, \([0-9]*\) x \([0-9]*\),.*/\1 \2/p')
    [ "$size" = "$width $height" ] || fail "doc/$name is $size, the metainfo says $width x $height"
done <"${TMPDIR:-/tmp}/pluvo-shots.$$"
rm -f "${TMPDIR:-/tmp}/pluvo-shots.$$"
# What the description says the program does.
for word in search recherche history historique sync synchronisation rename Renommer French français; do
    grep -qi "$word" "$metainfo" || fail "the metainfo's description does not mention « $word »"
done

# The metainfo must state the version the build carries.
grep -q "<release version=\"$version\"" "$src/resources/$id.metainfo.xml" ||
    fail "the metainfo has no release $version"

echo "== cmake --install into a temporary DESTDIR"
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT
if ! DESTDIR="$dest" cmake --install "$build" --prefix /usr >"$dest.log" 2>&1; then
    cat "$dest.log"
    rm -f "$dest.log"
    fail "cmake --install"
    exit 1
fi
rm -f "$dest.log"
root=$dest/usr

for f in bin/pluvo bin/pluvo-export bin/pluvo-search bin/pluvo-rename bin/pluvo-sync; do
    [ -x "$root/$f" ] || fail "$f is not installed as an executable"
done
for f in share/applications/$id.desktop share/metainfo/$id.metainfo.xml \
         share/icons/hicolor/48x48/apps/$id.png; do
    [ -s "$root/$f" ] || fail "$f is not installed"
done
# Only the four programs go to bin: not the first-run helper, nor tests or benchmarks.
extra=$(ls "$root/bin" | grep -vxE 'pluvo|pluvo-export|pluvo-search|pluvo-rename|pluvo-sync')
[ -z "$extra" ] || fail "unexpected programs installed in bin: $extra"
stray=$(find "$dest" -name 'pluvo-first-run' -o -name 'tst_*' -o -name 'bench_*')
[ -z "$stray" ] || fail "helper, test or benchmark files installed: $stray"

# The installed icon is the 48x48 PNG the hicolor folder promises.
if [ -s "$root/share/icons/hicolor/48x48/apps/$id.png" ]; then
    head -c 24 "$root/share/icons/hicolor/48x48/apps/$id.png" | od -An -tx1 | tr -d ' \n' |
        grep -qx '89504e470d0a1a0a0000000d494844520000003000000030' ||
        fail "the installed icon is not a 48x48 PNG"
fi

# The desktop entry starts the installed program and names the installed icon; the metainfo
# launches the installed desktop entry.
desktop=$root/share/applications/$id.desktop
exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
[ -n "$exec_name" ] && [ -x "$root/bin/$exec_name" ] || fail "Exec=$exec_name is not an installed program"
grep -qx "Icon=$id" "$desktop" || fail "the desktop entry does not name the icon $id"
# A folder given to the entry (a file manager's « Ouvrir avec ») is the wiki to open.
grep -qx "Exec=pluvo %f" "$desktop" || fail "the desktop entry does not pass a folder to pluvo"
# « Découvrir l'exemple » copies the installed example wiki.
for page in Accueil Tomates category_Légumes; do
    [ -f "$root/share/pluvo/carnet/$page" ] || fail "the example wiki has no page $page installed"
done
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" \
    "$root/share/metainfo/$id.metainfo.xml" || fail "the metainfo does not launch $id.desktop"

echo "== validators on the installed tree"
check_desktop "$desktop"
out=$(appstreamcli validate-tree --no-net --strict "$dest" 2>&1)
rc=$?
echo "$out"
if [ $rc -ne 0 ] || echo "$out" | grep -Eq '^[EWI]:'; then
    fail "appstreamcli validate-tree --no-net"
fi

echo "== the installed exporter runs"
if [ -x "$root/bin/pluvo-export" ]; then
    out=$("$root/bin/pluvo-export" --version 2>&1)
    rc=$?
    echo "$out"
    [ $rc -eq 0 ] || fail "pluvo-export --version exited with $rc"
    echo "$out" | grep -qF "$version" || fail "pluvo-export --version does not print $version"
fi

if [ $failures -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "all desktop and install checks passed"
