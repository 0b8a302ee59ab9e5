#!/usr/bin/env bash
# The program's batch on a 24-megapixel JPEG against a libvips pipeline doing similar
# work (grey conversion, 64 x 64 local histogram equalisation, sharpening, JPEG save) and
# against a bare decode and encode of the same file (`vips copy`), run alternately, whole
# processes, wall time; prints the medians and the batch's ratio to each per effect, and
# the batch's median phase times. Round r renders with the settings of seed r.
#
#   bench/compare_batch.sh [rounds (default 7)] [effect ...]
#
# Effects: BlackWhite CorvaneBlackWhite CorvaneInfrared (all three by default).
# Builds build/bench (Release) when needed. Runs under xvfb-run when there is no display.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

if ! command -v vips > /dev/null; then
    echo "vips is missing: install it with 'sudo apt-get install libvips-tools'" >&2
    exit 1
fi

if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" "$0" "$@"
fi

rounds="${1:-7}"
shift || true
effects=("$@")
[ ${#effects[@]} -gt 0 ] || effects=(BlackWhite CorvaneBlackWhite CorvaneInfrared)

build="$root/build/bench"
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCORVANE_BUILD_TESTS=OFF > /dev/null
fi
cmake --build "$build" -j "${CORVANE_JOBS:-2}" --target corvane_batch_bench > /dev/null
bench="$build/corvane_batch_bench"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# A settings folder of its own: no running program takes the batch over, and the
# user's settings stay as they are.
export HOME="$work/home"
mkdir -p "$HOME"
cd "$work"

# A 6000 x 4000 picture with smooth shapes and fine grain, like a photograph.
echo "making the 24 MP test picture ..." >&2
for band in 0 1 2; do
    vips perlin "p$band.v" 6000 4000 --cell-size $((97 + band * 61))
    vips gaussnoise "n$band.v" 6000 4000 --sigma 6 --mean 0
    vips linear "p$band.v" "s$band.v" 110 128
    vips add "s$band.v" "n$band.v" "c$band.v"
done
vips bandjoin "c0.v c1.v c2.v" rgb.v
vips cast rgb.v rgb8.v uchar
vips copy rgb8.v "in.jpg[Q=92]"
rm -f ./*.v

now() { date +%s.%N; }

run_vips() {
    vips colourspace in.jpg t1.v b-w
    vips hist_local t1.v t2.v 64 64 --max-slope 3
    vips sharpen t2.v "out.jpg[Q=85]"
    rm -f t1.v t2.v out.jpg
}

run_copy() {
    vips copy in.jpg copy.jpg
    rm -f copy.jpg
}

# Round r draws the effect's settings with seed r: every build meets the same settings.
run_batch() {
    "$bench" "$1" in.jpg out.jpg --seed "$2" 2>> "phases-$1.txt" > /dev/null
    rm -f out.jpg
}

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Warm-up: the first batch installs the presets, and both read the picture once.
run_vips
run_copy
for effect in "${effects[@]}"; do
    run_batch "$effect" 1
    rm -f "phases-$effect.txt"
done

for ((round = 1; round <= rounds; ++round)); do
    for effect in "${effects[@]}"; do
        start=$(now); run_batch "$effect" "$round"; end=$(now)
        echo "$end - $start" | bc >> "batch-$effect.txt"
        start=$(now); run_vips; end=$(now)
        echo "$end - $start" | bc >> "vips-$effect.txt"
        start=$(now); run_copy; end=$(now)
        echo "$end - $start" | bc >> "copy-$effect.txt"
    done
    echo "round $round of $rounds done" >&2
done

printf '%-18s %10s %10s %7s %10s %7s   %s\n' effect "batch (s)" "vips (s)" ratio "copy (s)" ratio "batch phases, medians (s)"
for effect in "${effects[@]}"; do
    b=$(median < "batch-$effect.txt")
    v=$(median < "vips-$effect.txt")
    c=$(median < "copy-$effect.txt")
    phases=""
    for phase in start-up open render write exit; do
        m=$(grep -o "$phase [0-9.]*" "phases-$effect.txt" | awk '{ print $2 }' | median)
        phases="$phases $phase $m"
    done
    printf '%-18s %10.3f %10.3f %7.2f %10.3f %7.2f  %s\n' "$effect" "$b" "$v" "$(echo "$b / $v" | bc -l)" "$c" "$(echo "$b / $c" | bc -l)" "$phases"
done
