#!/usr/bin/env bash
# Measures, by hand (never run by CI), select all, copy and Ctrl+End with the caret at the start of
# a note of one line of 1 MB of Hebrew and Arabic words with groups of digits, unwrapped, in the
# real application with the stall probe (QUILLORY_STALL_PROBE). The line's start is at the right
# end of its rows, so select all from there covers the ends of the rows shown, and the selection
# drawn past each. For each step: the longest wait of the main thread, the main thread's own CPU
# in it, and the most CPU in any one wait (a long wait with little CPU is the machine's load).
# Usage: bench/rtlselect.sh PATH_TO_QUILLORY [RUNS]
set -u

binary=${1:?usage: rtlselect.sh PATH_TO_QUILLORY [RUNS]}
runs=${2:-3}
for tool in Xvfb xdotool python3; do
    command -v "$tool" >/dev/null || { echo "needs $tool"; exit 1; }
done
source "$(dirname "${BASH_SOURCE[0]}")/lib/session.bash"
find_launcher "$(dirname "$binary")/../bench"
start_display
xprop -root -spy >/dev/null 2>&1 &

notes="$work/notes"
mkdir -p "$notes"
# The sweep's destra.txt (bench/sweep.sh), the same words drawn by the same seed.
python3 - "$notes/destra.txt" <<'EOF'
import random, sys
random.seed(27)
rtl = ["שלום", "עולם", "مرحبا", "بالعالم", "123", "4567", "ספר", "كتاب", "2026"]
s = []; n = 0
while n < 1_000_000:
    w = random.choice(rtl) + " "; s.append(w); n += len(w.encode())
open(sys.argv[1], "wb").write(''.join(s).encode())
EOF
cp "$notes/destra.txt" "$work/original.txt"
printf '[General]\nnotesDirectory=%s\nwrapLines=false\n' "$notes" > "$work/settings.ini"

printf 'load average at the start: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
step() {
    local name=$1 from
    shift
    from=$(now_ms)
    "$@"
    sleep 1.5
    awk -v from="$from" -v name="$name" '!/^#/ && $1 >= from { if ($2 > g) { g = $2; gc = $3 } if ($3 > c) c = $3 }
        END { printf "  %-10s longest wait %4d ms (main CPU %4d ms), most CPU in one wait %4d ms\n", name, g, gc, c }' \
        "$work/stalls.txt"
}
for run in $(seq "$runs"); do
    export QUILLORY_STALL_PROBE="$work/stalls.txt"
    rm -f "$work/stalls.txt"
    launch_until_mapped "$work/settings.ini" "$work/quillory.log"
    unset QUILLORY_STALL_PROBE
    sleep 4
    window=$(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | head -n1)
    xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
    eval "$(xdotool getwindowgeometry --shell "$window")"
    xdotool mousemove $((X + WIDTH * 2 / 3)) $((Y + HEIGHT / 2)) click 1
    sleep 1
    echo "run $run (load $(cut -d' ' -f1 /proc/loadavg))"
    step Ctrl+Home xdotool key ctrl+Home
    step Ctrl+A xdotool key ctrl+a
    step Ctrl+C xdotool key ctrl+c
    step Ctrl+End xdotool key ctrl+End
    quit_app
    cmp -s "$work/original.txt" "$notes/destra.txt" && echo "  bytes: unchanged" || echo "  bytes: DIFFER"
done
