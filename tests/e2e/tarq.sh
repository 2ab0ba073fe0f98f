#!/usr/bin/env bash
# Hands a note to Tarq in the real application under its own X server, with the fake Tarq
# installed in a temporary HOME: Ctrl+Shift+Return opens the send panel, which lists what the
# fake offers; Return starts a new session whose first message is the note; the fake records
# the command line. Then a Tarq that hangs: the window keeps answering (an edit is saved while
# the panel waits), and quitting does not wait for the hanging tool.
# Usage: tarq.sh PATH_TO_QUILLORY   (QUILLORY_FAKE_TARQ names the fake; QUILLORY_E2E_SHOTS, when
# set, is a folder that receives screenshots of the panel)
set -u

binary=${1:?usage: tarq.sh PATH_TO_QUILLORY}
fake_tarq=${QUILLORY_FAKE_TARQ:-$(dirname "$binary")/../tests/fake_tarq}
source "$(dirname "${BASH_SOURCE[0]}")/lib/session.bash"
e2e_require Xvfb xdotool python3
[[ -x "$fake_tarq" ]] || { echo "FAIL: no fake Tarq at $fake_tarq"; exit 1; }
on_fail() {
    [[ -f "$bin/fake-tarq.log" ]] && { echo "--- fake Tarq log ---"; cut -c1-300 "$bin/fake-tarq.log"; }
    return 0
}

monotonic_ms() {
    python3 -c 'import time; print(int(time.monotonic() * 1000))'
}
shot() {
    [[ -n "${QUILLORY_E2E_SHOTS:-}" ]] && command -v import >/dev/null 2>&1 \
        && import -display "$DISPLAY" -window root "$QUILLORY_E2E_SHOTS/$1.png"
    return 0
}

e2e_session
bin="$HOME/.local/bin"
mkdir -p "$bin"
cp "$fake_tarq" "$bin/tarq"
cp "$fake_tarq" "$bin/tarq-mcp"
data='"agentTools":[{"id":1,"name":"Codex","toolType":"codex"},{"id":2,"name":"Claude","toolType":"claude"}],
 "projects":[{"id":7,"name":"quillory","path":"'"$HOME"'/src/quillory"},{"id":8,"name":"Progetto 10","path":"/srv/p10"}],
 "processes":[{"id":21,"name":"refactor","kind":"agent","status":"running","command":"claude --resume","projectId":7,"projectName":"quillory"},
  {"id":23,"name":"appunti","kind":"agent","status":"running","command":"codex"}]'
printf '{%s}\n' "$data" > "$bin/fake-tarq.json"
printf -- '- pane\n- latte\n' > "$notes/Spesa.md"
# Opening the link would ask the desktop for a handler of tarq://, which a test has no use for.
e2e_settings tarqBringToFront=false tarqProjectID=7
e2e_start_xvfb

e2e_start_app
e2e_wait_for_window
[[ "$(xdotool getwindowname "$window")" == Spesa* ]] || fail "the note is not shown"
sleep 0.3

list_calls() { grep -c '"argv":\["--json","\(agents\|projects\|processes\)","list"' "$bin/fake-tarq.log" 2>/dev/null; }

# The panel opens and lists what Tarq offers.
before=$(monotonic_ms)
xdotool key ctrl+shift+Return
for _ in $(seq 100); do
    [[ "$(list_calls)" == 3 ]] && break
    sleep 0.05
done
[[ "$(list_calls)" == 3 ]] || fail "the panel did not list Tarq's tools, projects and sessions"
last=$(grep '"processes","list"' "$bin/fake-tarq.log" | tail -n1 | sed 's/.*"t":\([0-9]*\).*/\1/')
echo "key to the last list request: $((last - before)) ms"
sleep 0.5
shot tarq-new-session

# Return is the panel's default action: a new session in project 7 with the Claude tool.
xdotool key Return
for _ in $(seq 100); do
    grep -q '^{"spawn"' "$bin/fake-tarq.log" && break
    sleep 0.05
done
spawn=$(grep '^{"spawn"' "$bin/fake-tarq.log")
[[ -n "$spawn" ]] || fail "no session was started"
python3 - "$spawn" <<'PY' || fail "the session did not get the note: $spawn"
import json, sys
spawn = json.loads(sys.argv[1])["spawn"]
assert spawn == {"project-id": "7", "kind": "agent", "agent-tool-id": "2", "name": "Spesa",
                 "arg": "- pane\n- latte\n"}, spawn
PY

# A Tarq that hangs: the panel waits, the window does not.
printf '{"cli":"hang",%s}\n' "$data" > "$bin/fake-tarq.json"
xdotool key ctrl+shift+Return
for _ in $(seq 100); do
    [[ "$(list_calls)" == 4 ]] && break
    sleep 0.05
done
[[ "$(list_calls)" == 4 ]] || fail "the panel did not ask Tarq again"
sleep 0.3
shot tarq-waiting
xdotool key Escape
sleep 0.3
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove --sync $((X + WIDTH * 3 / 4)) $((Y + HEIGHT - 80)) click 1
sleep 0.2
xdotool type --delay 15 'scritto mentre Tarq tace'
eventually grep -q 'scritto mentre Tarq tace' "$notes/Spesa.md" || fail "the window stopped answering while Tarq hung"

# Quitting ends the hanging tool instead of waiting for its watchdog: a new panel starts another
# hanging request, and the application is told to end as soon as the tool has it.
xdotool key ctrl+shift+Return
for _ in $(seq 100); do
    [[ "$(list_calls)" == 5 ]] && break
    sleep 0.05
done
[[ "$(list_calls)" == 5 ]] || fail "the panel did not ask Tarq again"
kill -TERM "$app_pid"
( sleep 15; kill -KILL "$app_pid" 2>/dev/null ) &
watchdog=$!
wait "$app_pid"
status=$?
ended=$(monotonic_ms)
kill "$watchdog" 2>/dev/null
app_pid=
[[ "$status" == 0 ]] || fail "the application ended with status $status"
hanging_pid=$(grep '"start":"cli"' "$bin/fake-tarq.log" | tail -n1 | sed 's/.*"pid":\([0-9]*\).*/\1/')
hang_started=$(grep '"argv"' "$bin/fake-tarq.log" | tail -n1 | sed 's/.*"t":\([0-9]*\).*/\1/')
terminated=$(grep '"terminated"' "$bin/fake-tarq.log" | tail -n1 | sed 's/.*"t":\([0-9]*\).*/\1/')
alive "$hanging_pid" && fail "the hanging tool outlived the application"
[[ -n "$terminated" ]] || fail "the hanging tool was not asked to end"
echo "from the hanging request to its end: $((terminated - hang_started)) ms; to the application's end: $((ended - hang_started)) ms"
# Its watchdog would have ended the request 10 s after it began.
(( terminated - hang_started < 8000 )) || fail "quitting waited for the hanging tool's watchdog"
echo "PASS"
