#!/usr/bin/env bash
# Measures, by hand (never run by CI), opening a 32 MiB note in the real application:
#   - "start": the note is the newest, so the one shown at start-up, before anything was read:
#     the time until the window is mapped and until the note's first lines are painted;
#   - "late": the note is the oldest of 3,000, so the background reading reaches it last; it is
#     picked through the search (Ctrl+K, its title, Return) as soon as the window is mapped:
#     the time from Return until its first lines are painted;
#   and for each, in a second start with the stall probe (QUILLORY_STALL_PROBE), the longest the
#   main thread kept its event loop waiting (and its own CPU in that wait) until its whole text
#   is in, and the five longest waits. "Painted" is polled with screenshots (about every 60 ms);
#   each screenshot holds the X server, and with it the application's paints, so the waits are
#   measured in a start without them. The X server reports the window's mapping
#   (quillory_launch_until_mapped, beside the binary's build in bench/).
# Usage: bench/bignote.sh PATH_TO_QUILLORY [start|late]...
set -u

binary=${1:?usage: bignote.sh PATH_TO_QUILLORY [start|late]...}
shift
scenarios=("${@:-start}")
[[ $# -eq 0 ]] && scenarios=(start late)
for tool in Xvfb xdotool xprop import convert; do
    command -v "$tool" >/dev/null || { echo "needs $tool"; exit 1; }
done

source "$(dirname "${BASH_SOURCE[0]}")/lib/session.bash"
find_launcher "$(dirname "$binary")/../bench"
start_display
# A client that stays: without one the X server resets whenever the application quits.
xprop -root -spy >/dev/null 2>&1 &

# 32 MiB less a little, in lines of about 70 characters.
big="$work/Grande.txt"
awk 'BEGIN { while (n < 33554300) { s = sprintf("Riga %07d di una nota enorme, con parole qualunque per riempirla\n", i++); printf "%s", s; n += length(s) } }' > "$big"

# Whether the editor (the right two thirds of the window, below its toolbar) shows dark text.
text_painted() {
    import -window "$window" png:- 2>/dev/null \
        | convert - -crop "$((WIDTH * 2 / 3))x$((HEIGHT / 2))+$((WIDTH / 3))+$((HEIGHT / 4))" -colorspace Gray \
            -format '%[fx:minima < 0.5 ? 1 : 0]' info: 2>/dev/null | grep -q 1
}
wait_for_text() {
    local from=$1
    while ! text_painted; do
        (( $(now_ms) - from > 60000 )) && { echo -1; return; }
    done
    echo $(( $(now_ms) - from ))
}
stalls_between() {
    awk -v from="$1" -v to="$2" '!/^#/ && $1 >= from && $1 <= to {
        if ($2 > gap) gap = $2; if ($3 > cpu) cpu = $3 }
        END { printf "%.1f ms (main-thread CPU in a wait at most %.1f ms)", gap, cpu }' "$probe"
}
worst_stalls() {
    awk -v from="$1" -v to="$2" '!/^#/ && $1 >= from && $1 <= to { printf "%d %s %s\n", $1 - from, $2, $3 }' "$probe" \
        | sort -k2 -n -r | head -n5 | tr '\n' ';'
}

# Starts the application, waits for its window's mapping without polling, and for the late
# scenario picks the note through the search: sets start, mapped_at, asked_at and window.
launch() {
    launch_until_mapped "$work/settings-$scenario.ini" "$work/quillory-$scenario.log"
    mapped_at=$(( start + mapped_ms ))
    window=$(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | head -n1)
    eval "$(xdotool getwindowgeometry --shell "$window")"
    if [[ "$scenario" == late ]]; then
        xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
        xdotool key ctrl+k
        xdotool type --delay 20 Grande
        xdotool key Return
    fi
    asked_at=$(now_ms)
}

printf 'load average at the start: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
for scenario in "${scenarios[@]}"; do
    notes="$work/notes-$scenario"
    rm -rf "$notes"
    mkdir -p "$notes"
    cp "$big" "$notes/Grande.txt"
    if [[ "$scenario" == late ]]; then
        touch -d '3 days ago' "$notes/Grande.txt"
        for i in $(seq 3000); do printf 'Appunto %d, breve.\n' "$i" > "$notes/Nota $i.txt"; done
    fi
    cat "$notes"/* >/dev/null
    printf '[General]\nnotesDirectory=%s\nsortOrder=modified\n' "$notes" > "$work/settings-$scenario.ini"
    probe="$work/stalls-$scenario.txt"
    rm -f "$probe"

    launch
    # From the mapping at start-up, from Return when the note is picked late.
    text_ms=$(wait_for_text "$([[ $scenario == late ]] && echo "$asked_at" || echo "$mapped_at")")
    wait_until_idle 100
    import -window root "$work/../quillory-bignote-$scenario.png" 2>/dev/null
    printf '%s: window mapped %d ms after launch; first lines painted %d ms after %s\n' "$scenario" \
        $(( mapped_at - start )) "$text_ms" "$([[ $scenario == late ]] && echo Return || echo mapping)"
    quit_app

    export QUILLORY_STALL_PROBE="$probe"
    launch
    unset QUILLORY_STALL_PROBE
    wait_until_idle 100
    printf '  longest main-thread wait until the text is in: %s\n' "$(stalls_between "$mapped_at" "$idle_at")"
    printf '  the five longest (ms after mapping, wait, main-thread CPU): %s\n' "$(worst_stalls "$mapped_at" "$idle_at")"
    quit_app
done
