#!/usr/bin/env bash
# Builds the program (Release) and runs it with the given arguments.
set -euo pipefail
CORVANE_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$CORVANE_ROOT/tools/setup.sh"
corvane_setup

build="$CORVANE_ROOT/build/release"
cmake -S "$CORVANE_ROOT" -B "$build" -DCMAKE_BUILD_TYPE=Release \
      -DCORVANE_BUILD_TESTS=OFF -DCORVANE_BUILD_BENCH=OFF > "$build.configure.log" 2>&1 \
    || { cat "$build.configure.log"; exit 1; }
cmake --build "$build" --target corvane-bw -j "$CORVANE_JOBS" > "$build.build.log" 2>&1 \
    || { tail -n 80 "$build.build.log"; exit 1; }
exec "$build/corvane-bw" "$@"
