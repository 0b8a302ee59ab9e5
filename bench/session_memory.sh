#!/usr/bin/env bash
# The window's memory over a long session: starts the Release program with a picture on a
# virtual display of its own (with a window manager, as a desktop has), then plays a few
# hundred user actions through X (xdotool): presets applied from the strip, effects
# switched, sliders dragged, undo and redo, zoom, randomize, spotlights drawn and other
# pictures opened by a second start. Every 25 actions it prints the window's resident
# memory (VmRSS) and the session's peak.
#
# Usage: bench/session_memory.sh [actions] [seed]      (defaults: 400, 1)
# With SHOTS=folder, a screenshot of the screen goes there every 100 actions (needs the
# package imagemagick), to see that the session still reaches the window. With HEAP=1 the
# allocator's own count of bytes in use is added (through gdb), to tell memory still
# held by the program from pages the allocator keeps.
# Needs the packages xvfb, openbox, xdotool and libvips-tools (for the pictures).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
actions=${1:-400}
seed=${2:-1}
for tool in Xvfb openbox xdotool vips; do
    command -v "$tool" > /dev/null || { echo "$tool is missing (packages xvfb, openbox, xdotool, libvips-tools)" >&2; exit 1; }
done

"$root/run.sh" --version > /dev/null 2>&1 || true
program="$root/build/release/corvane-bw"
work=$(mktemp -d)
export HOME="$work/home"
mkdir -p "$HOME"

cleanup() {
    [ -n "${app:-}" ] && kill "$app" 2>/dev/null
    [ -n "${wm:-}" ] && kill "$wm" 2>/dev/null
    [ -n "${xserver:-}" ] && kill "$xserver" 2>/dev/null
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Pictures of a few sizes; the session goes round them.
pictures=()
for size in 3000x2000 4000x3000 1600x1067 6000x4000; do
    w=${size%x*}; h=${size#*x}
    vips perlin "$work/p.v" "$w" "$h" --cell-size 97
    vips linear "$work/p.v" "$work/s.v" 110 128
    vips cast "$work/s.v" "$work/g.v" uchar
    vips bandjoin "$work/g.v $work/g.v $work/g.v" "$work/rgb.v"
    vips copy "$work/rgb.v" "$work/photo$w.jpg[Q=90]"
    pictures+=("$work/photo$w.jpg")
done
rm -f "$work"/*.v

for n in $(seq 150 199); do [ -e "/tmp/.X$n-lock" ] || { export DISPLAY=:$n; break; }; done
Xvfb "$DISPLAY" -screen 0 1920x1080x24 -nolisten tcp > /dev/null 2>&1 & xserver=$!
sleep 1
openbox > /dev/null 2>&1 & wm=$!
sleep 0.5

"$program" "${pictures[0]}" > "$work/program.log" 2>&1 & app=$!
window=""
for _ in $(seq 1 100); do
    window=$(xdotool search --pid "$app" --onlyvisible 2>/dev/null | head -n 1 || true)
    [ -n "$window" ] && break
    sleep 0.2
done
[ -n "$window" ] || { echo "the window did not appear" >&2; exit 1; }
sleep 3

rss() { awk '/VmRSS/ { print int($2 / 1024) }' "/proc/$app/status"; }
# Bytes the program holds through malloc, in MiB (malloc_stats' last "in use bytes" line).
heap() {
    [ -n "${HEAP:-}" ] || return 0
    : > "$work/program.log"
    gdb -p "$app" -batch -ex 'call (void) malloc_stats()' > /dev/null 2>&1 || true
    awk '/in use bytes/ { v = $NF } END { printf "  heap_MiB %d", v / 1048576 }' "$work/program.log"
}
peak() { awk '/VmHWM/ { print int($2 / 1024) }' "/proc/$app/status"; }

# Places in the 1024 x 635 window, measured from a screenshot of it.
click() { xdotool mousemove --window "$window" "$1" "$2" click 1; }
drag() {
    xdotool mousemove --window "$window" "$1" "$2" mousedown 1
    xdotool mousemove --window "$window" "$3" "$2"
    xdotool mouseup 1
}

RANDOM=$seed
echo "action  rss_MiB  peak_MiB"
printf "%6d  %7d  %8d%s\n" 0 "$(rss)" "$(peak)" "$(heap)"
for i in $(seq 1 "$actions"); do
    case $((RANDOM % 10)) in
        0 | 1) click $((41 + (RANDOM % 12) * 82)) 544 ;;                 # a preset from the strip
        2) click $((378 + (RANDOM % 3) * 108)) 486 ;;                    # an effect tab
        3 | 4) drag $((790 + RANDOM % 200)) $((146 + (RANDOM % 7) * 49)) $((790 + RANDOM % 200)) ;; # a slider
        5) xdotool key --window "$window" ctrl+z ;;
        6) xdotool key --window "$window" ctrl+y ;;
        7) click $((RANDOM % 2 == 0 ? 444 : 568)) 20 ;;                  # zoom in or out
        8) click 979 20 ;;                                                # randomize
        9) if ((RANDOM % 4 == 0)); then
               "$program" "${pictures[$((RANDOM % ${#pictures[@]}))]}" > /dev/null 2>&1 || true
           else
               click 392 51                                               # add a spotlight, drawn on the picture
               drag $((300 + RANDOM % 100)) $((200 + RANDOM % 100)) $((420 + RANDOM % 100))
           fi ;;
    esac
    sleep 0.4
    xdotool key --window "$window" Escape
    if ((i % 25 == 0)); then
        sleep 1
        printf "%6d  %7d  %8d%s\n" "$i" "$(rss)" "$(peak)" "$(heap)"
    fi
    if [ -n "${SHOTS:-}" ] && ((i % 100 == 0)); then
        mkdir -p "$SHOTS"
        import -window root "$SHOTS/action$i.png"
    fi
done
