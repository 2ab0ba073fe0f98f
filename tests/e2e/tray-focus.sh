#!/usr/bin/env bash
# A recent note chosen from the tray while the sidebar's search has the keys: under a window
# manager with a tray, the tray's menu opens from the panel, and keys typed after choosing the
# note must land in that note's text, not in the search field.
# Usage: tray-focus.sh PATH_TO_QUILLORY
set -u

binary=${1:?usage: tray-focus.sh PATH_TO_QUILLORY}
source "$(dirname "${BASH_SOURCE[0]}")/lib/session.bash"
e2e_require Xvfb xdotool icewm
e2e_session
printf 'uno\n' > "$notes/Uno.md"
touch -d '1 hour ago' "$notes/Uno.md"
printf 'due\n' > "$notes/Due.md"
e2e_settings 'appearance=light'
e2e_start_xvfb
# A window manager whose panel hosts tray icons.
(trap - EXIT; exec icewm) >"$work/icewm.log" 2>&1 &
wm_pid=$!
on_fail() { kill "$wm_pid" 2>/dev/null; }
# The application shows its tray icon only when a tray is there as it starts: a fixed wait for
# the panel lost the race on a loaded machine. The panel makes the window that takes the tray's
# selection right as it takes it.
for _ in $(seq 300); do
    xdotool search --name '^YXTrayProxy$' >/dev/null 2>&1 && break
    sleep 0.1
done
xdotool search --name '^YXTrayProxy$' >/dev/null 2>&1 || fail "the window manager showed no tray"

e2e_start_app
e2e_wait_for_window
sleep 1

# The tray icon: the application's other small shown window.
tray=
for _ in $(seq 50); do
    for candidate in $(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null); do
        [[ "$candidate" == "$window" ]] && continue
        eval "$(xdotool getwindowgeometry --shell "$candidate" | sed 's/^/T/')"
        if (( TWIDTH <= 64 && THEIGHT <= 64 )); then
            tray=$candidate
            break 2
        fi
    done
    sleep 0.1
done
[[ -n "$tray" ]] || fail "no tray icon under the window manager"

# The application's shown windows other than the main window and the tray icon: the tray's menu.
menu_windows() {
    local candidate
    for candidate in $(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null); do
        [[ "$candidate" == "$window" || "$candidate" == "$tray" ]] || echo "$candidate"
    done
}

xdotool key ctrl+k
sleep 0.3
xdotool type Uno
sleep 0.5
xdotool mousemove --sync $(( TX + TWIDTH / 2 )) $(( TY + THEIGHT / 2 )) click 3
# Keys pressed before the menu is up would go to the search field.
eventually '[[ -n "$(menu_windows)" ]]' || fail "the tray's menu did not open"
sleep 0.3
# From the menu's end: "Esci da Quillory", "Impostazioni…", then the oldest recent note, Uno.
xdotool key Up Up Up Return
eventually '[[ -z "$(menu_windows)" ]]' || fail "the tray's menu did not close on Return"
sleep 0.5
xdotool type XYZ
eventually grep -q '^XYZuno$' "$notes/Uno.md" || fail "the keys did not reach the note: $(cat "$notes/Uno.md")"

e2e_stop_app || fail "the application ended with status $? on SIGTERM"
kill "$wm_pid" 2>/dev/null
echo "PASS"
