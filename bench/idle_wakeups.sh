#!/usr/bin/env bash
# Wake-ups a second of the window at rest and while it waits for a person: the program
# opens a picture on an X server of its own (with the window manager openbox when it is
# installed), and once it has settled, the times each of its threads was run (the third
# field of /proc/PID/task/*/schedstat) are summed over a span and divided by its seconds.
#
#   bench/idle_wakeups.sh [--binary PATH] [--settle S (15)] [--span S (10)]
#                         [--state NAME]... [--all] [picture]
#
# States (measured in this order, each from the window at rest; "rest" alone without
# --state): rest, open-dialog (Ctrl+O's file dialog), save-dialog (Ctrl+S: the render,
# then the save dialog), preset-name (Ctrl+Shift+S's name box), menu (the File menu
# clicked open, the pointer left on its name in the bar), menu-item (the same with the
# pointer resting on the menu's first item), preset-closed (the preset browser closed
# by a quick click on its down arrow), preset-arrows (closed so and brought back by a
# quick click on its up arrow), preset-escaped, preset-cancelled, preset-named (the window
# after the preset name box, opened with the pointer outside the window, has been closed by
# Escape, by a click on its Cancel button or by a typed name and Return; the named preset
# is written). Keys, clicks and moves come from the X server
# (bench/x_probe.cpp, built here with the system compiler).
#
# The binary defaults to the Release build of run.sh (build/release/corvane-bw, built
# when missing); the picture to a JPEG the program's batch makes of the source
# photograph. HOME is a fresh temporary folder. Prints each state's total and the
# threads that ran most.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

binary="$root/build/release/corvane-bw"
settle=15
span=10
picture=""
states=()
all_states=(rest open-dialog save-dialog preset-name menu menu-item preset-closed preset-arrows preset-escaped preset-cancelled preset-named)
while [ $# -gt 0 ]; do
    case "$1" in
        --binary) binary="$2"; shift 2 ;;
        --settle) settle="$2"; shift 2 ;;
        --span) span="$2"; shift 2 ;;
        --state) states+=("$2"); shift 2 ;;
        --all) states=("${all_states[@]}"); shift ;;
        -*) echo "usage: $0 [--binary PATH] [--settle S] [--span S] [--state NAME]... [--all] [picture]" >&2; exit 2 ;;
        *) picture="$1"; shift ;;
    esac
done
[ ${#states[@]} -eq 0 ] && states=(rest)
for state in "${states[@]}"; do
    case " ${all_states[*]} " in
        *" $state "*) ;;
        *) echo "unknown state: $state (one of ${all_states[*]})" >&2; exit 2 ;;
    esac
done

if [ -z "${IDLE_WAKEUPS_DISPLAY:-}" ]; then
    if [ ! -x "$binary" ]; then
        "$root/run.sh" --version > /dev/null 2>&1 || true
    fi
    export IDLE_WAKEUPS_DISPLAY=1
    args=(--binary "$binary" --settle "$settle" --span "$span")
    for state in "${states[@]}"; do args+=(--state "$state"); done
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

probe="$work/x_probe"
if ! c++ -O2 -std=c++20 "$root/bench/x_probe.cpp" -lX11 -lXtst -o "$probe" 2> "$work/probe.log"; then
    echo "the X client could not be built (packages libx11-dev, libxtst-dev):" >&2
    cat "$work/probe.log" >&2
    exit 1
fi

"$binary" "$picture" > "$work/app.log" 2>&1 &
app=$!

sleep "$settle"
if ! kill -0 "$app" 2> /dev/null; then
    echo "the program ended before it settled:" >&2
    cat "$work/app.log" >&2
    exit 1
fi

# The window is titled by the opened picture.
title=$(basename "$picture")
if ! geometry=$("$probe" window "$title"); then
    echo "the main window did not come up; the windows:" >&2
    xwininfo -root -tree >&2 || true
    exit 1
fi
read -r win_x win_y win_w win_h <<< "$geometry"

# thread id, name and times run, one line each
snapshot() {
    for task in /proc/"$app"/task/*; do
        local tid=${task##*/} runs name
        runs=$(awk '{ print $3 }' "$task/schedstat" 2> /dev/null) || continue
        name=$(tr ' ' '_' < "$task/comm" 2> /dev/null) || continue
        echo "$tid $name $runs"
    done
}

measure() {
    snapshot > "$work/before"
    sleep "$span"
    snapshot > "$work/after"

    # Threads started in the span count from zero; those that ended count no more.
    awk -v span="$span" -v state="$1" '
        NR == FNR { before[$1] = $3; next }
        { ran = $3 - before[$1]; total += ran; if (ran > 0) line[$1] = sprintf ("  %-20s %-8s %.1f", $2, $1, ran / span) }
        END {
            printf "%s: wake-ups a second: %.1f (over %d s); by thread (name, id):\n", state, total / span, span
            for (t in line) print line[t] | "sort -k3 -nr"
            close ("sort -k3 -nr")
        }' "$work/before" "$work/after"
}

# Opens the File menu with a click on its name and prints the menu window's geometry.
# A window manager that raises the window at its first click reports the window moved,
# which closes a menu just opened: the click is made again then.
open_menu() {
    local tries
    for tries in 1 2 3; do
        "$probe" click $((win_x + 16)) $((win_y + 10))
        "$probe" window menu 2 > /dev/null && sleep 0.5 && "$probe" window menu 0.1 && return 0
    done
    return 1
}

# The preset browser's arrows, in the main window's bottom-left corner: the down arrow
# at the open browser's top edge (140 high), the up arrow where it leaves the closed one.
# Quick clicks: the release comes before the pressed arrow has been painted.
down_arrow() { "$probe" tap $((win_x + 20)) $((win_y + win_h - 126)); }
up_arrow() { "$probe" tap $((win_x + 20)) $((win_y + win_h - 18)); }

# The preset name box, opened with the pointer in the far corner of the 1920 x 1080 screen
# (own-display.sh), outside the window, once it has slid in. Its Cancel button: the box,
# 400 wide, is centred in the main component under the 24 high menu bar and rests 25 above
# its top edge; the button's middle is 159 from the box's left edge and 108 from its top.
name_box() { "$probe" move 1919 1079 && "$probe" key ctrl+shift+s && sleep 1.5; }
cancel_button() { "$probe" click $((win_x + win_w / 2 - 200 + 159)) $((win_y + 24 - 25 + 108)); }

# Brings the state about; the window is at rest before and after each.
enter() {
    "$probe" focus "$title"
    case "$1" in
        rest) ;;
        open-dialog) "$probe" key ctrl+o && "$probe" window "Image Selection" > /dev/null ;;
        save-dialog) "$probe" key ctrl+s && "$probe" window "Save Image Location" 120 > /dev/null ;;
        preset-name) "$probe" key ctrl+shift+s ;;
        menu) open_menu > /dev/null ;;
        menu-item)
            local menu menu_x menu_y menu_w menu_h
            menu=$(open_menu) || return 1
            read -r menu_x menu_y menu_w menu_h <<< "$menu"
            "$probe" move $((menu_x + menu_w / 2)) $((menu_y + 12))
            ;;
        preset-closed) down_arrow ;;
        preset-arrows) down_arrow && sleep 1 && up_arrow ;;
        preset-escaped) name_box && "$probe" key Escape ;;
        preset-cancelled) name_box && cancel_button ;;
        preset-named) name_box && "$probe" type "resting" && "$probe" key Return ;;
    esac
}

leave() {
    case "$1" in
        rest) ;;
        open-dialog) "$probe" key Escape && "$probe" gone "Image Selection" ;;
        save-dialog) "$probe" key Escape && "$probe" gone "Save Image Location" ;;
        menu | menu-item) "$probe" key Escape && "$probe" gone menu ;;
        preset-closed) up_arrow ;;
        preset-arrows | preset-escaped | preset-cancelled | preset-named) ;;
        *) "$probe" key Escape ;;
    esac
}

for state in "${states[@]}"; do
    if ! enter "$state"; then
        echo "$state: could not be brought about" >&2
        exit 1
    fi
    # Slides and fades end first.
    sleep 3
    measure "$state"
    leave "$state" || { echo "$state: did not end with Escape" >&2; exit 1; }
    sleep 2
done
