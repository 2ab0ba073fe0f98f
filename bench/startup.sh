#!/usr/bin/env bash
# Measures the real application on a large notes folder, by hand (never run by CI):
#   - `find -maxdepth 2 -printf`, `cat` of every note and `grep -rFic` over the folder, the
#     yardsticks the figures are compared with (warm cache, best of five);
#   - start-up until the X server maps the main window (reported by the server itself: a loop of
#     window searches beside the starting application would slow it down by a third);
#   - the time until the background reading is over (the process has used no CPU for a second),
#     with the CPU used meanwhile;
#   - resident memory at its peak (VmHWM) and now (VmRSS), against the folder's size;
#   - CPU of one keystroke and its autosave in a small note, and of an outside change to one
#     note, each over two seconds with the idle CPU of two seconds subtracted;
#   - a screenshot at the end (the rows must show their snippets, not "Vuota");
#   - a second start with the stall probe (QUILLORY_STALL_PROBE): the longest the main thread
#     kept its event loop waiting, and the main thread's own CPU in that wait, between the
#     window's mapping and the end of the read, and for each keystroke of a search typed in the
#     sidebar (a rare word, then a word in nearly every note narrowed by one more word);
#   - the model's search over the same texts (bench/quillory_bench, when built): a new query
#     and a narrowing keystroke, beside `grep -rFic`;
#   - the load average, since the machine may be shared: compare the ratios within one run.
# The X server is kept alive between the starts by a client of its own, and one start that is
# not measured comes first, as on a desktop whose X server has long been drawing: a fresh Xvfb,
# or one that reset when its last client left, first touches the memory of its own screen while
# the application paints its first frames, and each such frame waits on it for 10-20 ms.
# QUILLORY_BENCH_FRESH_X=1 measures on such a fresh X server instead.
# Usage: bench/startup.sh BUILD_DIR [NOTES_FOLDER]
# The folder is generated (quillory_make_notes, 10,000 notes in 50 folders) when it is missing.
set -u

build=${1:?usage: startup.sh BUILD_DIR [NOTES_FOLDER]}
binary="$build/App/quillory"
notes=${2:-/tmp/quillory-bench-notes}
for tool in Xvfb xdotool xprop; do
    command -v "$tool" >/dev/null || { echo "needs $tool"; exit 1; }
done
if [[ ! -d "$notes" ]]; then
    "$build/bench/quillory_make_notes" "$notes" || exit 1
fi

source "$(dirname "${BASH_SOURCE[0]}")/lib/session.bash"
find_launcher "$build/bench"
# The window's id, asked only once the reading is over: a client querying the X server while the
# window paints its first frames would hold that paint up.
find_window() {
    window=$(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | head -n1)
}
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

load_start=$(cut -d' ' -f1-3 /proc/loadavg)
bytes=$(du -sb --apparent-size "$notes" | cut -f1)
count=$(find "$notes" -maxdepth 2 -type f | wc -l)
find "$notes" -type f -exec cat {} + >/dev/null   # warm the cache
find_ms=$(best_of_five "find '$notes' -maxdepth 2 -printf '%p %s %T@\n'")
cat_ms=$(best_of_five "find '$notes' -type f -exec cat {} +")
grep_ms=$(best_of_five "grep -rFic zanzara '$notes'")
grep_common_ms=$(best_of_five "grep -rFic riga '$notes'")

start_display
printf '[General]\nnotesDirectory=%s\nsortOrder=modified\n' "$notes" > "$work/settings.ini"
if [[ -z "${QUILLORY_BENCH_FRESH_X:-}" ]]; then
    xprop -root -spy >/dev/null 2>&1 &
    launch_until_mapped "$work/settings.ini" "$work/warmup.log"
    sleep 2
    quit_app
fi

launch_until_mapped "$work/settings.ini" "$work/quillory.log"
window_ms=$mapped_ms

# Busy until the CPU time has not moved (by more than $1 ms, default 10) for a second.
wait_until_idle() {
    local threshold=${1:-10}
    last_cpu=$(cpu_ms "$app_pid")
    last_change=$(now_ms)
    while (( $(now_ms) - last_change < 1000 )); do
        sleep 0.05
        cpu=$(cpu_ms "$app_pid") || { echo "the application ended"; cat "$work"/quillory*.log; exit 1; }
        if (( cpu > last_cpu + threshold )); then
            last_cpu=$cpu
            last_change=$(now_ms)
        fi
        (( $(now_ms) - start > 300000 )) && break
    done
}
wait_until_idle
find_window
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
# Put the keystroke and the outside change back so the next run starts from the same folder.
xdotool key BackSpace
sleep 1
sed -i '$d' "$outside"
quit_app

# The second start, with the stall probe.
probe="$work/stalls.txt"
export QUILLORY_STALL_PROBE="$probe"
launch_until_mapped "$work/settings.ini" "$work/quillory2.log"
unset QUILLORY_STALL_PROBE
mapped_at=$(( start + mapped_ms ))
window2_ms=$mapped_ms
# The probe's own timer costs a few tens of milliseconds of CPU a second.
wait_until_idle 100
find_window
read_over_at=$last_change
# The longest gap between two turns of the event loop that ended in [from, to], and the
# largest main-thread CPU within one gap, in milliseconds.
stalls_between() {
    awk -v from="$1" -v to="$2" '!/^#/ && $1 >= from && $1 <= to {
        if ($2 > gap) gap = $2; if ($3 > cpu) cpu = $3 }
        END { printf "%.1f ms (main thread CPU in a gap at most %.1f ms)", gap, cpu }' "$probe"
}
read_stalls=$(stalls_between "$mapped_at" "$read_over_at")
worst_stalls=$(awk -v from="$mapped_at" -v to="$read_over_at" '!/^#/ && $1 >= from && $1 <= to {
    printf "%d %s %s\n", $1 - from, $2, $3 }' "$probe" | sort -k2 -n -r | head -n5 | tr '\n' ';')
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
sleep 1
xdotool key ctrl+k
sleep 0.5
# Each keystroke a while apart, so each gap is one keystroke's work.
type_query() {
    local from
    from=$(now_ms)
    xdotool type --delay 400 "$1"
    sleep 1
    stalls_between "$from" "$(now_ms)"
}
rare_stalls=$(type_query zanzara)
import -window root "$work/../quillory-search.png" 2>/dev/null && search_shot="$work/../quillory-search.png"
xdotool key ctrl+a BackSpace
sleep 1
xdotool type --delay 100 riga
sleep 1
narrow_stalls=$(type_query " t")

printf 'folder: %d notes, %d bytes (%s); load average at the start %s\n' "$count" "$bytes" "$notes" "$load_start"
printf 'find -maxdepth 2 -printf  %6d ms\n' "$find_ms"
printf 'cat of every note         %6d ms\n' "$cat_ms"
printf 'grep -rFic (rare / common) %5d ms / %d ms\n' "$grep_ms" "$grep_common_ms"
printf 'window mapped             %6d ms  (%.1f x find)\n' "$window_ms" "$(bc -l <<<"$window_ms / ($find_ms + 0.0001)")"
printf 'background read over      %6d ms  (%.1f x cat), CPU %d ms\n' "$loaded_ms" "$(bc -l <<<"$loaded_ms / ($cat_ms + 0.0001)")" "$loaded_cpu"
printf 'VmHWM %d MB (%.2f x folder), VmRSS %d MB\n' $((hwm_kb / 1024)) "$(bc -l <<<"$hwm_kb * 1024 / $bytes")" $((rss_kb / 1024))
printf 'CPU over 2 s: idle %d ms, keystroke + autosave %d ms, outside change %d ms\n' "$idle_cpu" "$save_cpu" "$outside_cpu"
printf 'second start (stall probe): window %d ms, read over after %d ms\n' "$window2_ms" "$(( read_over_at - start ))"
printf 'longest main-thread stall during the read: %s\n' "$read_stalls"
printf '  the five longest (ms after mapping, gap, main-thread CPU): %s\n' "$worst_stalls"
printf 'longest stall per keystroke typing "zanzara": %s\n' "$rare_stalls"
printf 'longest stall narrowing "riga" to "riga t": %s\n' "$narrow_stalls"
[[ -n "${shot:-}" ]] && echo "screenshot: $shot"
[[ -n "${search_shot:-}" ]] && echo "screenshot with a search: $search_shot"
if [[ -x "$build/bench/quillory_bench" ]]; then
    "$build/bench/quillory_bench" --benchmark_filter='GeneratedFolder(Open|Listing|NewSearch|NarrowingKeystroke)' \
        2>/dev/null | grep GeneratedFolder
fi
printf 'load average: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
