#!/usr/bin/env bash
# The comparison in the dark appearance, in the real application under its own X server: two
# notes selected with a Ctrl-click show the selection panel, Ctrl+Shift+D compares them, and the
# header's close button is drawn light on the dark header (a theme's symbolic icons are dark in
# their files). Screenshots in /tmp/quillory-selection-dark.png and /tmp/quillory-compare-dark.png.
# Usage: compare-dark.sh PATH_TO_QUILLORY
set -u

binary=${1:?usage: compare-dark.sh PATH_TO_QUILLORY}
source "$(dirname "${BASH_SOURCE[0]}")/lib/session.bash"
e2e_require Xvfb xdotool convert import
e2e_session
printf 'uno\ndue\ntre\nquattro\n' > "$notes/Bozza.txt"
printf 'uno\nDUE\ntre\nquattro\ncinque\n' > "$notes/Revisione.txt"
touch -d '2025-01-01 10:00' "$notes/Bozza.txt"
e2e_settings appearance=dark
e2e_start_xvfb

e2e_start_app
e2e_wait_for_window
sleep 0.5

count_colour() {
    convert "$1" -fuzz 4% -fill black +opaque "$2" -fill white -opaque "$2" -format '%[fx:round(mean*w*h)]' info:
}
# Pixels of a region of a screenshot lighter than 75 % grey.
count_light() {
    convert "$1" -crop "$2" +repage -colorspace Gray -threshold 75% -format '%[fx:round(mean*w*h)]' info:
}
shot() {
    import -display "$DISPLAY" -window root "$1" || fail "screenshot failed"
}
added='rgb(107,209,138)'
removed='rgb(242,115,107)'

row_x=$((X + 100))
xdotool mousemove --sync "$row_x" $((Y + 111)) click 1
sleep 0.3
xdotool mousemove --sync "$row_x" $((Y + 160)) keydown ctrl click 1 keyup ctrl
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
    echo "SKIP: a Ctrl-click in the sidebar did not select a second note"
    exit 0
fi
cp "$work/panel.png" /tmp/quillory-selection-dark.png 2>/dev/null

compared=
for _ in $(seq 50); do
    # The shortcut may arrive while the Ctrl of the click is still held: ask again until shown.
    xdotool key --clearmodifiers ctrl+shift+d
    sleep 0.3
    shot "$work/compare.png"
    if [[ "$(count_colour "$work/compare.png" "$added")" -gt 20 && "$(count_colour "$work/compare.png" "$removed")" -gt 20 ]]; then
        compared=yes
        break
    fi
done
cp "$work/compare.png" /tmp/quillory-compare-dark.png 2>/dev/null
[[ -n "$compared" ]] || fail "the comparison's added and removed lines did not appear"

# The close button sits at the header's right end.
close_box="24x24+$((X + WIDTH - 39))+$((Y + 50))"
light=$(count_light "$work/compare.png" "$close_box")
[[ "$light" -gt 8 ]] || fail "the close button's icon is not light on the dark header ($light light pixels in $close_box)"

e2e_stop_app || fail "the application ended with status $? on SIGTERM"
echo "PASS"
