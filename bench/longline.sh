#!/usr/bin/env bash
# Measures, by hand (never run by CI), a note of one long line (5 MB of minified JSON) in the
# real application and, side by side in the same run, in another editor given on the command
# line (featherpad): the CPU until the process settles after opening it, its memory (RSS) then,
# the CPU of its main thread per key typed into the line (20 keys, 0.2 s apart; featherpad opens
# such a line read-only, so its keys change nothing and cost next to nothing), and its CPU
# while idle with the caret in the line for 10 s. Then a start of the application with a 4 MB
# and a 32 MiB one-line note in the folder: the time until its window is mapped, the CPU until it
# settles (beside the other editor opening the same two files), and, in a second start with the
# stall probe (QUILLORY_STALL_PROBE), the longest main-thread wait.
# Usage: bench/longline.sh PATH_TO_QUILLORY [OTHER_EDITOR]
set -u

binary=${1:?usage: longline.sh PATH_TO_QUILLORY [OTHER_EDITOR]}
other=${2:-featherpad}
for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "needs $tool"; exit 1; }
done
source "$(dirname "${BASH_SOURCE[0]}")/lib/session.bash"
find_launcher "$(dirname "$binary")/../bench"
start_display
xprop -root -spy >/dev/null 2>&1 &

one_line() {
    awk -v size="$1" 'BEGIN { printf "["; while (n < size) { s = sprintf("%s{\"id\":%d,\"nome\":\"voce numero %d\",\"attiva\":true,\"valore\":%.2f}", (i ? "," : ""), i, i, i / 4); printf "%s", s; n += length(s); i++ } printf "]" }'
}
main_cpu_ms() {
    local ticks
    ticks=$(awk '{print $14 + $15}' "/proc/$1/task/$1/stat" 2>/dev/null) || return 1
    echo $(( ticks * 1000 / $(getconf CLK_TCK) ))
}
rss_mb() { awk '/VmRSS/ { printf "%d", $2 / 1024 }' "/proc/$1/status"; }
# Until the CPU time has not moved by more than 20 ms for 1.5 s (or $2 ms); sets settled_ms (from
# $1).
settle() {
    local from=$1 quiet=${2:-1500} last cpu changed
    last=$(cpu_ms "$app_pid"); changed=$(now_ms)
    while (( $(now_ms) - changed < quiet )); do
        sleep 0.1
        cpu=$(cpu_ms "$app_pid") || return
        (( cpu > last + 20 )) && { last=$cpu; changed=$(now_ms); }
    done
    settled_ms=$(( changed - from ))
}
measure() {
    local name=$1 window cpu0 main0 before
    window=
    for _ in $(seq 300); do
        window=$(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | head -n1)
        [[ -n "$window" ]] && break
        sleep 0.1
    done
    settle "$started"
    printf '%s: CPU until settled %d ms (settled %d ms after launch), RSS %d MB\n' "$name" \
        "$(cpu_ms "$app_pid")" "$settled_ms" "$(rss_mb "$app_pid")"
    xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
    eval "$(xdotool getwindowgeometry --shell "$window")"
    xdotool mousemove $((X + WIDTH * 2 / 3)) $((Y + HEIGHT / 3)) click 1
    sleep 1
    main0=$(main_cpu_ms "$app_pid")
    xdotool type --delay 200 'abcdefghijklmnopqrst'
    settle "$(now_ms)"
    printf '  main-thread CPU per key %.1f ms (20 keys)\n' "$(echo "($(main_cpu_ms "$app_pid") - $main0) / 20" | bc -l)"
    cpu0=$(cpu_ms "$app_pid")
    sleep 10
    printf '  idle CPU over 10 s: %.2f %%\n' "$(echo "($(cpu_ms "$app_pid") - $cpu0) / 100" | bc -l)"
}

printf 'load average at the start: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
notes="$work/notes"
mkdir -p "$notes"
one_line 5000000 > "$notes/Riga.json"
cp "$notes/Riga.json" "$work/other.json"
printf '[General]\nnotesDirectory=%s\n' "$notes" > "$work/settings.ini"
cat "$notes"/* >/dev/null

launch_until_mapped "$work/settings.ini" "$work/quillory.log"
started=$start
measure quillory
quit_app

if command -v "$other" >/dev/null; then
    started=$(now_ms)
    "$other" "$work/other.json" >"$work/other.log" 2>&1 &
    app_pid=$!
    measure "$other"
    kill "$app_pid"; sleep 0.5; kill -KILL "$app_pid" 2>/dev/null; wait "$app_pid" 2>/dev/null
    app_pid=
fi

# A start with a 4 MB and a 32 MiB one-line note in the folder.
rm -rf "$notes"; mkdir -p "$notes"
one_line 4000000 > "$notes/Dati.json"
one_line 33554000 > "$notes/Enorme.json"
touch -d '1 day ago' "$notes/Enorme.json"
printf 'Una nota breve.\n' > "$notes/Piccola.txt"
touch -d '2 days ago' "$notes/Piccola.txt"
cat "$notes"/* >/dev/null
# Settling is measured without the stall probe: its own 1 ms timer keeps the main thread busy
# enough that the process never counts as settled (that read as minutes of work that was not).
# The warm-up builds the long notes from 2 s after the window shows: a quiet 1.5 s before it read
# as settled and left it out of the CPU, the memory and the probe's run.
launch_until_mapped "$work/settings.ini" "$work/quillory-start.log"
settle "$start" 3000
printf 'start with 4 MB and 32 MiB one-line notes: window mapped %d ms after launch, settled after %d ms, CPU %d ms, RSS %d MB\n' \
    "$mapped_ms" "$settled_ms" "$(cpu_ms "$app_pid")" "$(rss_mb "$app_pid")"
quit_app
if command -v "$other" >/dev/null; then
    started=$(now_ms)
    "$other" "$notes/Dati.json" "$notes/Enorme.json" >"$work/other.log" 2>&1 &
    app_pid=$!
    settle "$started" 3000
    printf '  %s with the same two notes: settled after %d ms, CPU %d ms, RSS %d MB\n' "$other" \
        "$settled_ms" "$(cpu_ms "$app_pid")" "$(rss_mb "$app_pid")"
    kill "$app_pid"; sleep 0.5; kill -KILL "$app_pid" 2>/dev/null; wait "$app_pid" 2>/dev/null
    app_pid=
fi
# Then the same start with the probe, for as long as the first took to settle: the waits.
export QUILLORY_STALL_PROBE="$work/stalls.txt"
probe_for=$settled_ms
launch_until_mapped "$work/settings.ini" "$work/quillory-start.log"
unset QUILLORY_STALL_PROBE
mapped_at=$(( start + mapped_ms ))
while (( $(now_ms) - start < probe_for + 1000 )); do sleep 0.1; done
# The probe's third column is the main thread's CPU during a wait: on a loaded machine a wait
# can be long while the thread was not running at all.
awk -v from="$mapped_at" '!/^#/ && $1 >= from { if ($2 > gap) gap = $2; if ($3 > cpu) cpu = $3 }
    END { printf "  longest main-thread wait after mapping: %.1f ms; most main-thread CPU in one wait %.1f ms\n", gap, cpu }' "$work/stalls.txt"
kill -TERM "$app_pid"; t=$(now_ms); wait "$launcher_pid" 2>/dev/null
printf '  SIGTERM answered in %d ms\n' $(( $(now_ms) - t ))
app_pid=
