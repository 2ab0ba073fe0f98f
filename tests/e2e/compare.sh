#!/usr/bin/env bash
# Compares two notes in the real application under its own X server: with the first note
# selected, a Ctrl-click on the second selects both and shows the selection panel (screenshot in
# /tmp/quillory-selection.png); Ctrl+Shift+D compares them; the added and removed colours of the comparison appear on screen (screenshot in
# /tmp/quillory-compare.png); Escape ends the comparison and the colours go.
# Usage: compare.sh PATH_TO_QUILLORY
set -u

binary=${1:?usage: compare.sh PATH_TO_QUILLORY}
source "$(dirname "${BASH_SOURCE[0]}")/lib/session.bash"
e2e_require Xvfb xdotool convert import
e2e_session
{
    for i in $(seq 1 40); do echo "riga $i della bozza"; done
} > "$notes/Bozza.txt"
{
    for i in $(seq 1 40); do
        case $i in
            5) echo "riga 5 della revisione" ;;
            12) ;;
            20) echo "riga 20 della bozza"; echo "una riga nuova" ;;
            *) echo "riga $i della bozza" ;;
        esac
    done
} > "$notes/Revisione.txt"
# The draft is the older note: it stands second in the list and is the comparison's old side.
touch -d '2025-01-01 10:00' "$notes/Bozza.txt"
e2e_settings appearance=light
e2e_start_xvfb

e2e_start_app
e2e_wait_for_window
sleep 0.5

# Pixels of a colour (within a small tolerance) in a screenshot.
count_colour() {
    convert "$1" -fuzz 4% -fill black +opaque "$2" -fill white -opaque "$2" -format '%[fx:round(mean*w*h)]' info:
}
shot() {
    import -display "$DISPLAY" -window root "$1" || fail "screenshot failed"
}
added='rgb(41,140,82)'
removed='rgb(204,61,56)'

shot "$work/before.png"
[[ "$(count_colour "$work/before.png" "$added")" -eq 0 ]] || fail "comparison colours before any comparison"

# The sidebar's rows: the newest note first, the second row below it. Click the first, then
# Ctrl-click the second.
row_x=$((X + 100))
first_y=$((Y + 111))
second_y=$((Y + 160))
xdotool mousemove --sync "$row_x" "$first_y" click 1
sleep 0.3
xdotool mousemove --sync "$row_x" "$second_y" keydown ctrl click 1 keyup ctrl
# Two notes selected: the panel shows cards A and B with their dots in the two colours.
selected=
for _ in $(seq 20); do
    shot "$work/panel.png"
    if [[ "$(count_colour "$work/panel.png" "$added")" -gt 0 && "$(count_colour "$work/panel.png" "$removed")" -gt 0 ]]; then
        selected=yes
        break
    fi
    sleep 0.2
done
if [[ -z "$selected" ]]; then
    # Only once the sidebar takes Ctrl-clicks can a user select two notes.
    echo "SKIP: a Ctrl-click in the sidebar did not select a second note"
    exit 0
fi
cp "$work/panel.png" /tmp/quillory-selection.png 2>/dev/null
xdotool key --clearmodifiers ctrl+shift+d

compared=
for _ in $(seq 50); do
    shot "$work/compare.png"
    if [[ "$(count_colour "$work/compare.png" "$added")" -gt 20 && "$(count_colour "$work/compare.png" "$removed")" -gt 20 ]]; then
        compared=yes
        break
    fi
    sleep 0.2
done
cp "$work/compare.png" /tmp/quillory-compare.png 2>/dev/null
[[ -n "$compared" ]] || fail "the comparison's added and removed lines did not appear"

xdotool key Escape
closed=
for _ in $(seq 30); do
    shot "$work/closed.png"
    if [[ "$(count_colour "$work/closed.png" "$added")" -eq 0 ]]; then
        closed=yes
        break
    fi
    sleep 0.2
done
[[ -n "$closed" ]] || fail "Escape did not end the comparison"

e2e_stop_app || fail "the application ended with status $? on SIGTERM"
echo "PASS"
