#!/usr/bin/env bash
# Starts the real application on a temporary notes folder under its own X server: the window
# appears, the process keeps running while another program writes into the folder, a second
# launch hands over to the first, and SIGTERM ends it cleanly (exit status 0).
# Usage: basic.sh PATH_TO_QUILLORY
set -u

binary=${1:?usage: basic.sh PATH_TO_QUILLORY}
for tool in Xvfb xdotool; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIP: $tool is not installed"
        exit 0
    fi
done

fail() {
    echo "FAIL: $*"
    if [[ -f "$work/quillory.log" ]]; then
        echo "--- application output ---"
        cat "$work/quillory.log"
    fi
    exit 1
}

# Running, not merely waiting to be reaped.
alive() {
    local state
    state=$(ps -o stat= -p "$1" 2>/dev/null) && [[ "$state" != Z* ]]
}

work=$(mktemp -d)
xvfb_pid=
app_pid=
cleanup() {
    [[ -n "$app_pid" ]] && kill -KILL "$app_pid" 2>/dev/null
    [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# Everything the application reads or writes lives in the temporary folder.
export HOME="$work/home"
export XDG_CONFIG_HOME="$work/config"
export XDG_DATA_HOME="$work/data"
export XDG_RUNTIME_DIR="$work/runtime"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus"
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
notes="$work/notes"
mkdir -p "$HOME" "$XDG_CONFIG_HOME/Quillory" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR" "$notes"
chmod 700 "$XDG_RUNTIME_DIR"
printf '# Spesa\n\n- pane\n- latte\n' > "$notes/Spesa.md"
printf 'Idee per le vacanze\n' > "$notes/Idee.txt"
printf '[General]\nnotesDirectory=%s\n' "$notes" > "$XDG_CONFIG_HOME/Quillory/Quillory.ini"

# Our own X server on the first free display.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
    [[ -s "$work/display" ]] && break
    sleep 0.1
done
[[ -s "$work/display" ]] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(head -n1 "$work/display")"

"$binary" >"$work/quillory.log" 2>&1 &
app_pid=$!

window=
for _ in $(seq 150); do
    window=$(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | head -n1)
    [[ -n "$window" ]] && break
    alive "$app_pid" || fail "the application ended before its window appeared"
    sleep 0.1
done
[[ -n "$window" ]] || fail "the main window did not appear"
# The window is named after the note on show: one of the two.
title=$(xdotool getwindowname "$window")
[[ "$title" == Spesa* || "$title" == Idee* ]] || fail "unexpected window title: $title"

if command -v import >/dev/null 2>&1; then
    sleep 0.5
    import -display "$DISPLAY" -window root /tmp/quillory-shot.png || echo "note: screenshot failed"
fi

# Another program writes into the notes folder; the application picks it up and keeps running.
printf 'Scritto da fuori\n' > "$notes/Tre.md"
sleep 1
alive "$app_pid" || fail "the application ended after a file was written into the folder"
[[ -f "$notes/Spesa.md" && -f "$notes/Idee.txt" && -f "$notes/Tre.md" ]] || fail "a note file went missing"
[[ -d "$HOME/Documents/Quillory" ]] && fail "the settings file was not read: the default notes folder was made"

# A second launch asks the running one for its window and ends at once.
timeout 10 "$binary" >>"$work/quillory.log" 2>&1 || fail "the second launch did not hand over (status $?)"
alive "$app_pid" || fail "the first instance ended on the second launch"

# Typing into the editor reaches the note's file within a second of the last keystroke.
case "$title" in
    Spesa*) shown="$notes/Spesa.md" ;;
    *) shown="$notes/Idee.txt" ;;
esac
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
# Below the text in the editor column: the cursor lands at the end of the note.
xdotool mousemove --sync $((X + WIDTH * 3 / 4)) $((Y + HEIGHT - 80)) click 1
sleep 0.3
xdotool type --delay 15 'scritto dal test'
typed=
for _ in $(seq 30); do
    grep -q 'scritto dal test' "$shown" && typed=yes && break
    sleep 0.1
done
[[ -n "$typed" ]] || fail "the typed text did not reach $shown: $(cat "$shown")"

# Keystrokes still waiting for the autosave are written when the application is told to end.
xdotool type --delay 15 ' e salvato'
kill -TERM "$app_pid"
( sleep 10; kill -KILL "$app_pid" 2>/dev/null ) &
watchdog=$!
wait "$app_pid"
status=$?
kill "$watchdog" 2>/dev/null
app_pid=
[[ "$status" == 137 ]] && fail "the application did not end on SIGTERM"
[[ "$status" == 0 ]] || fail "the application ended with status $status on SIGTERM"
grep -q 'scritto dal test e salvato' "$shown" || fail "quitting did not save: $(cat "$shown")"
echo "PASS"
