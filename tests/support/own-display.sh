#!/usr/bin/env bash
# Runs a command on a virtual X server of its own. Test programs run side by side, and
# on one shared display they take each other's keyboard focus and pointer; the server
# picks a free display number itself (-displayfd), so parallel starts never collide.
set -uo pipefail

if ! command -v Xvfb > /dev/null; then
    exec "$@"
fi

fifo_dir=$(mktemp -d)
mkfifo "$fifo_dir/display"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3> "$fifo_dir/display" 2> "$fifo_dir/server.log" &
server=$!
cleanup() {
    kill "$server" 2> /dev/null
    wait "$server" 2> /dev/null
    rm -rf "$fifo_dir"
}
trap cleanup EXIT

if ! read -r number < "$fifo_dir/display" || [ -z "$number" ]; then
    echo "own-display.sh: the virtual X server did not start:" >&2
    cat "$fifo_dir/server.log" >&2
    exit 1
fi

DISPLAY=":$number" "$@"
