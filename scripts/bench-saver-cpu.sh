#!/usr/bin/env bash
# Compares the CPU time (all threads) and frame rate of two saver builds in
# one run, interleaved, each on its own 1280x720 X server: /s with OpenGL and
# /s without it (the error display). Prints each pair's ratio with the load.
#   scripts/bench-saver-cpu.sh TODAY_EXE NEW_EXE [rounds] [seconds]
set -euo pipefail
today=$1 new=$2 rounds=${3:-5} seconds=${4:-6}
display=":$(( 300 + RANDOM % 200 ))"
while [ -e "/tmp/.X11-unix/X${display#:}" ]; do display=":$(( ${display#:} + 1 ))"; done
Xvfb "$display" -noreset -screen 0 1280x720x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
for _ in $(seq 50); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done
export DISPLAY="$display" SDL_AUDIODRIVER=dummy TIDEWANDER_TIMING_LOG=1
ticks=$(getconf CLK_TCK)

cpu_seconds() { # utime + stime of every thread of the process
    awk -v t="$ticks" '{ sub(/.*\) /, ""); print ($12 + $13) / t }' "/proc/$1/stat"
}

# One run: CPU seconds over the window after a warm-up, and the frame rate the saver logs.
run() {
    local exe=$1 extra=$2 log
    log=$(mktemp)
    env $extra "$exe" /s 2>"$log" &
    local pid=$!
    sleep 3
    local before after
    before=$(cpu_seconds $pid)
    sleep "$seconds"
    after=$(cpu_seconds $pid)
    xdotool key a
    for _ in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
    kill $pid 2>/dev/null || true
    wait $pid 2>/dev/null || true
    local fps
    fps=$(sed -n 's/.*, \([0-9.]*\) frames\/s$/\1/p' "$log" | tail -1)
    rm -f "$log"
    echo "$(awk -v a="$before" -v b="$after" -v s="$seconds" 'BEGIN { printf "%.3f", (b - a) / s }') ${fps:--}"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

for kind in scene error; do
    extra=""
    [ $kind = error ] && extra="SDL_OPENGL_LIBRARY=/nonexistent/libGL.so.1"
    : >/tmp/bench-saver-cpu.$$
    for r in $(seq "$rounds"); do
        read -r tc tf < <(run "$today" "$extra")
        read -r nc nf < <(run "$new" "$extra")
        echo "$kind round $r: today $tc cores ${tf} fps, new $nc cores ${nf} fps"
        awk -v a="$tc" -v b="$nc" 'BEGIN { if (a > 0) printf "%.4f\n", b / a; else print "inf" }' >>/tmp/bench-saver-cpu.$$
    done
    echo "$kind: median new/today CPU $(median </tmp/bench-saver-cpu.$$)  load $(cut -d' ' -f1-3 /proc/loadavg)"
done
rm -f /tmp/bench-saver-cpu.$$
