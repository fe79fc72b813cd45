#!/bin/sh
# Start-up time of the window program: from the start of the process to its main window shown
# (mapped, titled "Pluvo - carnet") on a copy of the example wiki, with the page "Tomates"
# reopened from the settings, as after a previous run. Runs under its own Xvfb display.
# Not a test. Prints every run, then the best and the median.
# Under Xvfb, Qt's GLX integration loads Mesa's software renderer at start; run with
# QT_XCB_GL_INTEGRATION=none in the environment to see the time without it.
# Usage: sh bench/bench_startup.sh [RUNS]   (default 10; uses build/app/pluvo, or
#        $PLUVO_BUILD_DIR/app/pluvo, and builds it when it is missing)
set -eu
cd "$(dirname "$0")/.."
root=$PWD
build=${PLUVO_BUILD_DIR:-build}
case $build in /*) ;; *) build=$root/$build ;; esac
runs=${1:-10}

if [ -z "${PLUVO_BENCH_UNDER_XVFB:-}" ]; then
    sh scripts/setup.sh xvfb xauth xdotool x11-utils
    if [ ! -x "$build/app/pluvo" ]; then
        [ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
        cmake --build "$build" -j"$(nproc)" --target pluvo
    fi
    PLUVO_BENCH_UNDER_XVFB=1 PLUVO_BUILD_DIR=$build \
        exec xvfb-run -a -n 147 -s "-screen 0 1100x700x24 -nolisten tcp -noreset" sh "$0" "$runs"
fi

work=$(mktemp -d)
pid=
cleanup() {
    if [ -n "$pid" ]; then
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

cp -r examples/carnet "$work/carnet"
export XDG_CONFIG_HOME="$work/config"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
mkdir -p "$XDG_CONFIG_HOME/Halvek"
unset QT_QPA_PLATFORM
export LC_ALL=C.UTF-8

# One start: prints the milliseconds from the process start to its window shown.
start_once() {
    cat >"$XDG_CONFIG_HOME/Halvek/Pluvo.conf" <<EOF
[General]
lastWikiLocation=$work/carnet
lastOpenedPages=Tomates
EOF
    # xev reports the mapping of every top-level window as it happens (Pluvo maps only its
    # main window), without the polling delay of `xdotool search --sync`.
    rm -f "$work/events"
    mkfifo "$work/events"
    xev -root -event substructure >"$work/events" &
    xev_pid=$!
    exec 3<"$work/events"
    sleep 0.2 # time for xev to connect and listen
    t0=$(date +%s%N)
    "$build/app/pluvo" &
    pid=$!
    grep -m 1 -q '^MapNotify' <&3
    t1=$(date +%s%N)
    exec 3<&-
    kill "$xev_pid" 2>/dev/null || true
    wait "$xev_pid" 2>/dev/null || true
    if ! xdotool search --onlyvisible --name '^Pluvo - carnet$' >/dev/null 2>&1; then
        echo "the window shown is not Pluvo's on the example wiki" >&2
        exit 1
    fi
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    pid=
    echo $(((t1 - t0) / 1000000))
}

start_once >/dev/null # warm-up: loads the libraries and fonts into the page cache
: >"$work/times"
i=1
while [ "$i" -le "$runs" ]; do
    ms=$(start_once)
    echo "run $i: $ms ms"
    echo "$ms" >>"$work/times"
    i=$((i + 1))
done
sort -n "$work/times" | awk '
    { t[NR] = $1 }
    END {
        median = (NR % 2) ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2
        printf "start-up to window shown, %d runs: best %d ms, median %g ms, worst %d ms\n",
               NR, t[1], median, t[NR]
    }'
