#!/usr/bin/env bash
# Installs what is needed, builds Tidewander and starts it in its test window.
# Any arguments replace the default /t switch (for example /s, /c, /p <xid>).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DTW_BUILD_TESTS=OFF -DTW_BUILD_BENCH=OFF
cmake --build "$root/build/release" --target tidewander
[ $# -gt 0 ] || set -- /t
exec "$root/build/release/shell/tidewander" "$@"
