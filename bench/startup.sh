#!/usr/bin/env bash
# Measures the real application on a large notes folder, by hand (never run by CI):
#   - `find -maxdepth 2 -printf`, `cat` of every note and `grep -rFic` over the folder, the
#     yardsticks the figures are compared with (warm cache, best of five);
#   - start-up until the main window is mapped;
#   - the time until the background reading is over (the process has used no CPU for a second),
#     with the CPU used meanwhile;
#   - resident memory at its peak (VmHWM) and now (VmRSS), against the folder's size;
#   - CPU of one keystroke and its autosave in a small note, and of an outside change to one
#     note, each over two seconds with the idle CPU of two seconds subtracted;
#   - a screenshot at the end (the rows must show their snippets, not "Vuota").
# Usage: bench/startup.sh BUILD_DIR [NOTES_FOLDER]
# The folder is generated (quillory_make_notes, 10,000 notes in 50 folders) when it is missing.
set -u

build=${1:?usage: startup.sh BUILD_DIR [NOTES_FOLDER]}
binary="$build/App/quillory"
notes=${2:-/tmp/quillory-bench-notes}
for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "needs $tool"; exit 1; }
done
if [[ ! -d "$notes" ]]; then
    "$build/bench/quillory_make_notes" "$notes" || exit 1
fi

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

now_ms() { date +%s%3N; }
# Best of five wall-clock runs of a command, in milliseconds.
best_of_five() {
    local best= t0 t1
    for _ in 1 2 3 4 5; do
        t0=$(date +%s%N)
        eval "$1" >/dev/null 2>&1
        t1=$(date +%s%N)
        local ms=$(( (t1 - t0) / 1000000 ))
        [[ -z "$best" || $ms -lt $best ]] && best=$ms
    done
    echo "$best"
}
# CPU time of the process so far (user + system), in milliseconds.
cpu_ms() {
    local ticks
    ticks=$(awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null) || return 1
    echo $(( ticks * 1000 / $(getconf CLK_TCK) ))
}

bytes=$(du -sb --apparent-size "$notes" | cut -f1)
count=$(find "$notes" -maxdepth 2 -type f | wc -l)
find "$notes" -type f -exec cat {} + >/dev/null   # warm the cache
find_ms=$(best_of_five "find '$notes' -maxdepth 2 -printf '%p %s %T@\n'")
cat_ms=$(best_of_five "find '$notes' -type f -exec cat {} +")
grep_ms=$(best_of_five "grep -rFic zanzara '$notes'")
grep_common_ms=$(best_of_five "grep -rFic riga '$notes'")

export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
export XDG_RUNTIME_DIR="$work/runtime" DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus"
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
printf '[General]\nnotesDirectory=%s\nsortOrder=modified\n' "$notes" > "$work/settings.ini"

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")"

start=$(now_ms)
"$binary" --settings "$work/settings.ini" >"$work/quillory.log" 2>&1 &
app_pid=$!
window=
while [[ -z "$window" ]]; do
    window=$(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | head -n1)
    (( $(now_ms) - start > 30000 )) && { echo "no window"; exit 1; }
done
window_ms=$(( $(now_ms) - start ))

# Busy until the CPU time has not moved for a second.
last_cpu=$(cpu_ms "$app_pid")
last_change=$(now_ms)
while (( $(now_ms) - last_change < 1000 )); do
    sleep 0.05
    cpu=$(cpu_ms "$app_pid") || { echo "the application ended"; cat "$work/quillory.log"; exit 1; }
    if (( cpu > last_cpu + 10 )); then
        last_cpu=$cpu
        last_change=$(now_ms)
    fi
    (( $(now_ms) - start > 300000 )) && break
done
loaded_ms=$(( last_change - start ))
loaded_cpu=$last_cpu
hwm_kb=$(awk '/VmHWM/{print $2}' "/proc/$app_pid/status")
rss_kb=$(awk '/VmRSS/{print $2}' "/proc/$app_pid/status")

# CPU over two seconds: idle, after a keystroke (and its autosave 0.5 s later), after an
# outside change to one note.
cpu_over_two_seconds() {
    local before after
    before=$(cpu_ms "$app_pid")
    eval "$1"
    sleep 2
    after=$(cpu_ms "$app_pid")
    echo $(( after - before ))
}
idle_cpu=$(cpu_over_two_seconds ":")
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
xdotool mousemove --sync $((X + WIDTH * 3 / 4)) $((Y + HEIGHT / 2)) click 1
sleep 1
idle_cpu=$(cpu_over_two_seconds ":")
save_cpu=$(cpu_over_two_seconds "xdotool type x")
outside=$(find "$notes" -maxdepth 2 -name '*.md' | sort | sed -n 500p)
outside_cpu=$(cpu_over_two_seconds "printf 'riga aggiunta da fuori\n' >> '$outside'")
import -window root "$work/../quillory-startup.png" 2>/dev/null && shot="$work/../quillory-startup.png"

printf 'folder: %d notes, %d bytes (%s)\n' "$count" "$bytes" "$notes"
printf 'find -maxdepth 2 -printf  %6d ms\n' "$find_ms"
printf 'cat of every note         %6d ms\n' "$cat_ms"
printf 'grep -rFic (rare / common) %5d ms / %d ms\n' "$grep_ms" "$grep_common_ms"
printf 'window mapped             %6d ms  (%.1f x find)\n' "$window_ms" "$(bc -l <<<"$window_ms / ($find_ms + 0.0001)")"
printf 'background read over      %6d ms  (%.1f x cat), CPU %d ms\n' "$loaded_ms" "$(bc -l <<<"$loaded_ms / ($cat_ms + 0.0001)")" "$loaded_cpu"
printf 'VmHWM %d MB (%.2f x folder), VmRSS %d MB\n' $((hwm_kb / 1024)) "$(bc -l <<<"$hwm_kb * 1024 / $bytes")" $((rss_kb / 1024))
printf 'CPU over 2 s: idle %d ms, keystroke + autosave %d ms, outside change %d ms\n' "$idle_cpu" "$save_cpu" "$outside_cpu"
[[ -n "${shot:-}" ]] && echo "screenshot: $shot"
# Put the keystroke and the outside change back so the next run starts from the same folder.
xdotool key BackSpace
sleep 1
sed -i '$d' "$outside"
