#!/usr/bin/env bash
# A note of several megabytes shown in the real application: its first screen appears while the
# rest of its text arrives, keys typed meanwhile reach its file, and quitting before the text
# is all in still saves them (with the whole text around them), leaving no temporary file.
# Usage: bignote.sh PATH_TO_QUILLORY
set -u

binary=${1:?usage: bignote.sh PATH_TO_QUILLORY}
source "$(dirname "${BASH_SOURCE[0]}")/lib/session.bash"
e2e_require Xvfb xdotool
e2e_session
# About 6 MB in 90,000 lines; older than the short note, so listed second.
awk 'BEGIN { for (i = 0; i < 90000; i++) printf "Riga %06d di una nota grande, con parole qualunque per riempirla\n", i }' \
    > "$notes/Grande.txt"
touch -d '2 days ago' "$notes/Grande.txt"
original_size=$(stat -c %s "$notes/Grande.txt")
printf 'Una nota breve.\n' > "$notes/Piccola.txt"
e2e_settings
e2e_start_xvfb

e2e_start_app
e2e_wait_for_window
on_fail() { head -c 300 "$notes/Grande.txt"; echo; }

typed() { grep -q "$1" "$notes/Grande.txt"; }
# Into the editor, on its first line (as a user clicks before typing).
click_text() { xdotool mousemove $((X + 300)) $((Y + 82)) sleep 0.1 click 1; }
# The text arrives in a second or so; a loaded machine may take longer.
patiently() {
    local _
    for _ in $(seq 5); do
        eventually "$@" && return 0
    done
    return 1
}

# Ctrl+2 shows the second note; the keys go to its editor at once, before its text is all in.
xdotool key --clearmodifiers ctrl+2
eventually '[[ "$(xdotool getwindowname "$window")" == Grande* ]]' || fail "the large note was not shown"
click_text
xdotool type --delay 10 'ciao '
patiently typed 'ciao ' || fail "the keys typed did not reach the file"
patiently '[[ $(stat -c %s "$notes/Grande.txt") == $((original_size + 5)) ]]' || fail "the file is not its text and the keys"

# Shown again after another note (the view is kept), then quitting right after typing.
xdotool key --clearmodifiers ctrl+1
eventually '[[ "$(xdotool getwindowname "$window")" == Piccola* ]]' || fail "the short note was not shown"
xdotool key --clearmodifiers ctrl+2
eventually '[[ "$(xdotool getwindowname "$window")" == Grande* ]]' || fail "the large note was not shown again"
click_text
xdotool type --delay 10 'XY'
e2e_stop_app || fail "the application did not end cleanly"
typed 'XY' || fail "quitting did not save the keys typed"
[[ $(stat -c %s "$notes/Grande.txt") == $((original_size + 7)) ]] || fail "the saved file lost part of its text"
[[ "$(cat "$notes/Piccola.txt")" == "Una nota breve." ]] || fail "the short note changed"
# The process ends without tearing itself down: what it leaves must be gone all the same.
compgen -G "$notes/.quillory-save-*" >/dev/null && fail "a temporary save file was left: $(ls -A "$notes")"
[[ -e "$XDG_RUNTIME_DIR/quillory.socket" ]] && fail "the single-instance socket was left behind"
echo "PASS"
