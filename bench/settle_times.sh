#!/usr/bin/env bash
# Time from an input to the settled frame, for this worktree's program and a previous
# build in the same run: a slider release (Contrast of Black & White), a preset click,
# an effect switch and undo. Each program runs on an X server of its own (with the
# window manager openbox when it is installed), the pointer and its button go through
# XTEST as a hand's do, and frames are seen by reading an area of the shown picture back
# from the server (bench/SettleProbe.cpp, built here with the system's compiler). The
# settled frame is the last change of that area after the input, once it has stayed
# for a second. Also counts the frames that follow one slider release.
#
#   bench/settle_times.sh --previous BINARY [--current BINARY] [--runs N (8)] [--rounds R (2)] [picture]
#
# The current binary defaults to the Release build of run.sh (build/release/corvane-bw,
# built when missing); the picture to a JPEG the program's batch makes of the source
# photograph. Each round starts each program once (the order alternates from round to
# round) and gives each input N times. Every start has a fresh temporary HOME. Prints
# the medians of both builds side by side; the times depend on the machine's load.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

current="$root/build/release/corvane-bw"
previous=""
runs=8
rounds=2
picture=""
while [ $# -gt 0 ]; do
    case "$1" in
        --previous) previous="$2"; shift 2 ;;
        --current) current="$2"; shift 2 ;;
        --runs) runs="$2"; shift 2 ;;
        --rounds) rounds="$2"; shift 2 ;;
        -*) echo "usage: $0 --previous BINARY [--current BINARY] [--runs N] [--rounds R] [picture]" >&2; exit 2 ;;
        *) picture="$1"; shift ;;
    esac
done
if [ -z "$previous" ] || [ ! -x "$previous" ]; then
    echo "$0: --previous needs the previous version's corvane-bw" >&2
    exit 2
fi

if [ -z "${SETTLE_TIMES_DISPLAY:-}" ]; then
    if [ ! -x "$current" ]; then
        CORVANE_JOBS="${CORVANE_JOBS:-4}" HOME="$(mktemp -d)" "$root/run.sh" --version > /dev/null 2>&1 || true
    fi
    export SETTLE_TIMES_DISPLAY=1
    args=(--previous "$previous" --current "$current" --runs "$runs" --rounds "$rounds")
    [ -n "$picture" ] && args+=("$picture")
    exec "$root/tests/support/own-display.sh" "$0" "${args[@]}"
fi

work=$(mktemp -d)
wm=""
app=""
cleanup() {
    [ -n "$app" ] && kill "$app" 2> /dev/null && wait "$app" 2> /dev/null
    [ -n "$wm" ] && kill "$wm" 2> /dev/null && wait "$wm" 2> /dev/null
    rm -rf "$work"
}
trap cleanup EXIT

probe="$work/settle_probe"
c++ -O2 -std=c++17 -o "$probe" "$root/bench/SettleProbe.cpp" -lX11 -lXtst

if command -v openbox > /dev/null; then
    HOME="$work" openbox > "$work/wm.log" 2>&1 &
    wm=$!
    echo "window manager: openbox"
else
    echo "window manager: none (openbox is not installed)"
fi

if [ -z "$picture" ]; then
    picture="$work/photo.jpg"
    HOME="$(mktemp -d -p "$work")" "$current" -r "$root/resources/photos/coffee.png,$picture" > /dev/null 2>&1
fi
echo "picture: $picture"

# Places in the window (the program's layout; the preset panel is at the bottom edge).
contrastY=313
undoX=383 undoY=40
quiet=1000 longest=5000
awayX=40 awayY=300

start_program() { # binary
    HOME="$(mktemp -d -p "$work")" "$1" "$picture" > "$work/app.log" 2>&1 &
    app=$!
    local tries=0
    until geometry=$("$probe" window 2> /dev/null) && [ "$(echo "$geometry" | cut -d' ' -f3)" -ge 1000 ]; do
        tries=$((tries + 1))
        if [ "$tries" -gt 300 ] || ! kill -0 "$app" 2> /dev/null; then
            echo "the program did not show its window:" >&2
            cat "$work/app.log" >&2
            exit 1
        fi
        sleep 0.1
    done
    # Once it has settled, the window has its size (a window manager may change the
    # first one).
    read -r _ _ width height <<< "$geometry"
    "$probe" settle 0 0 "$width" "$height" 3000 60000
    read -r _ _ width height <<< "$("$probe" window)"
    tilesY=$((height - 127))
    presetsY=$((height - 71))
    # The middle of the shown picture, right of where a preset's hover card opens.
    area=(340 110 300 $((height - 300)))
    rest=(move "$awayX" "$awayY" settle 0 0 "$width" "$height" 2500 30000)
    # Black & White, whatever effect the start shows.
    "$probe" click 380 "$tilesY" "${rest[@]}"
}

stop_program() {
    kill "$app" 2> /dev/null && wait "$app" 2> /dev/null || true
    app=""
}

# Appends "frames settled" lines of one program to $work/<build>.<input>.
measure_build() { # build-name binary
    local build=$1 i
    start_program "$2"

    for ((i = 0; i < runs; ++i)); do
        local from=864 to=930
        [ $((i % 2)) = 1 ] && from=930 to=864
        "$probe" drag "$from" "$contrastY" "$to" "$contrastY" away "$awayX" "$awayY" measure "${area[@]}" "$quiet" "$longest" release "${rest[@]}" >> "$work/$build.slider"
    done

    # Each undo takes back a change just made: the slider set low, then high.
    for ((i = 0; i < runs; ++i)); do
        "$probe" drag 930 "$contrastY" 864 "$contrastY" release "${rest[@]}"
        "$probe" drag 864 "$contrastY" 930 "$contrastY" release "${rest[@]}"
        "$probe" away "$awayX" "$awayY" measure "${area[@]}" "$quiet" "$longest" click "$undoX" "$undoY" "${rest[@]}" >> "$work/$build.undo"
    done

    for ((i = 0; i < runs; ++i)); do
        local x=123
        [ $((i % 2)) = 1 ] && x=42
        "$probe" away "$awayX" "$awayY" measure "${area[@]}" "$quiet" "$longest" click "$x" "$presetsY" "${rest[@]}" >> "$work/$build.preset"
    done

    for ((i = 0; i < runs; ++i)); do
        local x=487
        [ $((i % 2)) = 1 ] && x=380
        "$probe" away "$awayX" "$awayY" measure "${area[@]}" "$quiet" "$longest" click "$x" "$tilesY" "${rest[@]}" >> "$work/$build.effect"
    done

    stop_program
}

for ((round = 0; round < rounds; ++round)); do
    if [ $((round % 2)) = 0 ]; then order=(previous current); else order=(current previous); fi
    for build in "${order[@]}"; do
        echo "round $((round + 1)): $build"
        if [ "$build" = previous ]; then measure_build previous "$previous"; else measure_build current "$current"; fi
    done
done

# The median of the settled times of the inputs that changed the picture.
median() { # file
    awk '$2 > 0 { print $4 }' "$1" | sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else if (NR % 2) printf "%.1f", v[(NR + 1) / 2]; else printf "%.1f", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
counted() { # file
    awk '$2 > 0' "$1" | wc -l
}

echo
printf '%-16s %14s %14s   (ms from the input to the settled frame; median of the inputs that changed the picture)\n' input previous current
for input in slider preset effect undo; do
    printf '%-16s %11s %2s %11s %2s\n' "$input" "$(median "$work/previous.$input")" "($(counted "$work/previous.$input"))" "$(median "$work/current.$input")" "($(counted "$work/current.$input"))"
done
echo
echo "frames after one slider release (each run):"
echo "  previous: $(awk '{ printf "%s ", $2 }' "$work/previous.slider")"
echo "  current:  $(awk '{ printf "%s ", $2 }' "$work/current.slider")"
echo
echo "each run, ms to the settled frame / frames (0 frames: the input changed nothing there):"
for input in slider preset effect undo; do
    for build in previous current; do
        printf '  %-7s %-9s %s\n' "$input" "$build" "$(awk '{ printf "%s/%s ", $4, $2 }' "$work/$build.$input")"
    done
done
