#!/usr/bin/env bash
# Peak resident memory of the program's batch ("-r in,out") for every effect at 6, 24, 48
# and 96 megapixels, each run a process of its own under /usr/bin/time -v (its "Maximum
# resident set size"), against the limit of 10 MiB per megapixel plus 60 MiB; and, with
# --window, the peak of the window showing the 24 MP picture once it has settled.
#
# With --shapes, pictures of the given sides instead ("65500x16 40000x4000 16x65500"; a
# trailing "a" makes a translucent PNG instead of a JPEG): each batch's VmPeak less that of
# a batch with a tiny picture (both under a cap far above the picture's needs, so the
# allocator keeps one arena as under any cap), against the estimate its opening judged it by.
#
#   bench/batch_memory.sh [--seeds N (default 3)] [--sizes "6 24 48 96"] [--window]
#   bench/batch_memory.sh [--seeds N] --shapes "WxH WxHa ..."
#
# Each effect runs with N seeds of its random settings; the largest peak is printed.
# Builds build/bench (Release) when needed; the pictures are made with vips (package
# libvips-tools). Runs under xvfb-run when there is no display.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

seeds=3
sizes="6 24 48 96"
shapes=""
window=0
while [ $# -gt 0 ]; do
    case "$1" in
        --seeds) seeds="$2"; shift 2 ;;
        --sizes) sizes="$2"; shift 2 ;;
        --shapes) shapes="$2"; shift 2 ;;
        --window) window=1; shift ;;
        *) echo "usage: $0 [--seeds N] [--sizes \"6 24 48 96\"] [--window] | [--seeds N] --shapes \"WxH WxHa ...\"" >&2; exit 2 ;;
    esac
done

for tool in vips /usr/bin/time prlimit bc; do
    if ! command -v "$tool" > /dev/null; then
        echo "$tool is missing (packages libvips-tools, time, util-linux and bc)" >&2
        exit 1
    fi
done

if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" "$0" --seeds "$seeds" --sizes "$sizes" --shapes "$shapes" $([ "$window" = 1 ] && echo --window)
fi

build="$root/build/bench"
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCORVANE_BUILD_TESTS=OFF > /dev/null
fi
cmake --build "$build" -j "${CORVANE_JOBS:-2}" --target corvane_batch_bench corvane-bw > /dev/null

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# A settings folder of its own: no running program takes the batch over.
export HOME="$work/home"
mkdir -p "$HOME"
cd "$work"

# A picture of w x h with smooth shapes and fine grain, like a photograph, as a JPEG, or
# as a PNG with a smooth alpha band too when the target ends in ".png".
make_sides() {
    local w="$1" h="$2" target="$3" bands="b0.v b1.v b2.v"
    # Each band is made a byte band at once: the float pictures between are large.
    for band in 0 1 2; do
        vips perlin p.v "$w" "$h" --cell-size $((97 + band * 61))
        vips linear p.v s.v 110 128
        rm -f p.v
        vips gaussnoise n.v "$w" "$h" --sigma 6 --mean 0
        vips add s.v n.v c.v
        rm -f s.v n.v
        vips cast c.v "b$band.v" uchar
        rm -f c.v
    done
    case "$target" in
        *.png)
            vips perlin p.v "$w" "$h" --cell-size 131
            vips linear p.v s.v 60 180
            vips cast s.v b3.v uchar
            bands="$bands b3.v"
            vips bandjoin "$bands" pixels.v
            vips copy pixels.v "$target[compression=1]" ;;
        *)
            vips bandjoin "$bands" pixels.v
            vips copy pixels.v "$target[Q=92]" ;;
    esac
    rm -f ./*.v
}

# A 3:2 picture of the given megapixels.
make_picture() {
    local mp="$1" w h
    w=$(echo "sqrt($mp * 1500000)" | bc)
    h=$(( mp * 1000000 / w ))
    make_sides "$w" "$h" "in$mp.jpg"
    echo "${w}x${h}"
}

# The "Maximum resident set size" of one batch, in MiB.
batch_peak() {
    /usr/bin/time -v "$build/corvane_batch_bench" "$1" "$2" out.jpg --seed "$3" > /dev/null 2> time.txt || {
        echo "the batch failed:" >&2
        cat time.txt >&2
        exit 1
    }
    rm -f out.jpg
    awk '/Maximum resident set size/ { printf "%d", $6 / 1024 }' time.txt
}

# The first run installs the presets; it is not counted.
make_picture 1 > /dev/null
"$build/corvane_batch_bench" BlackWhite in1.jpg out.jpg > /dev/null 2>&1 || true
rm -f out.jpg

failed=0
if [ -n "$shapes" ]; then
    # VmPeak, VmHWM and the estimate of one batch under the cap, in KiB.
    capped_peaks() {
        prlimit --as=64000000000 "$build/corvane_batch_bench" "$1" "$2" out.jpg --seed "$3" > out.txt 2>&1 || {
            echo "the batch failed:" >&2
            cat out.txt >&2
            exit 1
        }
        rm -f out*.jpg
        sed -n 's/^peaks .*VmPeak \([0-9]*\) kB, VmHWM \([0-9]*\) kB, estimate \([0-9]*\) kB.*/\1 \2 \3/p' out.txt
    }
    make_sides 64 48 tiny.jpg
    declare -A tinyPeak
    for effect in BlackWhite CorvaneBlackWhite CorvaneInfrared; do
        read -r tinyPeak[$effect] _ _ <<< "$(capped_peaks "$effect" tiny.jpg 1)"
    done

    # The estimate must cover the peak and stay within half as much again and its fixed part.
    fixedMiB=80
    printf '%-14s %-18s %10s %14s %12s\n' shape effect "peak MiB" "estimate MiB" "bound MiB"
    for shape in $shapes; do
        w=${shape%x*} h=${shape#*x} input="shape.jpg"
        case "$h" in *a) h=${h%a} input="shape.png" ;; esac
        make_sides "$w" "$h" "$input"
        worst=0
        for effect in BlackWhite CorvaneBlackWhite CorvaneInfrared; do
            peak=0
            for ((seed = 1; seed <= seeds; ++seed)); do
                read -r p _ estimate <<< "$(capped_peaks "$effect" "$input" "$seed")"
                p=$(( (p - tinyPeak[$effect]) / 1024 ))
                [ "$p" -gt "$peak" ] && peak=$p
            done
            printf '%-14s %-18s %10d\n' "$shape" "$effect" "$peak"
            [ "$peak" -gt "$worst" ] && worst=$peak
        done
        # Against the hungriest effect: the estimate does not know which one renders.
        bound=$((worst * 3 / 2 + fixedMiB)) mark=""
        [ $((estimate / 1024)) -lt "$worst" ] && { mark="  under"; failed=1; }
        [ $((estimate / 1024)) -gt "$bound" ] && { mark="  over"; failed=1; }
        printf '%-14s %-18s %10d %14d %12d%s\n' "$shape" "(the most)" "$worst" $((estimate / 1024)) "$bound" "$mark"
        rm -f "$input"
    done
    exit "$failed"
fi

printf '%-6s %-12s %-18s %10s %10s\n' MP size effect "peak MiB" "limit MiB"
for mp in $sizes; do
    dimensions=$(make_picture "$mp")
    limit=$(( mp * 10 + 60 ))
    for effect in BlackWhite CorvaneBlackWhite CorvaneInfrared; do
        peak=0
        for ((seed = 1; seed <= seeds; ++seed)); do
            p=$(batch_peak "$effect" "in$mp.jpg" "$seed")
            [ "$p" -gt "$peak" ] && peak=$p
        done
        mark=""
        [ "$peak" -gt "$limit" ] && { mark="  over"; failed=1; }
        printf '%-6s %-12s %-18s %10d %10d%s\n' "$mp" "$dimensions" "$effect" "$peak" "$limit" "$mark"
    done
done

if [ "$window" = 1 ]; then
    [ -f in24.jpg ] || make_picture 24 > /dev/null
    # The window's high-water mark once it has stayed the same for three seconds (at most 30).
    "$build/corvane-bw" in24.jpg > /dev/null 2>&1 &
    pid=$!
    last=-1 same=0
    for ((i = 0; i < 60 && same < 6; ++i)); do
        sleep 0.5
        now=$(awk '/VmHWM/ { print int($2 / 1024) }' "/proc/$pid/status" 2> /dev/null || echo -1)
        if [ "$now" = "$last" ]; then same=$((same + 1)); else same=0; last=$now; fi
    done
    kill "$pid" 2> /dev/null || true
    wait "$pid" 2> /dev/null || true
    printf '%-6s %-12s %-18s %10d %10d\n' 24 window "(all)" "$last" 240
fi

exit "$failed"
