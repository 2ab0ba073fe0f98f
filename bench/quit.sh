#!/usr/bin/env bash
# Measures quitting the real application, by hand (never run by CI): one key is typed at the
# start of a note (a 32 MiB note of short lines, or a small one), and 0.2 s later, before its
# autosave, the application is asked to quit by SIGTERM or by Ctrl+Q. Reports, for each run, the
# time from the request to the end of the process (the launcher's wait for it), the processor
# time all its threads used meanwhile, and whether the note on disk is the old text with the key
# in front, byte for byte, with no temporary save file left beside it. With "busy", eight busy
# loops share the processors for the whole run, as on a loaded machine.
# Usage: bench/quit.sh BUILD_DIR [big|small]... [term|ctrlq]... [busy] [runs=N]
set -u

build=${1:?usage: quit.sh BUILD_DIR [big|small]... [term|ctrlq]... [busy] [runs=N]}
shift
binary="$build/App/quillory"
sizes=() requests=() busy=0 runs=5
for argument in "$@"; do
    case "$argument" in
        big|small) sizes+=("$argument") ;;
        term|ctrlq) requests+=("$argument") ;;
        busy) busy=1 ;;
        runs=*) runs=${argument#runs=} ;;
        *) echo "unknown argument $argument"; exit 1 ;;
    esac
done
(( ${#sizes[@]} )) || sizes=(big small)
(( ${#requests[@]} )) || requests=(term ctrlq)
for tool in Xvfb xdotool xprop; do
    command -v "$tool" >/dev/null || { echo "needs $tool"; exit 1; }
done

source "$(dirname "${BASH_SOURCE[0]}")/lib/session.bash"
find_launcher "$build/bench"
start_display
# A client that stays: without one the X server resets whenever the application quits.
xprop -root -spy >/dev/null 2>&1 &

awk 'BEGIN { while (n < 33554300) { s = sprintf("Riga %07d di una nota enorme, con parole qualunque per riempirla\n", i++); printf "%s", s; n += length(s) } }' \
    > "$work/big.txt"
printf 'Una nota breve\ncon due righe\n' > "$work/small.txt"

busy_pids=()
stop_busy() { (( ${#busy_pids[@]} )) && kill "${busy_pids[@]}" 2>/dev/null; busy_pids=(); }
trap 'stop_busy; cleanup' EXIT
if (( busy )); then
    for _ in $(seq 8); do (while :; do :; done) & busy_pids+=($!); done
fi

micros() { echo "${EPOCHREALTIME/./}"; }

printf 'load average at the start: %s; busy loops: %d\n' "$(cut -d' ' -f1-3 /proc/loadavg)" $(( busy * 8 ))
for size in "${sizes[@]}"; do
    for request in "${requests[@]}"; do
        for run in $(seq "$runs"); do
            notes="$work/notes"
            rm -rf "$notes"
            mkdir -p "$notes"
            cp "$work/$size.txt" "$notes/Nota.txt"
            printf '[General]\nnotesDirectory=%s\n' "$notes" > "$work/settings.ini"
            rm -f "$work/exit"
            export QUILLORY_LAUNCH_EXIT_REPORT="$work/exit"
            launch_until_mapped "$work/settings.ini" "$work/quillory.log"
            unset QUILLORY_LAUNCH_EXIT_REPORT
            # The note is all in.
            wait_until_idle 50
            window=$(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | head -n1)
            xdotool windowfocus --sync "$window" 2>/dev/null
            xdotool key --clearmodifiers ctrl+Home
            xdotool key --clearmodifiers q
            sleep 0.2
            cpu_before=$(awk '{print $14 + $15}' "/proc/$app_pid/stat")
            if [[ "$request" == term ]]; then
                asked=$(micros)
                kill -TERM "$app_pid"
            else
                asked=$(micros)
                xdotool key --clearmodifiers ctrl+q
            fi
            wait "$launcher_pid"
            status=$?
            app_pid=
            read -r ended cpu_total < "$work/exit"
            bytes=ok
            { printf 'q'; cat "$work/$size.txt"; } | cmp -s - "$notes/Nota.txt" || bytes=WRONG
            compgen -G "$notes/.quillory-save-*" >/dev/null && bytes="$bytes, temporary file left"
            printf '%s %s run %d: %.1f ms to exit, process CPU %.1f ms, status %d, bytes %s\n' "$size" "$request" "$run" \
                "$(echo "($ended - $asked) / 1000" | bc -l)" \
                "$(echo "$cpu_total / 1000 - $cpu_before * 1000 / $(getconf CLK_TCK)" | bc -l)" "$status" "$bytes"
        done
    done
done
printf 'load average at the end: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
