#!/usr/bin/env bash
# The sidebar used as a new user would, on the real application under its own X server: the
# search shortcut focuses the search field, a word found in one note only narrows the list to
# that note, Return opens it in the editor and what is typed next reaches its file; then that
# note is dragged with the mouse onto a folder header and its file moves into the folder.
# Usage: sidebar.sh PATH_TO_QUILLORY
set -u

binary=${1:?usage: sidebar.sh PATH_TO_QUILLORY}
source "$(dirname "${BASH_SOURCE[0]}")/lib/session.bash"
e2e_require Xvfb xdotool
e2e_session
mkdir -p "$notes/Lavoro"
# The sidebar lists, top to bottom: the "Lavoro" header, Riunione, the group header, Spesa.
printf 'pane latte uova\n' > "$notes/Spesa.md"
printf 'ordine del giorno\n' > "$notes/Lavoro/Riunione.md"
e2e_settings
e2e_start_xvfb

e2e_start_app
e2e_wait_for_window
sleep 0.5

# Search for a word only Spesa holds, open it with Return and type into it.
xdotool key ctrl+k
sleep 0.2
xdotool type --delay 20 'uova'
sleep 0.3
xdotool key Return
sleep 0.3
xdotool type --delay 20 'XYZ'
typed() { grep -q 'XYZ' "$notes/Spesa.md"; }
eventually typed || fail "typing after the search did not reach Spesa.md: $(cat "$notes/Spesa.md")"
grep -q 'XYZ' "$notes/Lavoro/Riunione.md" && fail "the other note changed"

# Drag Spesa's row onto the "Lavoro" header, moving the mouse in steps as a hand would.
eval "$(xdotool getwindowgeometry --shell "$window")"
list_top=$(( Y + ${QUILLORY_E2E_LIST_TOP:-55} ))
header_y=$(( list_top + 19 ))
spesa_y=$(( list_top + 151 ))
x=$(( X + 100 ))
xdotool mousemove --sync "$x" "$spesa_y"
sleep 0.2
xdotool mousedown 1
for y in $(seq $(( spesa_y - 4 )) -12 $(( header_y + 4 ))) "$header_y"; do
    xdotool mousemove "$x" "$y"
    sleep 0.05
done
sleep 0.3
xdotool mouseup 1
moved() { [[ -f "$notes/Lavoro/Spesa.md" && ! -e "$notes/Spesa.md" ]]; }
eventually moved || fail "dropping Spesa on the Lavoro header did not move its file: $(find "$notes" -type f)"
grep -q 'XYZ' "$notes/Lavoro/Spesa.md" || fail "the moved note lost its text"

e2e_stop_app || fail "the application ended with status $? on SIGTERM"
echo "PASS"
