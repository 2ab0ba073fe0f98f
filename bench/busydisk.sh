#!/usr/bin/env bash
# Measures typing into a short note while other programs keep the disk busy, by hand (never run by
# CI): a loop of `dd ... conv=fsync` writes 300 MB at a time beside the notes folder, and words are
# typed into a note of two lines with a pause after each, longer than the autosave's, so that each
# is saved on its own. Reports the main thread's waits while typing (the stall probe,
# QUILLORY_STALL_PROBE): the longest, its main-thread CPU, and how many were over 50 ms; the
# fsync calls the main thread made and the longest of them (strace on that thread alone); the time
# SIGTERM took; and whether the file holds every word, byte for byte.
# Usage: bench/busydisk.sh BUILD_DIR [words=N] [display=:N]
set -u

build=${1:?usage: busydisk.sh BUILD_DIR [words=N] [display=:N]}
shift
binary="$build/App/quillory"
words=20 display=
for argument in "$@"; do
    case "$argument" in
        words=*) words=${argument#words=} ;;
        display=*) display=${argument#display=} ;;
        *) echo "unknown argument $argument"; exit 1 ;;
    esac
done
source "$(dirname "${BASH_SOURCE[0]}")/lib/busydisk.bash"

notes="$work/notes"
mkdir -p "$notes"
printf 'Una nota breve\ncon due righe\n' > "$notes/Nota.txt"
printf '[General]\nnotesDirectory=%s\n' "$notes" > "$work/settings.ini"
export QUILLORY_STALL_PROBE="$work/stalls.txt" QUILLORY_LAUNCH_EXIT_REPORT="$work/exit"
launch_until_mapped "$work/settings.ini" "$work/quillory.log"
unset QUILLORY_STALL_PROBE QUILLORY_LAUNCH_EXIT_REPORT
wait_until_idle 50
window=$(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | head -n1)
xdotool windowfocus --sync "$window" 2>/dev/null
xdotool key --clearmodifiers ctrl+End

load_disk
cpu_before=$(awk '{print $14}' "/proc/$app_pid/task/$app_pid/stat")
typed_from=$(now_ms)
expected=$'Una nota breve\ncon due righe\n'
for i in $(seq "$words"); do
    xdotool type --delay 30 "parola$i "
    expected+="parola$i "
    sleep 0.8
done
typed_to=$(now_ms)
cpu_after=$(awk '{print $14}' "/proc/$app_pid/task/$app_pid/stat")
kill "$strace_pid" 2>/dev/null; wait "$strace_pid" 2>/dev/null; strace_pid=
asked=$(now_ms)
kill -TERM "$app_pid"
wait "$launcher_pid"
quit_ms=$(( $(now_ms) - asked ))
app_pid=
kill "$load_pid" 2>/dev/null; wait "$load_pid" 2>/dev/null; load_pid=

printf 'load average: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
awk -v from="$typed_from" -v to="$typed_to" '$1 >= from && $1 <= to {
        if ($2 > gap) { gap = $2; cpu = $3 } if ($3 > most) most = $3; if ($2 > 50) over++ }
    END { printf "  while typing: longest main-thread wait %.1f ms (its main-thread CPU %.1f ms); most CPU in one wait %.1f ms; waits over 50 ms: %d\n", gap, cpu, most, over }' \
    "$work/stalls.txt"
printf '  main-thread user CPU while typing: %d ticks\n' $(( cpu_after - cpu_before ))
# Without -f, strace follows the main thread alone.
awk '/^f(data)?sync/ { n++; t = $NF; gsub(/[<>]/, "", t); if (t + 0 > worst) worst = t + 0 }
    END { printf "  fsync on the main thread: %d, longest %.3f s\n", n, worst }' "$work/fsyncs.txt"
printf '  SIGTERM answered in %d ms\n' "$quit_ms"
if cmp -s "$notes/Nota.txt" <(printf '%s' "$expected"); then
    echo "  file: every word, byte for byte"
else
    echo "  file: DIFFERS"; od -c "$notes/Nota.txt" | tail -3
fi
