#!/bin/sh
# End-to-end test of a first start on a real display: starts the given pluvo under Xvfb with no
# settings and no data, as a new user's first start from the package. The window shows the
# welcome (its title is « Pluvo », no wiki is open); Alt+D, the key of its button « Découvrir
# l'exemple », copies the example wiki that comes with the program into the user's data folder
# and opens that copy on its page « Accueil »; Ctrl+Q ends Pluvo, which remembers the copy and
# the page. The example folder is only read.
# Usage: sh tests/e2e/welcome.sh PLUVO EXAMPLE
#   PLUVO    the program (build/app/pluvo, or /usr/bin/pluvo once the package is installed)
#   EXAMPLE  the example wiki it should find (build/share/pluvo/carnet, /usr/share/pluvo/carnet)
# Needs xvfb, xdotool, matchbox-window-manager, wmctrl and x11-utils (scripts/setup.sh).
# Every wait is bounded; everything the script starts is stopped when it ends.
set -eu
[ $# -eq 2 ] || { echo "usage: sh tests/e2e/welcome.sh PLUVO EXAMPLE" >&2; exit 2; }
pluvo=$(readlink -f "$1")
example=$(readlink -f "$2")

fail() {
    echo "FAIL (welcome): $*" >&2
    if [ -n "${work:-}" ] && [ -s "$work/pluvo.log" ]; then
        echo "--- pluvo's output" >&2
        cat "$work/pluvo.log" >&2
    fi
    exit 1
}

[ -x "$pluvo" ] || fail "$pluvo is not a program"
[ -f "$example/Accueil" ] || fail "$example holds no page Accueil"
cd "$(dirname "$0")/../.."
. tests/e2e/xsession.sh
start_display

# No settings, no data: a new user.
export HOME="$work/home"
export XDG_CONFIG_HOME="$work/config"
export XDG_DATA_HOME="$work/data"
export XDG_CACHE_HOME="$work/cache"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
export LC_ALL=C.UTF-8
export QT_QPA_PLATFORM=xcb
conf=$XDG_CONFIG_HOME/Halvek/Pluvo.conf
copy=$XDG_DATA_HOME/Halvek/Pluvo/carnet
cp -r "$example" "$work/example"

# The window manager keeps none of its own Alt keys (Alt+D, Alt+C…), which are the welcome's.
mkdir -p "$HOME/.matchbox"
echo 'f11=fullscreen' >"$HOME/.matchbox/kbdconfig"
start_window_manager

"$pluvo" >"$work/pluvo.log" 2>&1 &
pluvo_pid=$!
window_named() {
    xdotool search --onlyvisible --name "$1" | head -n 1
}
has_window() {
    [ -n "$(window_named "$1")" ]
}
wait_for 30 has_window '^Pluvo$' || fail "no window « Pluvo » (no wiki open) within 30 s"
wid=$(window_named '^Pluvo$')
timeout 10 xdotool windowactivate --sync "$wid" || timeout 10 xdotool windowfocus --sync "$wid" ||
    fail "the window cannot be given the focus"
sleep 1
[ ! -e "$copy" ] || fail "the example was copied before « Découvrir l'exemple »"

xdotool key --clearmodifiers alt+d
wait_for 20 has_window '^Pluvo - carnet' ||
    fail "Alt+D (« Découvrir l'exemple ») opened no wiki « carnet » within 20 s"
diff -r "$example" "$copy" >&2 || fail "$copy is not a copy of $example"
sleep 1

xdotool key --clearmodifiers ctrl+q
wait_exit
cat "$conf"
grep -qxF "lastWikiLocation=$copy" "$conf" || fail "the copy of the example is not the last wiki"
grep -qxF "lastOpenedPages=Accueil" "$conf" || fail "« Accueil » was not the page open"
diff -r "$work/example" "$example" >&2 || fail "the example folder changed"
echo "== end-to-end, first start: passed"
