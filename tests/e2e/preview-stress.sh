#!/usr/bin/env bash
# Shows the previews that used to freeze the window in the real application under its own X
# server: a Markdown note of fifty nested quotes and one of a table of 100,000 rows. While each
# page is being made the window still answers: Ctrl+Down moves to the next note (the window title
# follows) within a second. With the table's page half made, an edit waiting to be saved in
# another note is saved when SIGTERM ends the application, within a second.
# Usage: preview-stress.sh PATH_TO_QUILLORY
set -u

binary=${1:?usage: preview-stress.sh PATH_TO_QUILLORY}
source "$(dirname "${BASH_SOURCE[0]}")/lib/session.bash"
e2e_require Xvfb xdotool
key_answer=${QUILLORY_E2E_KEY_ANSWER:?the key answer probe is built with the tests}
# The end is timed: the edit's save waits for its fsync, which on a disk busy with the other
# tests' writes took over a second by itself. In memory the time is the application's.
e2e_session --in-memory
# Newest first: the quotes, the table, then a short note.
printf '%s' "$(printf '> %.0s' $(seq 50))parola" > "$notes/Citazioni.md"
{
    printf '| n | x |\n|--:|---|\n'
    seq 0 99999 | sed 's/.*/|&|x|/'
} > "$notes/Tabella.md"
printf 'breve\n' > "$notes/Breve.md"
touch -d '3 minutes ago' "$notes/Breve.md"
touch -d '2 minutes ago' "$notes/Tabella.md"
touch -d '1 minute ago' "$notes/Citazioni.md"
e2e_settings 'sortOrder=modified'
e2e_start_xvfb

e2e_start_app
e2e_wait_for_window

titled() { xdotool getwindowname "$window" 2>/dev/null | grep -q "^$1"; }
eventually titled Citazioni || fail "the quotes note did not open: $(xdotool getwindowname "$window")"

# Presses keys and checks the window title starts with the given text within a second of the
# X server having the keys, by the server's own clock (a busy machine delays this script's own
# polling, not that clock), less the time the window's thread waited for a processor.
answers_within_a_second() {
    local expected=$1 answer
    shift
    answer=$("$key_answer" "$window" "$expected" 1000 "$@") \
        || fail "the window did not answer $* with the title $expected within a second: $answer"
    echo "$* -> $expected: $answer"
}

xdotool key --window "$window" ctrl+shift+p
sleep 0.5
answers_within_a_second Tabella ctrl+Down
# The table's page is made while the keys go on.
xdotool key --window "$window" ctrl+shift+p
answers_within_a_second Breve ctrl+Down
answers_within_a_second Tabella ctrl+Up
answers_within_a_second Citazioni ctrl+Up
answers_within_a_second Tabella ctrl+Down
# An edit in the short note waits for its save while the table's page is being made again.
answers_within_a_second Breve ctrl+Down
xdotool mousemove --sync $((X + WIDTH * 3 / 4)) $((Y + HEIGHT - 80)) click 1
xdotool key --window "$window" ctrl+End
xdotool type --delay 15 ' salvata'
answers_within_a_second Tabella ctrl+Up
e2e_stop_app || fail "the application did not end cleanly on SIGTERM"
elapsed=$(( (${EPOCHREALTIME/./} - e2e_term_sent) / 1000 ))
echo "SIGTERM -> ended: $elapsed ms"
(( elapsed <= 1000 )) || fail "SIGTERM took $elapsed ms to end the application"
grep -q 'salvata' "$notes/Breve.md" || fail "the edit was not saved on SIGTERM: $(cat "$notes/Breve.md")"
echo "PASS"
