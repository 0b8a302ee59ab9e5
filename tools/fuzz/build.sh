#!/usr/bin/env bash
# Builds every fuzz target (clang, libFuzzer, AddressSanitizer and UBSan, our warnings as
# errors) in build/fuzz, installing clang first where it is missing.
set -euo pipefail
CORVANE_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$CORVANE_ROOT/tools/setup.sh"
corvane_setup
corvane_install_packages "${CORVANE_FUZZ_PACKAGES[@]}"

build="$CORVANE_ROOT/build/fuzz"
CC=clang CXX=clang++ cmake -S "$CORVANE_ROOT" -B "$build" -DCORVANE_FUZZ=ON -DCORVANE_BUILD_BENCH=OFF
cmake --build "$build" -j "$CORVANE_JOBS" --target fuzz_targets
