#!/usr/bin/env bash
# Checks by hand (never run by CI) that a click outside the text acts after the keys typed before
# it, in the real application. 1,040 keys are sent at once to the start of a note of 40 short
# lines, more than the editor takes in a turn, then in the same burst a click and keys after it:
# "sidebar" clicks the other note in the sidebar and types "xyz" there; "find" has the find bar
# open, clicks the find field and types "riga 3" and Return. After a pause the application is ended
# (SIGTERM) and each note's file is compared with what was typed into it. The longest wait of the
# main thread in the burst comes from the stall probe. REPEAT (40) sets the keys sent, in runs of
# 26; WAIT (5) the seconds before the end; SCENARIOS ("sidebar find") which run.
# Usage: bench/clickafterkeys.sh PATH_TO_QUILLORY [DISPLAY]
set -u
binary=${1:?usage: clickafterkeys.sh PATH_TO_QUILLORY [DISPLAY]}
for tool in Xvfb xdotool python3; do
    command -v "$tool" >/dev/null || { echo "needs $tool"; exit 1; }
done
source "$(dirname "${BASH_SOURCE[0]}")/lib/session.bash"
find_launcher "$(dirname "$binary")/../bench"
start_display "${2:-}"
xprop -root -spy >/dev/null 2>&1 &
notes="$work/notes"
for i in $(seq 0 39); do printf 'riga %d con qualche parola\n' "$i"; done > "$work/original.txt"
printf '[General]\nnotesDirectory=%s\nwrapLines=false\n' "$notes" > "$work/settings.ini"
export QUILLORY_STALL_PROBE="$work/stalls.txt"
worst() {
    awk -v from="$1" '!/^#/ && $1 >= from { if ($2 > g) { g = $2; gc = $3 } if ($3 > c) c = $3 }
        END { printf "longest wait %d ms (main CPU %d ms), most CPU in one wait %d ms", g, gc, c }' "$work/stalls.txt"
}
letters=$(printf "qwertyuiopasdfghjklzxcvbnm%.0s" $(seq ${REPEAT:-40}))
keys=$(echo "$letters" | sed 's/./& /g')
for scenario in ${SCENARIOS:-sidebar find}; do
    rm -rf "$notes"; mkdir -p "$notes"
    cp "$work/original.txt" "$notes/destra.txt"
    touch -d '2026-01-01' "$notes/destra.txt"
    printf 'seconda nota\n' > "$notes/Altra.txt"
    printf '%s: load average %s\n' "$scenario" "$(cut -d' ' -f1-3 /proc/loadavg)"
    launch_until_mapped "$work/settings.ini" "$work/quillory.log"
    sleep 4
    window=$(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | head -n1)
    xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
    eval "$(xdotool getwindowgeometry --shell "$window")"
    # The note typed into (the sidebar's second row, the older), the find bar open for "find",
    # the caret at the text's start.
    xdotool mousemove $((X + 60)) $((Y + 160)) click 1; sleep 3
    [[ $scenario == find ]] && { xdotool key ctrl+f; sleep 1; }
    xdotool mousemove $((X + 600)) $((Y + 300)) click 1; sleep 1; xdotool key ctrl+Home; sleep 2
    from=$(now_ms)
    if [[ $scenario == sidebar ]]; then
        xdotool key --delay 0 $keys mousemove $((X + 60)) $((Y + 110)) click 1 key --delay 1 x y z
    else
        xdotool key --delay 0 $keys mousemove $((X + 450)) $((Y + 67)) click 1 key --delay 1 r i g a space 3 Return
    fi
    sleep ${WAIT:-5}
    echo "  $(worst "$from")"
    quit_app
    { printf '%s' "$letters"; cat "$work/original.txt"; } > "$work/expected.txt"
    if cmp -s "$work/expected.txt" "$notes/destra.txt"; then echo "  destra: as typed"; else
        python3 - "$work/expected.txt" "$notes/destra.txt" <<'PY'
import sys
a = open(sys.argv[1], encoding='utf-8').read(); b = open(sys.argv[2], encoding='utf-8').read()
i = 0
while i < min(len(a), len(b)) and a[i] == b[i]: i += 1
print("  destra: DIFFERS at character", i, "expected", repr(a[max(0,i-10):i+20]), "got", repr(b[max(0,i-10):i+20]), "lengths", len(a), len(b))
PY
    fi
    want=$'seconda nota'; [[ $scenario == sidebar ]] && want=$'xyzseconda nota'
    got=$(cat "$notes/Altra.txt"); [[ "$got" == "$want" ]] && echo "  Altra: as typed" || echo "  Altra: DIFFERS: $(printf %q "${got:0:60}")"
done
