#!/usr/bin/env bash
# Runs a test program on a private Xvfb display of its own with the xcb
# platform, so that it can receive keys as an X server delivers them
# (xdotool). Exits 77, counted as skipped, where Xvfb or xdotool is missing.
set -u
for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed"; exit 77; }
done
fifo=$(mktemp -u)
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1366x800x24 -nolisten tcp 3>"$fifo" 2>/dev/null &
server=$!
read -r -t 20 number <"$fifo"
rm -f "$fifo"
if [ -z "${number:-}" ]; then
    kill "$server" 2>/dev/null
    echo "Xvfb did not report its display"
    exit 1
fi
export DISPLAY=":$number" QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
"$@"
status=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
exit $status
