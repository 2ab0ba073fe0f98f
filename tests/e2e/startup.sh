#!/usr/bin/env bash
# Start-up against an X server that is not accepting connections yet (as right after another
# client quit, under load): the application waits briefly and shows its window instead of
# aborting; with no server at all it ends with status 1 and a message, not an abort.
# Usage: startup.sh PATH_TO_QUILLORY
set -u

binary=${1:?usage: startup.sh PATH_TO_QUILLORY}
for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is not installed"; exit 0; }
done
work=$(mktemp -d)
xvfb_pid=
app_pid=
fail() { echo "FAIL: $*"; [[ -f "$work/quillory.log" ]] && cat "$work/quillory.log"; exit 1; }
cleanup() {
    [[ -n "$app_pid" ]] && kill -KILL "$app_pid" 2>/dev/null
    [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/runtime"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
mkdir -p "$HOME" "$XDG_CONFIG_HOME/Quillory" "$XDG_RUNTIME_DIR" "$work/notes"
chmod 700 "$XDG_RUNTIME_DIR"
printf 'uno\n' > "$work/notes/Uno.md"
printf '[General]\nnotesDirectory=%s\n' "$work/notes" > "$XDG_CONFIG_HOME/Quillory/Quillory.ini"

# A display number nobody uses now.
display=
for n in $(shuf -i 300-899 -n 50); do
    [[ -e "/tmp/.X$n-lock" || -e "/tmp/.X11-unix/X$n" ]] || { display=$n; break; }
done
[[ -n "$display" ]] || { echo "SKIP: no free display number"; exit 0; }
export DISPLAY=":$display"

# No server at all: a message and status 1 after the short wait, never SIGABRT (134).
timeout 20 "$binary" >"$work/quillory.log" 2>&1
status=$?
[[ "$status" == 1 ]] || fail "without a display the launch ended with status $status"

# The server comes up a moment after the launch: the window appears.
"$binary" >"$work/quillory.log" 2>&1 &
app_pid=$!
sleep 0.5
Xvfb "$DISPLAY" -screen 0 1024x768x24 -nolisten tcp 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 150); do
    xdotool search --onlyvisible --pid "$app_pid" >/dev/null 2>&1 && break
    kill -0 "$app_pid" 2>/dev/null || { wait "$app_pid"; fail "the launch ended with status $? while the display came up"; }
    sleep 0.1
done
xdotool search --onlyvisible --pid "$app_pid" >/dev/null 2>&1 || fail "no window once the display came up"
kill -TERM "$app_pid"
wait "$app_pid"
status=$?
app_pid=
[[ "$status" == 0 ]] || fail "SIGTERM ended the application with status $status"
echo "PASS"
