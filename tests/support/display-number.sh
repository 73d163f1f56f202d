# Sourced by the scripts that start an X server with -displayfd.
# tw_display_number <file the server writes> <server pid>: prints the display
# number once the server takes clients; nothing if it ended first or a minute
# passed (a loaded machine may take many seconds).
tw_display_number() {
    local number=""
    for _ in $(seq 1200); do
        number=$(head -n 1 "$1" 2>/dev/null)
        [ -n "$number" ] && break
        kill -0 "$2" 2>/dev/null || break
        sleep 0.05
    done
    echo "$number"
}
