#!/usr/bin/env bash
# The window's finish on the real application under its own X server: the appearance switched
# from the Vista menu while the window is up recolours the sidebar at once in both directions;
# Meta+Ctrl+S hides the sidebar and shows it again; and the folder deletion dialog, once
# answered with the mouse, opens the next time on "Annulla", so a reflexive Return trashes
# nothing. With QUILLORY_E2E_SHOTS set, the window after each switch is kept there as
# finish-dark.png and finish-light.png.
# Usage: finish.sh PATH_TO_QUILLORY
set -u

binary=${1:?usage: finish.sh PATH_TO_QUILLORY}
source "$(dirname "${BASH_SOURCE[0]}")/lib/session.bash"
e2e_require Xvfb xdotool import convert
e2e_session
mkdir -p "$notes/Archivio" "$notes/Progetti"
printf 'vecchie cose\n' > "$notes/Archivio/Vecchio.md"
printf 'piano del trimestre\n' > "$notes/Progetti/Piano.md"
printf 'pane latte uova\n' > "$notes/Spesa.txt"
e2e_settings 'appearance=light'
e2e_start_xvfb

e2e_start_app
e2e_wait_for_window
sleep 0.8

shot() {
    import -display "$DISPLAY" -window "$window" "$work/$1.png" || fail "screenshot $1 failed"
}
# The colour of one pixel of a screenshot, as #RRGGBB.
pixel() {
    convert "$work/$1.png" -format "#%[hex:p{$2,$3}]" info: | cut -c1-7
}
# Pixels of an area (WxH+X+Y) lighter (or darker, with "dark") than a grey level ($4, 50% unless
# given).
count_pixels() {
    local threshold="-threshold ${4:-50}%"
    [[ $3 == dark ]] && threshold="$threshold -negate"
    convert "$work/$1.png" -crop "$2" +repage -colorspace Gray $threshold -format '%[fx:round(mean*w*h)]' info:
}
keep() {
    [[ -n "${QUILLORY_E2E_SHOTS:-}" ]] && cp "$work/$1.png" "$QUILLORY_E2E_SHOTS/finish-$1.png"
    return 0
}

# Vista › Aspetto › the entry at position $1 (Sistema 1, Chiaro 2, Scuro 3), by keyboard: Alt
# opens the menu bar on File, Vista is two to the right, Aspetto is its last entry.
choose_appearance() {
    xdotool key alt
    sleep 0.3
    xdotool key Right Right Down
    sleep 0.3
    xdotool key Up Right
    sleep 0.3
    local i
    for i in $(seq 2 "$1"); do
        xdotool key Down
    done
    xdotool key Return
}

eval "$(xdotool getwindowgeometry --shell "$window")"
# Below the last row of the list, above the footer: nothing but the sidebar's own colour.
side_x=40
side_y=$(( HEIGHT - 50 ))
# The sidebar's rows, where the titles are drawn.
rows="200x120+10+40"

e2e_shot_until light-start '[[ $(pixel light-start $side_x $side_y) == "#F4F3F0" ]]' \
    || fail "the light sidebar is $(pixel light-start $side_x $side_y)"

# Switches to the appearance at position $1 of Aspetto, keeps the window as finish-$2.png, and
# checks the sidebar's own colour ($3) and that its titles stand out: $4 text on it.
switch_and_check() {
    choose_appearance "$1"
    e2e_shot_until "$2" "[[ \$(pixel $2 $side_x $side_y) == '$3' ]]" \
        || fail "after switching to $2 the sidebar is $(pixel "$2" $side_x $side_y), not $3"
    keep "$2"
    local text
    text=$(count_pixels "$2" "$rows" "$4")
    [[ "$text" -gt 40 ]] || fail "the $2 sidebar shows no $4 text ($text $4 pixels in $rows)"
}

switch_and_check 3 dark "#1D1D20" light
switch_and_check 2 light "#F4F3F0" dark
# The footer's quieter text: a mid grey on the light sidebar.
footer="200x24+10+$(( HEIGHT - 26 ))"
dark=$(count_pixels light "$footer" dark 75)
[[ "$dark" -gt 10 ]] || fail "the footer's text is not visible in the light sidebar ($dark dark pixels)"

# Meta+Ctrl+S: the sidebar goes (the editor's white takes its place) and comes back.
xdotool key super+ctrl+s
e2e_shot_until hidden '[[ $(pixel hidden $side_x $side_y) != "#F4F3F0" ]]' || fail "Meta+Ctrl+S did not hide the sidebar"
xdotool key super+ctrl+s
e2e_shot_until shown '[[ $(pixel shown $side_x $side_y) == "#F4F3F0" ]]' || fail "Meta+Ctrl+S did not show the sidebar again"

# The folder deletion dialog for the folder whose header is at row $1 of the list.
ask_to_delete_folder() {
    xdotool mousemove --sync $(( X + 100 )) $(( Y + ${QUILLORY_E2E_LIST_TOP:-55} + $1 ))
    xdotool click 1
    sleep 0.3
    xdotool key Delete
    dialog=
    for _ in $(seq 30); do
        dialog=$(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | grep -vx "$window" | head -n1)
        [[ -n "$dialog" ]] && break
        sleep 0.1
    done
    [[ -n "$dialog" ]] || fail "no folder deletion dialog"
    sleep 0.3
}

# First: "Archivio" (the first header) answered with the mouse on "Sposta tutto nel Cestino".
ask_to_delete_folder 19
eval "$(xdotool getwindowgeometry --shell "$dialog" | sed 's/^/D/')"
xdotool mousemove --sync $(( DX + DWIDTH - ${QUILLORY_E2E_TRASH_FROM_RIGHT:-200} )) $(( DY + DHEIGHT - 22 ))
xdotool click 1
gone() { [[ ! -e "$notes/Archivio" ]]; }
eventually gone || fail "clicking the trash button did not trash Archivio"

# Then "Progetti", now the first header: Return answers "Annulla" and nothing goes.
ask_to_delete_folder 19
xdotool key Return
eventually '[[ -z "$(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | grep -vx "$window")" ]]' \
    || fail "Return left the dialog open"
[[ -f "$notes/Progetti/Piano.md" ]] || fail "Return trashed the folder Progetti"
[[ -z "$(ls "$XDG_DATA_HOME/Trash/files" 2>/dev/null | grep -v Archivio)" ]] \
    || fail "something besides Archivio went to the Trash: $(ls "$XDG_DATA_HOME/Trash/files")"

e2e_stop_app || fail "the application ended with status $? on SIGTERM"
echo "PASS"
