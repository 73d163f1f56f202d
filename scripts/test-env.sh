# Sourced by run-tests.sh and stress-tests.sh: the test build (sanitizers,
# asserts and GL error checks on) and the shared X server for the tests that
# need a display but not one of their own.

tw_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# tw_build_tests <build folder> <jobs>
tw_build_tests() {
    cmake -S "$tw_root" -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTW_SANITIZE=ON -DTW_CHECKS=ON
    cmake --build "$1" -j "$2"
}

# Starts Xvfb on a display it picks itself and exports DISPLAY; -noreset keeps
# it (and xdotool's pointer state) alive between clients. Stopped on exit.
tw_start_xvfb() {
    local numberFile
    numberFile=$(mktemp)
    Xvfb -displayfd 3 -noreset -screen 0 1280x1024x24 -nolisten tcp 3>"$numberFile" >/dev/null 2>&1 &
    tw_xvfb=$!
    trap 'kill $tw_xvfb 2>/dev/null || true' EXIT
    source "$tw_root/tests/support/display-number.sh"
    export DISPLAY=":$(tw_display_number "$numberFile" "$tw_xvfb")"
    rm -f "$numberFile"
    export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
    # Code under test asks for idle priority, which a busy machine never serves.
    export TW_NO_IDLE_PRIORITY=1
    # Without a session bus, D-Bus clients in the test suites (GTK, SDL) would
    # autolaunch buses that outlive them; tests that need one start their own.
    export DBUS_SESSION_BUS_ADDRESS="${DBUS_SESSION_BUS_ADDRESS:-disabled:}"
}
