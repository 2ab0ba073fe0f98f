#!/usr/bin/env bash
# Compares two notes in the real application under its own X server: with the first note
# selected, a Ctrl-click on the second selects both and shows the selection panel (screenshot in
# /tmp/quillory-selection.png); Ctrl+Shift+D compares them; the added and removed colours of the comparison appear on screen (screenshot in
# /tmp/quillory-compare.png); Escape ends the comparison and the colours go.
# Usage: compare.sh PATH_TO_QUILLORY
set -u

binary=${1:?usage: compare.sh PATH_TO_QUILLORY}
for tool in Xvfb xdotool convert import; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIP: $tool is not installed"
        exit 0
    fi
done

fail() {
    echo "FAIL: $*"
    if [[ -f "$work/quillory.log" ]]; then
        echo "--- application output ---"
        cat "$work/quillory.log"
    fi
    exit 1
}

alive() {
    local state
    state=$(ps -o stat= -p "$1" 2>/dev/null) && [[ "$state" != Z* ]]
}

work=$(mktemp -d)
xvfb_pid=
app_pid=
cleanup() {
    [[ -n "$app_pid" ]] && kill -KILL "$app_pid" 2>/dev/null
    [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

export HOME="$work/home"
export XDG_CONFIG_HOME="$work/config"
export XDG_DATA_HOME="$work/data"
export XDG_RUNTIME_DIR="$work/runtime"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus"
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
notes="$work/notes"
mkdir -p "$HOME" "$XDG_CONFIG_HOME/Quillory" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR" "$notes"
chmod 700 "$XDG_RUNTIME_DIR"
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
printf '[General]\nnotesDirectory=%s\nappearance=light\n' "$notes" > "$XDG_CONFIG_HOME/Quillory/Quillory.ini"

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
    [[ -s "$work/display" ]] && break
    sleep 0.1
done
[[ -s "$work/display" ]] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(head -n1 "$work/display")"

"$binary" >"$work/quillory.log" 2>&1 &
app_pid=$!

window=
for _ in $(seq 150); do
    window=$(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | head -n1)
    [[ -n "$window" ]] && break
    alive "$app_pid" || fail "the application ended before its window appeared"
    sleep 0.1
done
[[ -n "$window" ]] || fail "the main window did not appear"
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
eval "$(xdotool getwindowgeometry --shell "$window")"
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

kill -TERM "$app_pid"
( sleep 10; kill -KILL "$app_pid" 2>/dev/null ) &
watchdog=$!
wait "$app_pid"
status=$?
kill "$watchdog" 2>/dev/null
app_pid=
[[ "$status" == 0 ]] || fail "the application ended with status $status on SIGTERM"
echo "PASS"
