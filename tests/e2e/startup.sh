#!/usr/bin/env bash
# Start-up against an X server that is not accepting connections yet (as right after another
# client quit, under load): the application waits briefly and shows its window instead of
# aborting; with no server at all it ends with status 1 and a message, not an abort.
# Usage: startup.sh PATH_TO_QUILLORY
set -u

binary=${1:?usage: startup.sh PATH_TO_QUILLORY}
source "$(dirname "${BASH_SOURCE[0]}")/lib/session.bash"
e2e_require Xvfb xdotool
e2e_session
printf 'uno\n' > "$notes/Uno.md"
e2e_settings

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
e2e_stop_app || fail "SIGTERM ended the application with status $?"
echo "PASS"
