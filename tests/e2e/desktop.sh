#!/usr/bin/env bash
# What the desktop reads off the application's windows, under its own X server: the main window's
# class is "quillory", "Quillory" (the desktop entry's StartupWMClass), and it carries the
# program's icon (_NET_WM_ICON) at every size from 16 to 128 pixels, from the copy built into the
# program since nothing is installed here; so does the settings window.
# Usage: desktop.sh PATH_TO_QUILLORY
set -u

binary=${1:?usage: desktop.sh PATH_TO_QUILLORY}
source "$(dirname "${BASH_SOURCE[0]}")/lib/session.bash"
e2e_require Xvfb xdotool xprop
e2e_session
printf 'Una nota\n' > "$notes/Nota.txt"
e2e_settings
e2e_start_xvfb

e2e_start_app
e2e_wait_for_window

wm_class=$(xprop -id "$window" WM_CLASS)
[[ "$wm_class" == 'WM_CLASS(STRING) = "quillory", "Quillory"' ]] || fail "the main window's class: $wm_class"

# The sizes of the images in a window's _NET_WM_ICON, one "WxH" a line, smallest first.
icon_sizes() {
    xprop -id "$1" _NET_WM_ICON | grep -oE 'Icon \([0-9]+ x [0-9]+\)' \
        | sed -E 's/Icon \(([0-9]+) x ([0-9]+)\)/\1x\2/' | sort -n -t x -k 1 | tr '\n' ' '
}
expected='16x16 22x22 24x24 32x32 48x48 64x64 128x128 '
# The icon comes once the first frame is on screen.
eventually '[[ "$(icon_sizes "$window")" == "$expected" ]]' \
    || fail "the main window's icon has the sizes «$(icon_sizes "$window")»"

# A window made later, the settings window, carries it too.
xdotool key ctrl+comma
settings_window=
for _ in $(seq 50); do
    settings_window=$(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | grep -vx "$window" | head -n1)
    [[ -n "$settings_window" ]] && break
    sleep 0.1
done
[[ -n "$settings_window" ]] || fail "Ctrl+, opened no settings window"
sizes=$(icon_sizes "$settings_window")
[[ "$sizes" == "$expected" ]] || fail "the settings window's icon has the sizes «$sizes»"

e2e_stop_app || fail "the application ended with status $? on SIGTERM"
echo "PASS"
