#!/usr/bin/env bash
# Runs the whole suite N times (default 5) at ctest -j$(nproc) while another
# build of the tree loads the machine, and prints every failure with its round.
# Exits non-zero if any round failed. Under `taskset -c 0,1` everything shares
# two cores. Logs: build/stress/round-<n>.log.
set -euo pipefail
rounds=${1:-5}
source "$(dirname "$0")/test-env.sh"
jobs=$(nproc)
build="$tw_root/build/test"
logs="$tw_root/build/stress"
load="$tw_root/build/stress-load"
bash "$tw_root/scripts/install-deps.sh"
tw_build_tests "$build" "$jobs"
tw_start_xvfb
mkdir -p "$logs"

# The load: the same tree built again and again from clean, as busy CI runners do.
cmake -S "$tw_root" -B "$load" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# A session of its own, so that its whole process group can be stopped.
setsid bash -c "while true; do cmake --build '$load' --clean-first -j $jobs >/dev/null 2>&1 || true; done" &
loader=$!
trap 'kill -- -$loader 2>/dev/null || true; kill $tw_xvfb 2>/dev/null || true' EXIT

failed=0
for round in $(seq "$rounds"); do
    log="$logs/round-$round.log"
    start=$SECONDS
    if ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 600 >"$log" 2>&1; then
        echo "round $round: passed ($((SECONDS - start)) s)"
    else
        failed=$((failed + 1))
        echo "round $round: FAILED ($((SECONDS - start)) s), output in $log"
        sed -n '/The following tests FAILED/,$p' "$log" | grep -E '^\s+[0-9]+ - ' | sed "s/^/  round $round: /"
    fi
done
echo "$((rounds - failed)) of $rounds rounds passed"
[ "$failed" -eq 0 ]
