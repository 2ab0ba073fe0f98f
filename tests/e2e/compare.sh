#!/usr/bin/env bash
# Compares two notes in the real application under its own X server, in the light and in the
# dark appearance: with the first note selected, a Ctrl-click on the second selects both and
# shows the selection panel; Ctrl+Shift+D compares them, and the added and removed colours of
# the comparison appear on screen; in the dark appearance the header's close button is drawn
# light (a theme's symbolic icons are dark in their files); Escape ends the comparison and the
# colours go. Screenshots in /tmp/quillory-selection-APPEARANCE.png and
# /tmp/quillory-compare-APPEARANCE.png.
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
before=$(md5sum "$notes"/*)
e2e_start_xvfb

# Pixels of a colour (within a small tolerance) in a screenshot.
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
# Polls (ten seconds) until the screenshot has at least $2 pixels of both the added and the
# removed colour, or (with $2 = none) none of the added colour.
shows_colours() {
    local file=$1 least=$2 _
    for _ in $(seq 50); do
        shot "$file"
        if [[ "$least" == none ]]; then
            [[ "$(count_colour "$file" "$added")" -eq 0 ]] && return 0
        elif [[ "$(count_colour "$file" "$added")" -ge "$least" && "$(count_colour "$file" "$removed")" -ge "$least" ]]; then
            return 0
        fi
        sleep 0.2
    done
    return 1
}

for appearance in light dark; do
    case $appearance in
        light) added='rgb(41,140,82)' removed='rgb(204,61,56)' ;;
        dark) added='rgb(107,209,138)' removed='rgb(242,115,107)' ;;
    esac
    e2e_settings "appearance=$appearance"
    e2e_start_app
    e2e_wait_for_window
    sleep 0.5
    shot "$work/before.png"
    [[ "$(count_colour "$work/before.png" "$added")" -eq 0 ]] || fail "$appearance: comparison colours before any comparison"

    # The sidebar's rows: the newest note first, the second row below it. Click the first, then
    # Ctrl-click the second: the panel shows cards A and B with their dots in the two colours.
    row_x=$((X + 100))
    xdotool mousemove --sync "$row_x" $((Y + 111)) click 1
    sleep 0.3
    xdotool mousemove --sync "$row_x" $((Y + 160)) keydown ctrl click 1 keyup ctrl
    shows_colours "$work/panel.png" 1 || fail "$appearance: a Ctrl-click on the second note did not show both cards"
    cp "$work/panel.png" "/tmp/quillory-selection-$appearance.png" 2>/dev/null

    xdotool key ctrl+shift+d
    shows_colours "$work/compare.png" 20 || fail "$appearance: the comparison's added and removed lines did not appear"
    cp "$work/compare.png" "/tmp/quillory-compare-$appearance.png" 2>/dev/null
    if [[ "$appearance" == dark ]]; then
        # The close button sits at the header's right end. The header may be painted in a later
        # turn than the lines, on a loaded machine seconds later: polled like the colours.
        close_box="24x24+$((X + WIDTH - 39))+$((Y + 50))"
        for _ in $(seq 50); do
            light=$(count_light "$work/compare.png" "$close_box")
            [[ "$light" -gt 8 ]] && break
            sleep 0.2
            shot "$work/compare.png"
        done
        [[ "$light" -gt 8 ]] || fail "the close button's icon is not light on the dark header ($light light pixels in $close_box)"
    fi

    xdotool key Escape
    shows_colours "$work/closed.png" none || fail "$appearance: Escape did not end the comparison"
    e2e_stop_app || fail "the application ended with status $? on SIGTERM"
done
[[ "$(md5sum "$notes"/*)" == "$before" ]] || fail "comparing changed a note on disk"
echo "PASS"
