#!/usr/bin/env bash
# A save as a person makes it, timed from the X server: the Release program opens a
# large TIFF on an X server of its own and comes to rest, Ctrl+S renders it at full
# size and brings up the save dialog, a name is typed and Return pressed. The script
# prints, for each run, when the window painted and came to rest, whether the overlay ("Saving..." with its indicator) was on the screen during the
# render and during the write, and the time from Return to the dialog's area being
# repainted. Keys and the screen go through bench/x_probe.cpp (XTEST and XGetImage),
# built here with the system compiler.
#
#   bench/save_repaint.sh [--binary PATH] [--runs N (3)] [--sizes WxH,... (6000x4000,9000x6000)]
#
# The binary defaults to the Release build of run.sh (built when missing). HOME is a
# fresh temporary folder for each run. Needs python3 (to write the pictures).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

binary="$root/build/release/corvane-bw"
runs=3
sizes="6000x4000,9000x6000"
while [ $# -gt 0 ]; do
    case "$1" in
        --binary) binary="$2"; shift 2 ;;
        --runs) runs="$2"; shift 2 ;;
        --sizes) sizes="$2"; shift 2 ;;
        *) echo "usage: $0 [--binary PATH] [--runs N] [--sizes WxH,...]" >&2; exit 2 ;;
    esac
done

if [ -z "${SAVE_REPAINT_DISPLAY:-}" ]; then
    if [ ! -x "$binary" ]; then
        "$root/run.sh" --version > /dev/null 2>&1 || true
    fi
    export SAVE_REPAINT_DISPLAY=1
    exec "$root/tests/support/own-display.sh" "$0" --binary "$binary" --runs "$runs" --sizes "$sizes"
fi

work=$(mktemp -d)
app=""
cleanup() {
    [ -n "$app" ] && kill "$app" 2> /dev/null && wait "$app" 2> /dev/null
    rm -rf "$work"
}
trap cleanup EXIT

probe="$work/x_probe"
if ! c++ -O2 -std=c++20 "$root/bench/x_probe.cpp" -lX11 -lXtst -o "$probe" 2> "$work/probe.log"; then
    echo "the X client could not be built (packages libx11-dev, libxtst-dev):" >&2
    cat "$work/probe.log" >&2
    exit 1
fi

# An uncompressed RGB TIFF of the size, a pattern of bands and slopes.
make_picture() {
    python3 - "$1" "$2" "$3" << 'PY'
import struct, sys
width, height, path = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
rows = []
for v in range(64):
    rows.append(bytes(((x * 3 + v * 4) & 255, (x // 7 + v * 2) & 255, (v * 4) & 255)[c] for x in range(width) for c in range(3)))
entries = [(256, 4, 1, width), (257, 4, 1, height), (258, 3, 1, 8), (259, 3, 1, 1), (262, 3, 1, 2),
           (273, 4, 1, 0), (277, 3, 1, 3), (278, 4, 1, height), (279, 4, 1, width * height * 3), (284, 3, 1, 1)]
ifd = 8
data = ifd + 2 + 12 * len(entries) + 4
with open(path, "wb") as f:
    f.write(b"II*\0" + struct.pack("<I", ifd) + struct.pack("<H", len(entries)))
    for tag, kind, count, value in entries:
        if tag == 273:
            value = data
        f.write(struct.pack("<HHI", tag, kind, count) + (struct.pack("<HH", value, 0) if kind == 3 else struct.pack("<I", value)))
    f.write(struct.pack("<I", 0))
    for y in range(height):
        f.write(rows[(y // 40) % 64])
PY
}

IFS=',' read -r -a size_list <<< "$sizes"
for size in "${size_list[@]}"; do
    w=${size%x*}; h=${size#*x}
    picture="$work/picture${w}x${h}.tif"
    make_picture "$w" "$h" "$picture"
    megapixels=$(( w * h / 1000000 ))

    for run in $(seq 1 "$runs"); do
        export HOME="$work/home$run"
        rm -rf "$HOME"
        mkdir -p "$HOME"
        "$binary" "$picture" > "$work/app.log" 2>&1 &
        app=$!

        # The window is titled by the picture once it is open; its render comes next.
        if ! geometry=$("$probe" window "$(basename "$picture")" 120); then
            echo "$size: the picture did not open" >&2
            cat "$work/app.log" >&2
            exit 1
        fi
        read -r x y width height <<< "$geometry"
        # The picture is opened and rendered before the window first paints; the window
        # then comes to rest (panels in place, preset thumbnails drawn).
        if ! rest=$("$probe" rest "$(basename "$picture")" 120); then
            echo "$size: the window did not come to rest" >&2
            cat "$work/app.log" >&2
            exit 1
        fi
        read -r painted settled <<< "$rest"
        "$probe" focus "$(basename "$picture")"

        echo "${megapixels} MP (${size}), run $run (painted ${painted} ms, at rest ${settled} ms after the window showed):"
        # A name of its own for each size and run: a name in use brings up the replace question.
        "$probe" save-run "Save Image Location" "$x" "$y" "$width" "$height" "saved-$size-$run.tif" | sed 's/^/  /'
        [ -s "$HOME/saved-$size-$run.tif" ] || [ -n "$(find "$work" -name "saved-$size-$run.tif" -size +1k)" ] || echo "  (the picture was not written)"

        kill "$app" 2> /dev/null
        wait "$app" 2> /dev/null || true
        app=""
    done
done
