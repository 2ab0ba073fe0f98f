#!/usr/bin/env bash
# Measures, by hand (never run by CI), the steps of megabytes a user undoes and redoes in the real
# application: on a 100,000-row CSV select all, cut, undo, redo, undo; on 40,000 short lines a
# paste of the whole text at its end, then undo and redo. For each action: the time until the
# bytes on disk are what they must be, the longest main-thread wait meanwhile with the main
# thread's own CPU in it (the stall probe, QUILLORY_STALL_PROBE), and the main thread's CPU for
# the whole action. BIGUNDO_PERF=ACTION records that action with perf into $BIGUNDO_PERF_OUT.
# The quit-* scenarios (quit-undo, quit-redo, quit-term-undo, quit-term-redo) quit with Ctrl+Q or
# SIGTERM a quarter of a second into the undo or redo of the cut, and report how soon the process
# ended and which text the file holds; quit-bigpaste and quit-term-bigpaste do the same a quarter
# of a second into the undo of a paste of a whole 32 MiB note at its end; quit-typed-bigpaste and
# quit-term-typed-bigpaste type a key after that paste and undo the key and the paste at once, so
# that the undo starts with an edit not saved. BIGUNDO_BUSY=8 runs eight busy loops meanwhile, as
# on a loaded machine. The bigpaste scenario does the paste, undo, redo and undo again on that
# 32 MiB note of short lines, and the line scenario on a note of one line of 33,554,432 bytes,
# unwrapped.
# Usage: bench/bigundo.sh PATH_TO_QUILLORY [csv|paste|bigpaste|line|quit-...]...   BIGUNDO_DISPLAY=:97 picks the display.
set -u

binary=${1:?usage: bigundo.sh PATH_TO_QUILLORY [csv|paste]...}
shift
scenarios=("${@:-csv}")
[[ $# -eq 0 ]] && scenarios=(csv paste)
for tool in Xvfb xdotool python3 cmp; do
    command -v "$tool" >/dev/null || { echo "needs $tool"; exit 1; }
done
source "$(dirname "${BASH_SOURCE[0]}")/lib/session.bash"
find_launcher "$(dirname "$binary")/../bench"
start_display "${BIGUNDO_DISPLAY:-}"
# A client that stays: without one the X server resets whenever the application quits.
xprop -root -spy >/dev/null 2>&1 &

python3 - "$work" <<'PY'
import os, sys
out = sys.argv[1]
rows = ["id,nome,citta,importo"] + ["%d,nome %d,citta %d,%d.%02d" % (i, i, i % 97, i * 3, i % 100) for i in range(100_000)]
open(os.path.join(out, "tabella.csv"), "wb").write(("\n".join(rows) + "\n").encode())
short = ("\n".join("riga breve %d" % k for k in range(40_000)) + "\n").encode()
open(os.path.join(out, "righe.txt"), "wb").write(short)
open(os.path.join(out, "righe-doppie.txt"), "wb").write(short + short)
big = bytearray()
i = 0
while len(big) < 33554300:
    big += b"Riga %07d di una nota enorme, con parole qualunque per riempirla\n" % i
    i += 1
open(os.path.join(out, "grande.txt"), "wb").write(big)
open(os.path.join(out, "grande-doppia.txt"), "wb").write(big + big)
words = b"lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor "
line = (words * (33_554_432 // len(words) + 1))[:33_554_432]
open(os.path.join(out, "enorme.txt"), "wb").write(line)
open(os.path.join(out, "enorme-doppia.txt"), "wb").write(line + line)
PY
busy_pids=()
stop_busy() { (( ${#busy_pids[@]} )) && kill "${busy_pids[@]}" 2>/dev/null; busy_pids=(); }
trap 'stop_busy; cleanup' EXIT
for _ in $(seq "${BIGUNDO_BUSY:-0}"); do (while :; do :; done) & busy_pids+=($!); done
: > "$work/empty"

main_cpu_ms() {
    local ticks
    ticks=$(awk '{print $14 + $15}' "/proc/$app_pid/task/$app_pid/stat" 2>/dev/null) || { echo 0; return; }
    echo $(( ticks * 1000 / $(getconf CLK_TCK) ))
}
key() { xdotool key --clearmodifiers "$@"; }
# Runs a key and waits until the note's file holds the bytes of $2 (at most 120 s), then until
# the main thread is quiet; prints the action's line.
act() {
    local name=$1 expected=$2 t0 cpu0 on_disk=-1 perf_pid=
    shift 2
    t0=$(now_ms); cpu0=$(main_cpu_ms)
    if [[ "${BIGUNDO_PERF:-}" == "$scenario:$name" ]]; then
        perf record -q -g --call-graph dwarf,16384 -F 400 -p "$app_pid" -o "${BIGUNDO_PERF_OUT:-$work/perf.data}" >/dev/null 2>&1 &
        perf_pid=$!
        sleep 0.5
        t0=$(now_ms); cpu0=$(main_cpu_ms)
    fi
    "$@"
    while (( $(now_ms) - t0 < 120000 )); do
        if cmp -s "$expected" "$folder/$note"; then on_disk=$(( $(now_ms) - t0 )); break; fi
        sleep 0.02
    done
    # Quiet: no turn late by more than 20 ms of the main thread's CPU for 0.6 s.
    local quiet_since=$(now_ms) last=$(main_cpu_ms) t cpu
    while :; do
        sleep 0.1; t=$(now_ms); cpu=$(main_cpu_ms)
        if (( cpu > last + 40 )); then last=$cpu; quiet_since=$t; fi
        (( t - quiet_since >= 600 || t - t0 > 150000 )) && break
    done
    [[ -n "$perf_pid" ]] && { kill -INT "$perf_pid"; wait "$perf_pid"; }
    awk -v from="$t0" -v to="$t" -v name="$scenario $name" -v disk="$on_disk" -v cpu=$(( $(main_cpu_ms) - cpu0 )) \
        '!/^#/ && $1 > from && $1 <= to + 50 { if ($2 > gap) { gap = $2; gapcpu = $3 } if ($3 > most) most = $3 }
         END { printf "%-18s on disk %6s ms   longest wait %6.1f ms (CPU %6.1f)   most CPU in a wait %6.1f   main CPU %6s ms\n",
               name, (disk >= 0 ? disk : "NEVER"), gap, gapcpu, most, cpu }' "$probe"
}

printf 'load average at the start: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
for scenario in "${scenarios[@]}"; do
    folder="$work/notes-$scenario"
    rm -rf "$folder"; mkdir -p "$folder"
    printf 'Una nota breve.\n' > "$folder/Altra.txt"
    touch -d '2 days ago' "$folder/Altra.txt"
    case $scenario in
        paste) note=righe.txt ;;
        *bigpaste) note=grande.txt ;;
        line) note=enorme.txt ;;
        *) note=tabella.csv ;;
    esac
    cp "$work/$note" "$folder/$note"
    printf '[General]\nnotesDirectory=%s\nsortOrder=modified\nwrapLines=%s\n' "$folder" \
        "$([[ $scenario == line ]] && echo false || echo true)" > "$work/settings.ini"
    probe="$work/stalls-$scenario.txt"
    rm -f "$probe"
    export QUILLORY_STALL_PROBE="$probe" QUILLORY_LAUNCH_EXIT_REPORT="$work/exit"
    rm -f "$work/exit"
    launch_until_mapped "$work/settings.ini" "$work/quillory-$scenario.log"
    unset QUILLORY_STALL_PROBE QUILLORY_LAUNCH_EXIT_REPORT
    window=$(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | head -n1)
    xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
    eval "$(xdotool getwindowgeometry --shell "$window")"
    wait_until_idle 100
    [[ $scenario == line || $scenario == bigpaste ]] \
        && printf '%-18s open: main CPU %s ms until idle\n' "$scenario" "$(main_cpu_ms)"
    xdotool mousemove $((X + WIDTH * 2 / 3)) $((Y + HEIGHT / 2)) click 1
    sleep 0.5
    if [[ $scenario == quit-* ]]; then
        # The quit comes while the undo (or redo) of the cut replays: the process must end
        # within a second with the file either side of the step, never between.
        if [[ $scenario == *bigpaste ]]; then
            before="$work/grande-doppia.txt" after="$work/grande.txt"
            key ctrl+a; sleep 0.3; key ctrl+c; sleep 0.3; key ctrl+End; sleep 0.5
            act paste "$before" key ctrl+v
            if [[ $scenario == *typed* ]]; then key x ctrl+z ctrl+z; else key ctrl+z; fi
        else
            before="$work/empty" after="$work/tabella.csv"
            [[ $scenario == *redo* ]] && before="$work/tabella.csv" after="$work/empty"
            key ctrl+a; sleep 0.5
            act cut "$work/empty" key ctrl+x
            [[ $scenario == *redo* ]] && act undo "$work/tabella.csv" key ctrl+z
            if [[ $scenario == *redo* ]]; then key ctrl+shift+z; else key ctrl+z; fi
        fi
        sleep 0.25
        cpu_before=$(cpu_ms "$app_pid")
        t_quit=$(now_ms)
        if [[ $scenario == *term* ]]; then kill -TERM "$app_pid"; else key ctrl+q; fi
        for _ in $(seq 1500); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.01; done
        answered=$(( $(now_ms) - t_quit ))
        kill -0 "$app_pid" 2>/dev/null || wait "$launcher_pid" 2>/dev/null
        quit_cpu=NA
        [[ -s "$work/exit" ]] && quit_cpu=$(awk -v before="$cpu_before" '{ printf "%d", $2 / 1000 - before }' "$work/exit")
        if cmp -s "$folder/$note" "$before"; then state="the text before the step"
        elif cmp -s "$folder/$note" "$after"; then state="the text after the step"
        else state="NEITHER ($(stat -c %s "$folder/$note") bytes)"; fi
        leftover=$(find "$folder" -name '.quillory-save-*' | wc -l)
        printf '%-18s quit answered in %d ms (process CPU %s ms); on disk: %s; temporary files left: %d; load %s\n' \
            "$scenario" "$answered" "$quit_cpu" "$state" "$leftover" "$(cut -d' ' -f1 /proc/loadavg)"
        kill -KILL "$app_pid" 2>/dev/null; wait "$launcher_pid" 2>/dev/null; app_pid=
        continue
    fi
    if [[ $scenario == csv ]]; then
        key ctrl+a; sleep 0.5
        act cut "$work/empty" key ctrl+x
        act undo "$work/tabella.csv" key ctrl+z
        act redo "$work/empty" key ctrl+shift+z
        act "undo again" "$work/tabella.csv" key ctrl+z
    elif [[ $scenario == line || $scenario == bigpaste ]]; then
        whole="$work/$note" twice="$work/${note%.txt}-doppia.txt"
        key ctrl+a; sleep 0.3; key ctrl+c; sleep 0.3; key ctrl+End; sleep 0.5
        act paste "$twice" key ctrl+v
        act undo "$whole" key ctrl+z
        act redo "$twice" key ctrl+shift+z
        act "undo again" "$whole" key ctrl+z
    else
        key ctrl+a; sleep 0.3; key ctrl+c; sleep 0.3; key ctrl+End; sleep 0.5
        act paste "$work/righe-doppie.txt" key ctrl+v
        act undo "$work/righe.txt" key ctrl+z
        act redo "$work/righe-doppie.txt" key ctrl+shift+z
        act "undo again" "$work/righe.txt" key ctrl+z
    fi
    t_quit=$(now_ms)
    key ctrl+q
    for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.05; done
    printf '%-18s quit answered in %d ms\n' "$scenario" $(( $(now_ms) - t_quit ))
    kill -KILL "$app_pid" 2>/dev/null; wait "$launcher_pid" 2>/dev/null; app_pid=
done
