#!/usr/bin/env bash
# Installs what is needed, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer (asserts and GL error checks kept), and runs every
# test headless under Xvfb.
set -euo pipefail
source "$(dirname "$0")/test-env.sh"
bash "$tw_root/scripts/install-deps.sh"
build="$tw_root/build/test"
tw_build_tests "$build" "$(nproc)"
tw_start_xvfb
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 600
