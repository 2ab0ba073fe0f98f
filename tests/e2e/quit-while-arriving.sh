#!/usr/bin/env bash
# Ctrl+Q pressed as the window shows, while the text of a 20 MB note is still arriving in its
# editor: the application quits at once, as it would with the note all there, and every file in
# the notes folder is as it was.
# Usage: quit-while-arriving.sh PATH_TO_QUILLORY
set -u

binary=${1:?usage: quit-while-arriving.sh PATH_TO_QUILLORY}
source "$(dirname "${BASH_SOURCE[0]}")/lib/session.bash"
e2e_require Xvfb xdotool
e2e_session
# About 20 MB in 300,000 lines, the only note: shown at start, its text read and put in over
# a few seconds.
awk 'BEGIN { for (i = 0; i < 300000; i++) printf "Riga %06d di una nota enorme, con parole qualunque per riempirla\n", i }' \
    > "$notes/Grande.txt"
e2e_settings
folder_state() { (cd "$notes" && find . -type f -print0 | sort -z | xargs -0 md5sum); }
before=$(folder_state)
e2e_start_xvfb

e2e_start_app
e2e_wait_for_window
eventually '[[ "$(xdotool getwindowname "$window")" == Grande* ]]' || fail "the large note was not shown at start"
xdotool key --clearmodifiers ctrl+q

for _ in $(seq 50); do
    alive "$app_pid" || break
    sleep 0.1
done
alive "$app_pid" && fail "the application was still running 5 s after Ctrl+Q"
wait "$app_pid"
status=$?
app_pid=
[[ "$status" == 0 ]] || fail "the application ended with status $status"
[[ "$(folder_state)" == "$before" ]] || fail "the notes folder changed: $(folder_state)"
echo "PASS"
