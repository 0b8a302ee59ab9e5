#!/usr/bin/env bash
# Builds the system and its tests with AddressSanitizer and UBSan, then runs
# every test (GUI tests under a virtual X server).
set -euo pipefail
CORVANE_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$CORVANE_ROOT/tools/setup.sh"
corvane_setup

build="$CORVANE_ROOT/build/test"
mkdir -p "$build"
cmake -S "$CORVANE_ROOT" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DCORVANE_SANITIZE=ON \
      -DCORVANE_WERROR="${CORVANE_WERROR:-ON}" \
      -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DCORVANE_BUILD_BENCH=ON
cmake --build "$build" -j "$CORVANE_JOBS"

export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" \
    ctest --test-dir "$build" -j "$CORVANE_JOBS" --output-on-failure "$@"
