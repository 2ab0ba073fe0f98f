#!/usr/bin/env bash
# The sidebar used as a new user would, on the real application under its own X server: the
# search shortcut focuses the search field, a word found in one note only narrows the list to
# that note, Return opens it in the editor and what is typed next reaches its file; then that
# note is dragged with the mouse onto a folder header and its file moves into the folder.
# Usage: sidebar.sh PATH_TO_QUILLORY
set -u

binary=${1:?usage: sidebar.sh PATH_TO_QUILLORY}
for tool in Xvfb xdotool; do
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

# Waits up to three seconds for a condition given as a command.
eventually() {
    for _ in $(seq 30); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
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
mkdir -p "$HOME" "$XDG_CONFIG_HOME/Quillory" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR" "$notes/Lavoro"
chmod 700 "$XDG_RUNTIME_DIR"
# The sidebar lists, top to bottom: the "Lavoro" header, Riunione, the group header, Spesa.
printf 'pane latte uova\n' > "$notes/Spesa.md"
printf 'ordine del giorno\n' > "$notes/Lavoro/Riunione.md"
printf '[General]\nnotesDirectory=%s\n' "$notes" > "$XDG_CONFIG_HOME/Quillory/Quillory.ini"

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

kill -TERM "$app_pid"
( sleep 10; kill -KILL "$app_pid" 2>/dev/null ) &
watchdog=$!
wait "$app_pid"
status=$?
kill "$watchdog" 2>/dev/null
app_pid=
[[ "$status" == 0 ]] || fail "the application ended with status $status on SIGTERM"
echo "PASS"
