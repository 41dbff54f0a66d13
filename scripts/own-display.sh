#!/usr/bin/env bash
# Runs a command on a private virtual X display (the server picks a free number itself), so
# tests running in parallel never see, query or click each other's windows.
set -u
fifo=$(mktemp -u)
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp 3>"$fifo" 2>/dev/null &
server=$!
read -r number < "$fifo"
rm -f "$fifo"
if [ -z "${number:-}" ]; then
    echo "own-display: Xvfb did not start" >&2
    exit 1
fi
export DISPLAY=":$number"
unset XAUTHORITY
"$@"
status=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
exit $status
