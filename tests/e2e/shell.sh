#!/usr/bin/env bash
# The application shell as a user meets it, under its own X server: Ctrl+N makes a note file,
# Meta+Ctrl+3 turns the selected note into JSON (its extension changes on disk), Ctrl+Shift+
# Backspace then Return moves it to the Trash, and the system-wide key Meta+Alt+N brings back a
# window that was withdrawn from the screen.
# Usage: shell.sh PATH_TO_QUILLORY
set -u

binary=${1:?usage: shell.sh PATH_TO_QUILLORY}
source "$(dirname "${BASH_SOURCE[0]}")/lib/session.bash"
e2e_require Xvfb xdotool
on_fail() {
    echo "--- notes folder ---"
    ls -laR "$notes" 2>/dev/null
}
e2e_session
printf '# Spesa\n\n- pane\n' > "$notes/Spesa.md"
e2e_settings
e2e_start_xvfb

e2e_start_app
e2e_wait_for_window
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

e2e_stop_app || fail "the application ended with status $? on SIGTERM"
echo "PASS"
