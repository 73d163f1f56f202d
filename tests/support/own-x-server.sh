#!/usr/bin/env bash
# Runs one test program on an X server of its own (Xvfb), so its windows,
# focus and input never meet another test's. Xvfb picks a free display number
# itself (-displayfd), which parallel runs cannot race for.
# Usage: own-x-server.sh <program> [arguments...]
set -uo pipefail

# Listing the tests draws nothing: no server for that.
for arg in "$@"; do
    [ "$arg" = --gtest_list_tests ] && exec "$@"
done

work=$(mktemp -d)
Xvfb -displayfd 3 -noreset -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/Xvfb.log" 2>&1 &
server=$!
cleanup() {
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

source "$(dirname "$0")/display-number.sh"
number=$(tw_display_number "$work/display" "$server")
if [ -z "$number" ]; then
    echo "own-x-server.sh: Xvfb did not start" >&2
    cat "$work/Xvfb.log" >&2
    exit 1
fi

export DISPLAY=":$number"
"$@"
