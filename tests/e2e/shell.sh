#!/usr/bin/env bash
# The application shell as a user meets it, under its own X server: Ctrl+N makes a note file,
# Meta+Ctrl+3 turns the selected note into JSON (its extension changes on disk), Ctrl+Shift+
# Backspace then Return moves it to the Trash, and the system-wide key Meta+Alt+N brings back a
# window that was withdrawn from the screen.
# Usage: shell.sh PATH_TO_QUILLORY
set -u

binary=${1:?usage: shell.sh PATH_TO_QUILLORY}
for tool in Xvfb xdotool; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIP: $tool is not installed"
        exit 0
    fi
done

fail() {
    echo "FAIL: $*"
    echo "--- notes folder ---"
    ls -laR "$notes" 2>/dev/null
    if [[ -f "$work/quillory.log" ]]; then
        echo "--- application output ---"
        cat "$work/quillory.log"
    fi
    exit 1
}

alive() {
    local state
    state=$(ps -o stat= -p "$1" 2>/dev/null) && [[ "$state" != Z* ]]
}

# Waits up to three seconds for a shell condition.
eventually() {
    for _ in $(seq 30); do
        eval "$1" && return 0
        sleep 0.1
    done
    return 1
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
printf '# Spesa\n\n- pane\n' > "$notes/Spesa.md"
printf '[General]\nnotesDirectory=%s\n' "$notes" > "$XDG_CONFIG_HOME/Quillory/Quillory.ini"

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
xdotool windowfocus --sync "$window" 2>/dev/null
sleep 0.3

count() { find "$notes" -maxdepth 1 -type f -name "$1" | wc -l; }

# Ctrl+N: a new note file next to Spesa.md, selected.
xdotool key ctrl+n
eventually '[[ $(count "*.md") == 2 ]]' || fail "Ctrl+N made no note file"
created=$(find "$notes" -maxdepth 1 -type f -name '*.md' ! -name Spesa.md | head -n1)
base=$(basename "$created" .md)

# Meta+Ctrl+3: the selected (new) note becomes a JSON note.
xdotool key super+ctrl+3
eventually '[[ -f "$notes/$base.json" && ! -f "$created" ]]' || fail "Meta+Ctrl+3 did not turn $base into JSON"

# Ctrl+Shift+Backspace asks; Return confirms: the note goes to the Trash.
xdotool key ctrl+shift+BackSpace
sleep 0.5
xdotool key Return
eventually '[[ ! -f "$notes/$base.json" ]]' || fail "the note was not moved away after confirming"
trashed=$(find "$XDG_DATA_HOME/Trash/files" -name "$base*.json" 2>/dev/null | head -n1)
[[ -n "$trashed" ]] || fail "the note is not in $XDG_DATA_HOME/Trash/files"
[[ -f "$notes/Spesa.md" ]] || fail "another note went missing"

# The window withdrawn from the screen comes back with the system-wide key.
xdotool windowunmap --sync "$window"
[[ -z "$(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null)" ]] || fail "the window stayed on screen"
xdotool key super+alt+n
eventually '[[ -n "$(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null)" ]]' \
    || fail "Meta+Alt+N did not bring the window back"

kill -TERM "$app_pid"
wait "$app_pid"
status=$?
app_pid=
[[ "$status" == 0 ]] || fail "the application ended with status $status on SIGTERM"
echo "PASS"
