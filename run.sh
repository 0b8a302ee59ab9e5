#!/usr/bin/env bash
# Builds the program (Release) when needed and runs it with the given arguments.
set -euo pipefail
CORVANE_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$CORVANE_ROOT/tools/setup.sh"
corvane_setup

build="$CORVANE_ROOT/build/release"
mkdir -p "$build"

# Ninja: an up-to-date build is checked in a fraction of a second. A folder made by
# another generator is configured anew.
if [ -f "$build/CMakeCache.txt" ] && ! grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja$' "$build/CMakeCache.txt"; then
    rm -rf "$build"
    mkdir -p "$build"
fi

# Configure once; later builds re-run CMake by themselves when its files change.
if [ ! -f "$build/CMakeCache.txt" ]; then
    echo "Configuring the release build in $build ..." >&2
    cmake -S "$CORVANE_ROOT" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
          -DCORVANE_BUILD_TESTS=OFF -DCORVANE_BUILD_BENCH=OFF > "$build.configure.log" 2>&1 \
        || { cat "$build.configure.log" >&2; rm -f "$build/CMakeCache.txt"; exit 1; }
    echo "Building (the first build takes several minutes; progress below, log in $build.build.log)" >&2
fi

# Progress goes to the terminal (standard error, so a batch's output stays clean) and to the log.
set +e +o pipefail
cmake --build "$build" --target corvane-bw -j "$CORVANE_JOBS" 2>&1 \
    | tee "$build.build.log" | grep --line-buffered -E '^\[ *[0-9]+(%|/[0-9]+)\] (Building|Linking|Generating)|: (fatal )?error:|Error ' >&2
status=${PIPESTATUS[0]}
set -e -o pipefail
if [ "$status" -ne 0 ]; then
    echo "The build failed; the end of $build.build.log:" >&2
    tail -n 80 "$build.build.log" >&2
    exit 1
fi
exec "$build/corvane-bw" "$@"
