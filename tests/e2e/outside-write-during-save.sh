#!/usr/bin/env bash
# A note of 20 MB that another program replaces while our edit of it is on its way to the disk:
# the other program writes right after our last key, while the save waits for the keys to stop.
# The note's file ends with our text, the other version is kept as "Grande (versione esterna)",
# the user is told, and no temporary save file is left behind.
#
# The other program writes before our save starts, not while it writes: a save of a few edits
# takes tens of milliseconds, too short a window for a script to land a write in. A write timed
# after the save had started raced it, and lost whenever the save was done first (the note is then
# clean, and the other version simply replaces it, as it should). The check before each save is
# the same either way, and it is what keeps the other version.
# Usage: outside-write-during-save.sh PATH_TO_QUILLORY
set -u

binary=${1:?usage: outside-write-during-save.sh PATH_TO_QUILLORY}
source "$(dirname "${BASH_SOURCE[0]}")/lib/session.bash"
e2e_require Xvfb xdotool
e2e_session
# About 20 MB in 300,000 lines.
awk 'BEGIN { for (i = 0; i < 300000; i++) printf "Riga %06d di una nota molto grande, scritta per riempire lo spazio\n", i }' \
    > "$notes/Grande.txt"
original_size=$(stat -c %s "$notes/Grande.txt")
copy="$notes/Grande (versione esterna).txt"
theirs='versione di un altro programma'
e2e_settings
e2e_start_xvfb

e2e_start_app
e2e_wait_for_window
on_fail() { ls -la "$notes"; head -c 200 "$notes/Grande.txt"; echo; }

# Into the editor, on its first line (as a user clicks before typing).
click_text() { xdotool mousemove $((X + 300)) $((Y + 82)) sleep 0.1 click 1; }
# Reading, showing and saving 20 MB takes seconds; a loaded machine may take longer.
patiently() {
    local _
    for _ in $(seq 10); do
        eventually "$@" && return 0
    done
    return 1
}
# Where the click put the cursor on the first line does not matter.
first_line_has() { head -n1 "$notes/Grande.txt" | grep -q -- "$1"; }

# A first edit, saved: the whole text is in and the next save starts from it.
click_text
xdotool type --delay 20 'PRIMA '
patiently first_line_has 'PRIMA ' || fail "the first edit was not saved"
patiently '[[ $(stat -c %s "$notes/Grande.txt") == $((original_size + 6)) ]]' || fail "the first save lost text"

# The save starts 0.5 s after the last key; the other program writes at once. The folder's report
# of its write is looked at 0.25 s later, by when our keys are long in, and unsaved edits win.
xdotool type --delay 20 'NOSTRO'
printf '%s\n' "$theirs" > "$notes/.altro.tmp" && mv "$notes/.altro.tmp" "$notes/Grande.txt"

patiently '[[ -f "$copy" ]]' || fail "the other program's version was not kept beside the note"
[[ "$(cat "$copy")" == "$theirs" ]] || fail "the kept version differs: $(head -c 200 "$copy")"
patiently first_line_has 'PRIMA NOSTRO' || fail "our text was not saved over the other version"
patiently '[[ $(stat -c %s "$notes/Grande.txt") == $((original_size + 12)) ]]' || fail "the saved note lost text"
compgen -G "$notes/.quillory-save-*" >/dev/null && fail "a temporary save file was left behind"
# The alert telling of the kept version is a second window of the application.
patiently '[[ $(xdotool search --onlyvisible --pid "$app_pid" | wc -l) -ge 2 ]]' \
    || fail "no alert told of the kept version"

e2e_stop_app || fail "the application did not end cleanly"
[[ "$(cat "$copy")" == "$theirs" ]] || fail "the kept version changed on quitting"
first_line_has 'PRIMA NOSTRO' || fail "quitting changed the note"
echo "PASS"
