#!/bin/sh
# Remakes the README's pictures from the real programs:
#   doc/screenshot-window.png  pluvo under Xvfb on a copy of examples/carnet, the category
#                              "Légumes" unfolded and the page "Tomates" open;
#   doc/screenshot-search.png  the same window with the « Recherche » panel: the results of
#                              "arrosage" and the pages that link to "Tomates";
#   doc/screenshot-editor.png  the page "Tomates" in the editor, its markup highlighted, with the
#                              find bar open on « feuilles »;
#   doc/screenshot-history.png « Historique de la page » of "Tomates" after edits made on two
#                              machines: the versions and the words that changed;
#   doc/screenshot-export.png  the page "Tomates" exported by pluvo-export, in headless Chromium.
# Builds pluvo and pluvo-export in the folder `build` (or $PLUVO_BUILD_DIR) when needed and
# installs the tools it uses. Usage: sh scripts/screenshots.sh
set -eu
cd "$(dirname "$0")/.."
root=$PWD
build=${PLUVO_BUILD_DIR:-build}
case $build in /*) ;; *) build=$root/$build ;; esac

if [ -z "${PLUVO_SHOTS_UNDER_XVFB:-}" ]; then
    sh scripts/setup.sh xvfb xauth xdotool imagemagick chromium fonts-dejavu-core git
    if [ ! -f "$build/CMakeCache.txt" ]; then
        cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
    fi
    cmake --build "$build" -j"$(nproc)" --target pluvo pluvo-export
    # A display of our own, 24 bits deep, larger than the window.
    PLUVO_SHOTS_UNDER_XVFB=1 PLUVO_BUILD_DIR=$build \
        exec xvfb-run -a -n 147 -s "-screen 0 1100x700x24 -nolisten tcp -noreset" sh "$0"
fi

mkdir -p doc
work=$(mktemp -d)
pluvo_pid=
cleanup() {
    if [ -n "$pluvo_pid" ]; then
        kill "$pluvo_pid" 2>/dev/null || true
        wait "$pluvo_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# PNG files without the time chunks, so that unchanged pictures keep the same bytes.
save_png() {
    convert "$1" -strip -define png:exclude-chunks=date,time "$2"
}

# Starts Pluvo on the copy of the example wiki with "Tomates" open (and the settings lines
# given), at a fixed size whatever size the first run gives the window on this display; sets
# $wid to its window.
start_pluvo() {
    {
        echo "[General]"
        echo "lastWikiLocation=$work/carnet"
        echo "lastOpenedPages=Tomates"
        for line in "$@"; do echo "$line"; done
    } >"$XDG_CONFIG_HOME/Halvek/Pluvo.conf"
    "$build/app/pluvo" &
    pluvo_pid=$!
    wid=$(xdotool search --sync --onlyvisible --name '^Pluvo - carnet$' | head -n 1)
    xdotool windowsize --sync "$wid" 1000 620
    sleep 1
}
# Moves the mouse out of the window (so that nothing shows a hover) and saves the window given
# as doc/screenshot-NAME.png.
shoot() {
    xdotool mousemove 1099 699
    sleep 0.7
    import -window "$1" "$work/$2.png"
    save_png "$work/$2.png" "doc/screenshot-$2.png"
}
stop_pluvo() {
    kill "$pluvo_pid"
    wait "$pluvo_pid" 2>/dev/null || true
    pluvo_pid=
}

cp -r examples/carnet "$work/carnet"
export XDG_CONFIG_HOME="$work/config"
mkdir -p "$XDG_CONFIG_HOME/Halvek"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
# The search index goes to a cache of our own, not the user's.
export XDG_CACHE_HOME="$work/cache"
unset QT_QPA_PLATFORM
export LC_ALL=C.UTF-8

# --- The window -----------------------------------------------------------------------------
start_pluvo
# A click gives the tree the focus; Home selects its first row, the category "Légumes", and
# the Right arrow key unfolds it.
xdotool mousemove --window "$wid" 60 32 click 1
sleep 0.3
xdotool key --window "$wid" Home Right
sleep 0.3
shoot "$wid" window
stop_pluvo

# --- The search panel -----------------------------------------------------------------------
start_pluvo showSearch=true
xdotool windowfocus --sync "$wid"
# Ctrl+Shift+F puts the cursor in the panel's field; the results follow the typing.
xdotool key --window "$wid" ctrl+shift+f
sleep 0.3
xdotool type --window "$wid" --delay 40 "arrosage"
sleep 2
shoot "$wid" search
stop_pluvo

# --- The editor ---------------------------------------------------------------------------
# "Tomates" in the editor (Ctrl+D), its markup highlighted (links and their labels, tags, the
# headings, ##body## and ----), with the find bar (Ctrl+F) open on « feuilles »: three matches.
start_pluvo
xdotool windowfocus --sync "$wid"
xdotool key --window "$wid" ctrl+d
sleep 0.5
xdotool key --window "$wid" ctrl+f
sleep 0.3
xdotool type --window "$wid" --delay 40 "feuilles"
sleep 1
shoot "$wid" editor
stop_pluvo

# --- The history of a page -----------------------------------------------------------------
# Three versions of "Tomates" made with the git command, as two machines would have made them;
# Wiki > Historique des versions (Alt+W, H) takes up that repository, Ctrl+Shift+H shows the
# history of the current tab's page.
tomates=$work/carnet/Tomates
commit_as() {
    GIT_AUTHOR_NAME=Camille GIT_AUTHOR_EMAIL=camille@example.invalid \
        GIT_COMMITTER_NAME=Camille GIT_COMMITTER_EMAIL=camille@example.invalid \
        GIT_AUTHOR_DATE="$2" GIT_COMMITTER_DATE="$2" \
        git -C "$work/carnet" commit -q -a -m "Pluvo : « Tomates »" -m "Pluvo-Machine: $1"
}
git -C "$work/carnet" init -q
git -C "$work/carnet" add -A
commit_as portable "2026-06-02T08:15:00"
sed -i -e "s/^Exposition : plein soleil$/Exposition : plein soleil, à l'abri du vent/" \
    -e 's/pincer les gourmands chaque semaine/pincer les gourmands tous les trois jours/' "$tomates"
commit_as portable "2026-06-12T19:40:00"
sed -i 's/et ne jamais mouiller le feuillage/et arroser le matin, au pied/' "$tomates"
commit_as bureau "2026-07-03T07:05:00"
start_pluvo
xdotool windowfocus --sync "$wid"
xdotool key --window "$wid" alt+w
sleep 0.3
xdotool key h
sleep 1
xdotool key --window "$wid" ctrl+shift+h
history=$(xdotool search --sync --onlyvisible --name '^Historique de la page' | head -n 1)
xdotool windowsize --sync "$history" 940 420
sleep 1
shoot "$history" history
stop_pluvo

# --- An exported page -----------------------------------------------------------------------
"$build/tools/pluvo-export" --name "Carnet du potager" "$work/carnet" "$work/html"
page="$work/html/Tomates.html"
[ -f "$page" ] || { echo "pluvo-export wrote no Tomates.html" >&2; exit 1; }
chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync \
    --hide-scrollbars --user-data-dir="$work/chromium" --window-size=1000,700 \
    --screenshot="$work/export.png" "file://$page" 2>"$work/chromium.log" ||
    { cat "$work/chromium.log" >&2; exit 1; }
save_png "$work/export.png" doc/screenshot-export.png

echo "Wrote doc/screenshot-window.png, doc/screenshot-search.png, doc/screenshot-editor.png," \
    "doc/screenshot-history.png and doc/screenshot-export.png"
