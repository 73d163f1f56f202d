#!/usr/bin/env bash
# Runs a test program on a two-monitor desktop: Xorg on the dummy driver with
# the primary DUMMY0 (1024x768) and DUMMY1 (800x600) as two RandR outputs,
# DUMMY1 right of the primary, or left of it with TW_SECOND_MONITOR=left.
# Usage: run-two-monitors.sh <program> [arguments...]. Exit 77 (skipped) when
# Xorg or its dummy driver is not installed.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
command -v Xorg >/dev/null && command -v xrandr >/dev/null || { echo "Xorg or xrandr missing"; exit 77; }
ls /usr/lib/xorg/modules/drivers/dummy_drv.so >/dev/null 2>&1 || { echo "xserver-xorg-video-dummy missing"; exit 77; }

work=$(mktemp -d)
# Xorg picks a free display number itself and writes it once it takes
# clients, so runs in parallel (other checkouts too) cannot collide.
Xorg -displayfd 3 -noreset -nolisten tcp -config "$here/xorg-dummy.conf" -configdir "$work" \
    -logfile "$work/Xorg.log" 3>"$work/display" >"$work/Xorg.out" 2>&1 &
server=$!
cleanup() { kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT

source "$here/../support/display-number.sh"
number=$(tw_display_number "$work/display" "$server")
if [ -z "$number" ]; then
    echo "Xorg did not start"
    tail -n 30 "$work/Xorg.log" 2>/dev/null || cat "$work/Xorg.out"
    exit 1
fi
export DISPLAY=":$number"
if [ "${TW_SECOND_MONITOR:-right}" = left ]; then primary=800x0 second=0x0; else primary=0x0 second=1024x0; fi
# The outputs can be set only once the server has finished starting them:
# repeat until RandR lists both monitors where they belong.
placed() {
    local list
    list=$(xrandr --listmonitors 2>/dev/null) || return 1
    grep -q "DUMMY0 1024/[0-9]*x768/[0-9]*+${primary/x/+} " <<<"$list" &&
        grep -q "DUMMY1 800/[0-9]*x600/[0-9]*+${second/x/+} " <<<"$list"
}
for _ in $(seq 100); do
    xrandr --addmode DUMMY1 800x600 >/dev/null 2>&1 || true
    # One request for both outputs: moving one alone can leave it where it was.
    xrandr --output DUMMY0 --primary --mode 1024x768 --pos "$primary" \
        --output DUMMY1 --mode 800x600 --pos "$second" >/dev/null 2>&1 || true
    placed && break
    sleep 0.05
done
if ! placed; then
    echo "could not set up the second output"
    tail -n 30 "$work/Xorg.log" 2>/dev/null || cat "$work/Xorg.out"
    exit 1
fi
TW_TWO_MONITORS=${TW_SECOND_MONITOR:-right} "$@"
