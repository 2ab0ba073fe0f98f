#!/usr/bin/env bash
# Starts the real application on a temporary notes folder under its own X server: the window
# appears, the process keeps running while another program writes into the folder, a second
# launch hands over to the first, and SIGTERM ends it cleanly (exit status 0).
# Usage: basic.sh PATH_TO_QUILLORY
set -u

binary=${1:?usage: basic.sh PATH_TO_QUILLORY}
source "$(dirname "${BASH_SOURCE[0]}")/lib/session.bash"
e2e_require Xvfb xdotool
e2e_session
printf '# Spesa\n\n- pane\n- latte\n' > "$notes/Spesa.md"
printf 'Idee per le vacanze\n' > "$notes/Idee.txt"
e2e_settings
e2e_start_xvfb

e2e_start_app
e2e_wait_for_window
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
# Below the text in the editor column: the cursor lands at the end of the note.
xdotool mousemove --sync $((X + WIDTH * 3 / 4)) $((Y + HEIGHT - 80)) click 1
sleep 0.3
xdotool type --delay 15 'scritto dal test'
eventually grep -q 'scritto dal test' "$shown" || fail "the typed text did not reach $shown: $(cat "$shown")"

# Keystrokes still waiting for the autosave are written when the application is told to end.
xdotool type --delay 15 ' e salvato'
e2e_stop_app
status=$?
[[ "$status" == 137 ]] && fail "the application did not end on SIGTERM"
[[ "$status" == 0 ]] || fail "the application ended with status $status on SIGTERM"
grep -q 'scritto dal test e salvato' "$shown" || fail "quitting did not save: $(cat "$shown")"
echo "PASS"
