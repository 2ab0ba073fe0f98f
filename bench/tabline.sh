#!/usr/bin/env bash
# Measures, by hand (never run by CI), a note of one line of 1.7 MB of tab-separated fields shown
# with lines unwrapped, in the real application with the stall probe (QUILLORY_STALL_PROBE): for
# each step, the longest the main thread kept its event loop waiting and the most CPU of its own
# in one wait (a long wait with little CPU is the machine's load). The steps: opening the note
# from the sidebar (its first screen), a click in the text, Page Down five times, Ctrl+End,
# Ctrl+Home, End and a key, find "x", another program rewriting the file, zoom in and out.
# Usage: bench/tabline.sh PATH_TO_QUILLORY
set -u

binary=${1:?usage: tabline.sh PATH_TO_QUILLORY}
for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "needs $tool"; exit 1; }
done
source "$(dirname "${BASH_SOURCE[0]}")/lib/session.bash"
find_launcher "$(dirname "$binary")/../bench"
start_display
xprop -root -spy >/dev/null 2>&1 &

notes="$work/notes"
mkdir -p "$notes"
awk 'BEGIN { while (n < 1700000) { s = (i % 3 == 2) ? sprintf("descrizione del campo %d\t", i) : sprintf("c%d\t", i); printf "%s", s; n += length(s); i++ } }' > "$notes/Campi.tsv"
printf 'Una nota breve.\n' > "$notes/Piccola.txt"
printf '[General]\nnotesDirectory=%s\nwrapLines=false\n' "$notes" > "$work/settings.ini"
export QUILLORY_STALL_PROBE="$work/stalls.txt"
printf 'load average at the start: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
launch_until_mapped "$work/settings.ini" "$work/quillory.log"

# The longest wait since $1 (milliseconds since the epoch) and the most CPU in one wait.
worst() {
    awk -v from="$1" '!/^#/ && $1 >= from { if ($2 > g) g = $2; if ($3 > c) c = $3 }
        END { printf "longest wait %4d ms, most CPU in one wait %4d ms", g, c }' "$work/stalls.txt"
}
step() {
    local name=$1 from
    shift
    from=$(now_ms)
    "$@"
    sleep 2
    printf '%-16s %s\n' "$name" "$(worst "$from")"
}
sleep 4
window=$(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | head -n1)
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
eval "$(xdotool getwindowgeometry --shell "$window")"
# The short note is shown first; the long one is the second in the sidebar.
step "first screen" xdotool mousemove $((X + 60)) $((Y + 160)) click 1
xdotool mousemove $((X + WIDTH * 2 / 3)) $((Y + HEIGHT / 3)) click 1
sleep 1.5
step "click" xdotool mousemove $((X + WIDTH * 2 / 3 + 30)) $((Y + HEIGHT / 3 + 40)) click 1
page_down() { for _ in 1 2 3 4 5; do xdotool key Next; sleep 0.4; done; }
step "Page Down x5" page_down
step "Ctrl+End" xdotool key ctrl+End
step "Ctrl+Home" xdotool key ctrl+Home
end_and_key() { xdotool key End; sleep 0.5; xdotool type a; }
step "End + key" end_and_key
find_x() { xdotool key ctrl+f; sleep 0.5; xdotool type x; }
step "find x" find_x
xdotool key Escape
sleep 1
rewrite() { { printf 'c0\tnuovo\t'; cat "$notes/Campi.tsv"; } > "$work/new.tsv"; cat "$work/new.tsv" > "$notes/Campi.tsv"; }
step "outside rewrite" rewrite
step "zoom in" xdotool key ctrl+plus
step "zoom out" xdotool key ctrl+minus
quit_app
