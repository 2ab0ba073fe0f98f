#!/usr/bin/env bash
# The editor used as a new user would, on the real application under its own X server: selects
# a word, opens find and replace with it, types a replacement and presses Return, and sees the
# note's file change on disk; then renames the open note from its title and sees the file
# renamed and the window title follow.
# Each step waits for what the application shows (its window title, or the X primary selection,
# which it sets to whatever text is selected) before the next keys go out.
# Usage: editor.sh PATH_TO_QUILLORY
set -u

binary=${1:?usage: editor.sh PATH_TO_QUILLORY}
source "$(dirname "${BASH_SOURCE[0]}")/lib/session.bash"
e2e_require Xvfb xdotool xclip
e2e_session
printf 'Spesa di oggi\npane e latte\npane nero\n' > "$notes/Spesa.txt"
e2e_settings
e2e_start_xvfb
on_fail() {
    echo "--- notes folder ---"
    ls -l "$notes"
    echo "--- primary selection ---"
    primary
}

e2e_start_app
e2e_wait_for_window

primary() { xclip -o -selection primary 2>/dev/null; }
# Up to fifteen seconds: the machine running the tests may be busy with other tests.
awaits() {
    local _
    for _ in 1 2 3 4 5; do
        eventually "$@" && return 0
    done
    return 1
}
selected() { [[ "$(primary)" == "$1" ]]; }
titled() { xdotool getwindowname "$window" 2>/dev/null | grep -q "^$1"; }

awaits titled Spesa || fail "the note did not open: $(xdotool getwindowname "$window")"

# Into the editor column, then the first word of the second line: "pane".
xdotool mousemove --sync $((X + WIDTH * 3 / 4)) $((Y + HEIGHT - 80)) click 1
xdotool key --delay 20 ctrl+Home Down shift+Right shift+Right shift+Right shift+Right
awaits selected pane || fail "the word was not selected in the editor"

# Find and replace takes the selected word as its query and focuses the replace field, so the
# keys that follow at once are the replacement (shift+Home selects it, to see where it went).
xdotool key ctrl+alt+f
xdotool type --delay 20 'pasta'
xdotool key shift+Home
awaits selected pasta || fail "the replacement was not typed into the replace field"
xdotool key Return
has_pasta() { grep -q '^pasta e latte$' "$notes/Spesa.txt"; }
awaits has_pasta || fail "the replacement did not reach the file: $(cat "$notes/Spesa.txt")"
grep -q '^pane nero$' "$notes/Spesa.txt" || fail "more than the current match was replaced: $(cat "$notes/Spesa.txt")"

# Rename from the title: the field opens with the name selected (shift+End keeps it selected
# and makes the field publish it).
xdotool key Escape ctrl+r shift+End
awaits selected Spesa || fail "the title did not open for renaming"
xdotool type --delay 20 'Lista della spesa'
xdotool key Return
renamed() { [[ -f "$notes/Lista della spesa.txt" && ! -e "$notes/Spesa.txt" ]]; }
awaits renamed || fail "the note was not renamed"
grep -q '^pasta e latte$' "$notes/Lista della spesa.txt" || fail "the renamed note lost its text"
awaits titled 'Lista della spesa' || fail "the window title did not follow: $(xdotool getwindowname "$window")"

e2e_stop_app || fail "the application ended with status $? on SIGTERM"
echo "PASS"
