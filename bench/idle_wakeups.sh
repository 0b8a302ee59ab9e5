#!/usr/bin/env bash
# Wake-ups a second of the window at rest: the program opens a picture on an X server
# of its own (with the window manager openbox when it is installed), and once it has
# settled, the times each of its threads was run (the third field of
# /proc/PID/task/*/schedstat) are summed over a span and divided by its seconds.
#
#   bench/idle_wakeups.sh [--binary PATH] [--settle S (15)] [--span S (10)] [picture]
#
# The binary defaults to the Release build of run.sh (build/release/corvane-bw, built
# when missing); the picture to a JPEG the program's batch makes of the source
# photograph. HOME is a fresh temporary folder. Prints the total and the threads that ran
# most.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

binary="$root/build/release/corvane-bw"
settle=15
span=10
picture=""
while [ $# -gt 0 ]; do
    case "$1" in
        --binary) binary="$2"; shift 2 ;;
        --settle) settle="$2"; shift 2 ;;
        --span) span="$2"; shift 2 ;;
        -*) echo "usage: $0 [--binary PATH] [--settle S] [--span S] [picture]" >&2; exit 2 ;;
        *) picture="$1"; shift ;;
    esac
done

if [ -z "${IDLE_WAKEUPS_DISPLAY:-}" ]; then
    if [ ! -x "$binary" ]; then
        "$root/run.sh" --version > /dev/null 2>&1 || true
    fi
    export IDLE_WAKEUPS_DISPLAY=1
    args=(--binary "$binary" --settle "$settle" --span "$span")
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
export HOME="$work/home"
mkdir -p "$HOME"

if command -v openbox > /dev/null; then
    openbox > "$work/wm.log" 2>&1 &
    wm=$!
    echo "window manager: openbox"
else
    echo "window manager: none (openbox is not installed)"
fi

if [ -z "$picture" ]; then
    picture="$work/photo.jpg"
    "$binary" -r "$root/resources/photos/coffee.png,$picture" > /dev/null 2>&1
fi

"$binary" "$picture" > "$work/app.log" 2>&1 &
app=$!

sleep "$settle"
if ! kill -0 "$app" 2> /dev/null; then
    echo "the program ended before it settled:" >&2
    cat "$work/app.log" >&2
    exit 1
fi

# thread id, name and times run, one line each
snapshot() {
    for task in /proc/"$app"/task/*; do
        local tid=${task##*/} runs name
        runs=$(awk '{ print $3 }' "$task/schedstat" 2> /dev/null) || continue
        name=$(tr ' ' '_' < "$task/comm" 2> /dev/null) || continue
        echo "$tid $name $runs"
    done
}

snapshot > "$work/before"
sleep "$span"
snapshot > "$work/after"

# Threads started in the span count from zero; those that ended count no more.
awk -v span="$span" '
    NR == FNR { before[$1] = $3; next }
    { ran = $3 - before[$1]; total += ran; if (ran > 0) line[$1] = sprintf ("  %-20s %-8s %.1f", $2, $1, ran / span) }
    END {
        printf "wake-ups a second: %.1f (over %d s); by thread (name, id):\n", total / span, span
        for (t in line) print line[t] | "sort -k3 -nr"
        close ("sort -k3 -nr")
    }' "$work/before" "$work/after"
