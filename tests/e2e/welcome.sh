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
pluvo=$1
example=$2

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
for tool in Xvfb xdotool matchbox-window-manager wmctrl xprop; do
    command -v "$tool" >/dev/null || fail "$tool is missing (sh scripts/setup.sh installs it)"
done

work=$(mktemp -d)
xvfb_pid=
wm_pid=
pluvo_pid=
cleanup() {
    for pid in $pluvo_pid $wm_pid $xvfb_pid; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in $pluvo_pid $wm_pid $xvfb_pid; do
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

# Waits until a command succeeds, polling every 0.2 s, for at most $1 seconds.
wait_for() {
    limit=$1
    shift
    tries=$((limit * 5))
    while ! "$@" >/dev/null 2>&1; do
        tries=$((tries - 1))
        [ "$tries" -gt 0 ] || return 1
        sleep 0.2
    done
}

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$work/display" \
    >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
wait_for 20 test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
DISPLAY=:$(cat "$work/display")
export DISPLAY
wait_for 20 xprop -root -len 0 _NONE || fail "the display $DISPLAY does not answer"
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
matchbox-window-manager -use_titlebar no >"$work/wm.log" 2>&1 &
wm_pid=$!
wait_for 20 wmctrl -m || fail "the window manager did not start: $(cat "$work/wm.log")"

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
wait_for 20 has_window '^Pluvo - carnet$' ||
    fail "Alt+D (« Découvrir l'exemple ») opened no wiki « carnet » within 20 s"
diff -r "$example" "$copy" >&2 || fail "$copy is not a copy of $example"
sleep 1

xdotool key --clearmodifiers ctrl+q
exited=
for _ in $(seq 1 100); do
    if ! kill -0 "$pluvo_pid" 2>/dev/null; then
        exited=yes
        break
    fi
    sleep 0.2
done
[ -n "$exited" ] || fail "Pluvo is still running 20 s after Ctrl+Q"
status=0
wait "$pluvo_pid" || status=$?
pluvo_pid=
[ "$status" -eq 0 ] || fail "Pluvo exited with code $status"
cat "$conf"
grep -qxF "lastWikiLocation=$copy" "$conf" || fail "the copy of the example is not the last wiki"
grep -qxF "lastOpenedPages=Accueil" "$conf" || fail "« Accueil » was not the page open"
diff -r "$work/example" "$example" >&2 || fail "the example folder changed"
echo "== end-to-end, first start: passed"
