# Sourced by the end-to-end scripts (run from the top of the checkout), once they have defined
# fail(): the tools they need, a work folder, a display of their own (Xvfb) and a window
# manager, bounded waits, and the cleanup of everything started, at exit.
#   start_display           starts Xvfb on a free display and exports DISPLAY
#   start_window_manager    starts matchbox-window-manager (with the keys of $HOME/.matchbox)
#   wait_for SECONDS CMD…   polls CMD every 0.2 s until it succeeds; fails after SECONDS
#   wait_exit [WHEN]        waits for $pluvo_pid to end after its window was closed, exit code 0
#                           (WHEN, such as "(second session)", ends the failure messages)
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

# Xvfb chooses a free display number and writes it on file descriptor 3.
start_display() {
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$work/display" \
        >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    wait_for 20 test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    DISPLAY=:$(cat "$work/display")
    export DISPLAY
    wait_for 20 xprop -root -len 0 _NONE || fail "the display $DISPLAY does not answer"
}

start_window_manager() {
    matchbox-window-manager -use_titlebar no >"$work/wm.log" 2>&1 &
    wm_pid=$!
    wait_for 20 wmctrl -m || fail "the window manager did not start: $(cat "$work/wm.log")"
}

wait_exit() {
    exited=
    for _ in $(seq 1 100); do
        if ! kill -0 "$pluvo_pid" 2>/dev/null; then
            exited=yes
            break
        fi
        sleep 0.2
    done
    [ -n "$exited" ] ||
        fail "Pluvo is still running 20 s after its window was closed ${1:-(a question left open?)}"
    status=0
    wait "$pluvo_pid" || status=$?
    pluvo_pid=
    [ "$status" -eq 0 ] || fail "Pluvo exited with code $status${1:+ $1}"
}
