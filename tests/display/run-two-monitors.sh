#!/usr/bin/env bash
# Runs a test program on a two-monitor desktop: Xorg on the dummy driver with
# DUMMY0 at 0,0 (1024x768) and DUMMY1 at 1024,0 (800x600), as two RandR outputs.
# Usage: run-two-monitors.sh <program> [arguments...]. Exit 77 (skipped) when
# Xorg or its dummy driver is not installed.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
command -v Xorg >/dev/null && command -v xrandr >/dev/null || { echo "Xorg or xrandr missing"; exit 77; }
ls /usr/lib/xorg/modules/drivers/dummy_drv.so >/dev/null 2>&1 || { echo "xserver-xorg-video-dummy missing"; exit 77; }

number=${TW_XORG_DISPLAY:-19}
while [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ]; do number=$((number + 1)); done
work=$(mktemp -d)
Xorg ":$number" -noreset -nolisten tcp -config "$here/xorg-dummy.conf" -configdir "$work" \
    -logfile "$work/Xorg.log" >"$work/Xorg.out" 2>&1 &
server=$!
cleanup() { kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT

export DISPLAY=":$number"
for _ in $(seq 100); do xrandr >/dev/null 2>&1 && break; sleep 0.05; done
# The outputs can be set only once the server has finished starting them:
# repeat until RandR lists both monitors.
for _ in $(seq 100); do
    xrandr --output DUMMY0 --mode 1024x768 --pos 0x0 >/dev/null 2>&1 || true
    xrandr --addmode DUMMY1 800x600 >/dev/null 2>&1 || true
    xrandr --output DUMMY1 --mode 800x600 --pos 1024x0 >/dev/null 2>&1 || true
    xrandr --listmonitors 2>/dev/null | grep -q "DUMMY1 800/.*+1024+0" && break
    sleep 0.05
done
xrandr --listmonitors | grep -q "DUMMY1 800/.*+1024+0" || { echo "could not set up the second output"; exit 1; }
TW_TWO_MONITORS=1 "$@"
