#!/bin/sh
# End-to-end test on a real display: starts the real pluvo binary under Xvfb, with a small
# window manager (so that closing the window goes through WM_DELETE_WINDOW, as a user's click
# on the close button does), on the copy of examples/carnet that pluvo-first-run makes in the
# user's data folder, as scripts/run.sh does. It drives Pluvo with real key presses, then checks
# the files and the settings it leaves:
#   Alt+A, Return   hides the tips panel (Affichage > Astuces)
#   Ctrl+D          edits the open page « Tomates », typed text goes into it
#   Ctrl+D          saves it and shows it rendered
#   Ctrl+G          writes the page « index » and opens it
#   Ctrl+W          closes the current tab, the index
#   Home, Return    in the page tree, opens the page of the first row, the category « Légumes »
#   Ctrl+Q          closes the window; Pluvo exits with code 0
# then starts Pluvo again, which reopens the same pages, and closes it through the window
# manager. A second session searches, a third switches the history on, saves a page, opens its
# history and restores its previous version. The example folder of the checkout is left as it
# was.
# Usage: sh tests/e2e/run-e2e.sh   (uses build/app/pluvo, or $PLUVO_BUILD_DIR/app/pluvo)
# Needs xvfb, xdotool, matchbox-window-manager, wmctrl and x11-utils (scripts/setup.sh).
# Every wait is bounded; everything the script starts is stopped when it ends.
set -eu
cd "$(dirname "$0")/../.."
root=$PWD
build=${PLUVO_BUILD_DIR:-build}
case $build in /*) ;; *) build=$root/$build ;; esac
pluvo=$build/app/pluvo
first_run=$build/tools/pluvo-first-run

fail() {
    echo "FAIL: $*" >&2
    if [ -n "${work:-}" ] && [ -s "$work/pluvo.log" ]; then
        echo "--- pluvo's output" >&2
        cat "$work/pluvo.log" >&2
    fi
    exit 1
}

{ [ -x "$pluvo" ] && [ -x "$first_run" ]; } || fail "build pluvo and pluvo-first-run in $build first"
. tests/e2e/xsession.sh

# --- A display of our own, and a window manager ------------------------------------------
start_display
start_window_manager

# --- The wiki and the settings store -------------------------------------------------------
cp -r examples/carnet "$work/original"
cp -r examples/carnet "$work/checkout"
export HOME="$work/home"
export XDG_CONFIG_HOME="$work/config"
export XDG_DATA_HOME="$work/data"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$HOME" "$XDG_CONFIG_HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
export LC_ALL=C.UTF-8
export QT_QPA_PLATFORM=xcb
conf=$XDG_CONFIG_HOME/Halvek/Pluvo.conf
carnet=$XDG_DATA_HOME/Halvek/Pluvo/carnet
"$first_run" "$root/examples/carnet" || fail "pluvo-first-run failed"
diff -r examples/carnet "$carnet" >&2 || fail "$carnet is not a copy of the example"
grep -qxF "lastWikiLocation=$carnet" "$conf" || fail "pluvo-first-run wrote: $(cat "$conf")"
grep -qxF "lastOpenedPages=Accueil" "$conf" || fail "pluvo-first-run does not open Accueil"
# A second call changes nothing.
cp "$conf" "$work/conf.first"
"$first_run" "$root/examples/carnet" || fail "pluvo-first-run failed the second time"
cmp -s "$conf" "$work/conf.first" || fail "pluvo-first-run changed the settings of a second run"
# Two pages reopened; « Tomates », opened last, is the current tab.
sed -i 's/^lastOpenedPages=Accueil$/lastOpenedPages=Accueil, Tomates/' "$conf"

# --- Pluvo, driven by key presses ------------------------------------------------------------
"$pluvo" >"$work/pluvo.log" 2>&1 &
pluvo_pid=$!
window_id() {
    xdotool search --onlyvisible --name '^Pluvo - carnet' | head -n 1
}
has_window() {
    [ -n "$(window_id)" ]
}
is_active() {
    [ "$(xdotool getactivewindow 2>/dev/null)" = "$wid" ]
}
wait_for 30 has_window || fail "no window « Pluvo - carnet » within 30 s"
wid=$(window_id)
timeout 10 xdotool windowactivate --sync "$wid" || timeout 10 xdotool windowfocus --sync "$wid" ||
    fail "the window cannot be given the focus"
wait_for 10 is_active || fail "the window is not the active one"
sleep 1

# Affichage > Astuces: the menu opens with Alt+A, its first entry is Astuces.
xdotool key --clearmodifiers alt+a
sleep 0.5
xdotool key Return
sleep 0.5

tomates=$carnet/Tomates
typed="Arrosé le 12 juin par xdotool"
xdotool key --clearmodifiers ctrl+d
sleep 1
xdotool type --delay 30 "$typed"
sleep 0.5
xdotool key --clearmodifiers ctrl+d
wait_for 10 grep -qF "$typed" "$tomates" ||
    fail "the text typed after Ctrl+D did not reach the page file after Ctrl+D again"

# An index the example may already hold goes first, so that the wait below sees the new one.
rm -f "$carnet/index"
xdotool key --clearmodifiers ctrl+g
wait_for 10 test -s "$carnet/index" || fail "Ctrl+G wrote no page index"
sleep 1

# Ctrl+W closes the current tab, the index just opened.
xdotool key --clearmodifiers ctrl+w
sleep 0.5
# A click gives the page tree the focus; Home selects its first row, the category « Légumes »,
# and Return opens its page, as a double click does.
xdotool mousemove --window "$wid" 60 45 click 1
sleep 0.5
xdotool key Home Return
sleep 0.5

# Ctrl+Q closes the window.
xdotool key --clearmodifiers ctrl+q
wait_exit
cat "$conf"
grep -qxF 'lastOpenedPages=Accueil, Tomates, category_L\xe9gumes' "$conf" ||
    grep -qxF 'lastOpenedPages=Accueil, Tomates, category_Légumes' "$conf" ||
    fail "lastOpenedPages is not « Accueil, Tomates, category_Légumes » after Ctrl+W and Return"
grep -q '^windowGeometry=' "$conf" || fail "the window's geometry was not remembered"

# --- A second run reopens the same pages; the close button ends it -----------------------------
"$pluvo" >>"$work/pluvo.log" 2>&1 &
pluvo_pid=$!
wait_for 30 has_window || fail "no window « Pluvo - carnet » within 30 s on the second run"
wid=$(window_id)
sleep 1
# The window manager asks the window to close (WM_DELETE_WINDOW).
wmctrl -i -c "$wid" || fail "the window manager could not close the window"
wait_exit

# --- What it left behind -------------------------------------------------------------------
# The edited page: the typed text, then the page as it was.
content=$(cat "$tomates")
original=$(cat "$work/original/Tomates")
[ "$content" = "$typed$original" ] || {
    diff "$work/original/Tomates" "$tomates" >&2 || true
    fail "Tomates does not hold the typed text followed by its previous text"
}

# The index: its three headings and a link to every page, every category.
index=$carnet/index
for heading in '<h3>Categories</h3>' '<h3>Uncategorized pages</h3>' '<h3>All pages</h3>'; do
    grep -qxF "$heading" "$index" || fail "index lacks the heading $heading"
done
for line in '[[category_Légumes]]((Légumes))' '[[category_Outils]]((Outils))' \
    '[[category_Travaux]]((Travaux))' '[[Tomates]]' '[[Accueil]]' '[[Sécateur]]'; do
    grep -qxF "$line" "$index" || fail "index lacks the line $line"
done
[ "$(grep -c '^\[\[' "$index")" -ge 18 ] || fail "index lists too few links: $(cat "$index")"

# No other file changed, no file added but the index, no temporary file left.
rm "$work/original/Tomates"
cp "$tomates" "$work/original/Tomates"
cp "$index" "$work/original/index"
diff -r "$work/original" "$carnet" >&2 || fail "the wiki folder holds other changes"
# The checkout's example is as it was.
diff -r "$work/checkout" examples/carnet >&2 || fail "the example folder of the checkout changed"

# The settings: the wiki, the pages open at exit in the order they were opened, the panels.
cat "$conf"
grep -qxF "lastWikiLocation=$carnet" "$conf" || fail "lastWikiLocation is not the wiki"
grep -qxF 'lastOpenedPages=Accueil, Tomates, category_L\xe9gumes' "$conf" ||
    grep -qxF 'lastOpenedPages=Accueil, Tomates, category_Légumes' "$conf" ||
    fail "lastOpenedPages is not « Accueil, Tomates, category_Légumes » after the second run"
grep -qxF 'showTips=false' "$conf" || fail "the hidden tips panel was not remembered"
grep -qxF 'showPagesList=true' "$conf" || fail "the page list panel was not remembered shown"

# --- Search panel: a second session ----------------------------------------------------------
#   Ctrl+Shift+F    shows the « Recherche » panel with the cursor in its field
#   "secateur"      typed without accent, finds the page « Sécateur » first
#   Return          opens it in a tab; it is among the pages open at exit, the panel stays shown
"$pluvo" >"$work/pluvo.log" 2>&1 &
pluvo_pid=$!
wait_for 30 has_window || fail "no window « Pluvo - carnet » within 30 s (second session)"
wid=$(window_id)
timeout 10 xdotool windowactivate --sync "$wid" || timeout 10 xdotool windowfocus --sync "$wid" ||
    fail "the window cannot be given the focus (second session)"
wait_for 10 is_active || fail "the window is not the active one (second session)"
sleep 1
xdotool key --clearmodifiers ctrl+shift+f
sleep 0.5
xdotool type --delay 30 "secateur"
# The index of the small wiki is built in the background; the results follow.
sleep 2
xdotool key --clearmodifiers Return
sleep 1
wmctrl -i -c "$wid" || fail "the window manager could not close the window (second session)"
wait_exit "(second session)"
cat "$conf"
# QSettings writes the é of « Sécateur » (and the two letters after it) as escapes.
grep -qxF 'lastOpenedPages=Accueil, Tomates, category_L\xe9gumes, S\xe9\x63\x61teur' "$conf" ||
    fail "Return in the search panel did not open « Sécateur »"
grep -qxF 'showSearch=true' "$conf" || fail "the shown search panel was not remembered"
[ -z "$(find "$carnet" -newer "$index" ! -path "$carnet")" ] ||
    fail "the search wrote into the wiki folder: $(ls -a "$carnet")"

# --- History of the versions: a third session ------------------------------------------------
#   Alt+W, H        Wiki > Historique des versions: the wiki folder gets its git repository
#   Ctrl+D, Ctrl+D  a new text for « Sécateur » (the current tab), saved: one more version
#   Ctrl+Shift+H    the history of the page; Down selects the version before, Alt+R restores it
#   Escape          closes the history; the page holds its old text again, as a new version
"$pluvo" >"$work/pluvo.log" 2>&1 &
pluvo_pid=$!
wait_for 30 has_window || fail "no window « Pluvo - carnet » within 30 s (third session)"
wid=$(window_id)
timeout 10 xdotool windowactivate --sync "$wid" || timeout 10 xdotool windowfocus --sync "$wid" ||
    fail "the window cannot be given the focus (third session)"
wait_for 10 is_active || fail "the window is not the active one (third session)"
sleep 1
secateur=$carnet/Sécateur
before=$(cat "$secateur")
xdotool key --clearmodifiers alt+w
sleep 0.5
xdotool key h
committed() {
    [ "$(git -C "$carnet" rev-list --count HEAD 2>/dev/null)" = "$1" ]
}
wait_for 20 committed 1 || fail "Historique des versions made no first commit"
xdotool key --clearmodifiers ctrl+d
sleep 1
xdotool type --delay 30 "Affûté en mars. "
sleep 0.5
xdotool key --clearmodifiers ctrl+d
wait_for 20 committed 2 || fail "the save of « Sécateur » made no commit"
[ "$(git -C "$carnet" log -1 --format=%s)" = "Pluvo : « Sécateur »" ] ||
    fail "the commit of the save is « $(git -C "$carnet" log -1 --format=%s) »"
xdotool key --clearmodifiers ctrl+shift+h
wait_for 10 sh -c "xdotool search --onlyvisible --name 'Historique de la page' | grep -q ." ||
    fail "Ctrl+Shift+H showed no history"
sleep 1
xdotool key Down
sleep 0.5
xdotool key --clearmodifiers alt+r
wait_for 20 committed 3 || fail "Restaurer cette version made no new version"
[ "$(cat "$secateur")" = "$before" ] || fail "« Sécateur » does not hold its old text again"
xdotool key Escape
sleep 0.5
wmctrl -i -c "$wid" || fail "the window manager could not close the window (third session)"
wait_exit

echo "== end-to-end: passed"
