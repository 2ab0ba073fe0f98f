#!/usr/bin/env bash
# A note of tens of megabytes shown before the application has read it (it is the newest note,
# so the one shown at start-up): the window is there at once, keys typed while its text is read
# and arrives reach its file, and quitting while the keys wait still saves them.
# Usage: bignote-unread.sh PATH_TO_QUILLORY
set -u

binary=${1:?usage: bignote-unread.sh PATH_TO_QUILLORY}
source "$(dirname "${BASH_SOURCE[0]}")/lib/session.bash"
e2e_require Xvfb xdotool
e2e_session
# About 24 MB in 360,000 lines, newer than the short note: listed first, shown at start.
printf 'Una nota breve.\n' > "$notes/Piccola.txt"
touch -d '2 days ago' "$notes/Piccola.txt"
awk 'BEGIN { for (i = 0; i < 360000; i++) printf "Riga %06d di una nota enorme, con parole qualunque per riempirla\n", i }' \
    > "$notes/Grande.txt"
original_size=$(stat -c %s "$notes/Grande.txt")
e2e_settings
e2e_start_xvfb

e2e_start_app
e2e_wait_for_window
on_fail() { head -c 300 "$notes/Grande.txt"; echo; }

typed() { head -c 100 "$notes/Grande.txt" | grep -q "$1"; }
# Into the editor, before the first character of its first line: the note's first lines may be
# shown already, or its whole text, and the keys belong at its start either way.
click_text() { xdotool mousemove $((X + 276)) $((Y + 82)) sleep 0.1 click 1; }
# Reading, decoding and putting in 24 MB takes a few seconds; a loaded machine takes longer.
patiently() {
    local _
    for _ in $(seq 8); do
        eventually "$@" && return 0
    done
    return 1
}

eventually '[[ "$(xdotool getwindowname "$window")" == Grande* ]]' || fail "the large note was not shown at start"
click_text
xdotool type --delay 10 'ciao '
patiently typed '^ciao Riga 000000' || fail "the keys typed before the text came did not reach the start of the file"
patiently '[[ $(stat -c %s "$notes/Grande.txt") == $((original_size + 5)) ]]' || fail "the file is not its text and the keys"

# Another note and back (the same view), then quitting right after typing.
xdotool key --clearmodifiers ctrl+2
eventually '[[ "$(xdotool getwindowname "$window")" == Piccola* ]]' || fail "the short note was not shown"
xdotool key --clearmodifiers ctrl+1
eventually '[[ "$(xdotool getwindowname "$window")" == Grande* ]]' || fail "the large note was not shown again"
click_text
xdotool type --delay 10 'XY'
e2e_stop_app || fail "the application did not end cleanly"
grep -q 'XY' "$notes/Grande.txt" || fail "quitting did not save the keys typed"
[[ $(stat -c %s "$notes/Grande.txt") == $((original_size + 7)) ]] || fail "the saved file lost part of its text"
[[ "$(cat "$notes/Piccola.txt")" == "Una nota breve." ]] || fail "the short note changed"
echo "PASS"
