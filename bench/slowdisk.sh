#!/usr/bin/env bash
# Measures, by hand (never run by CI), the window's waits when another program deletes the file of
# a note with unsaved edits while other programs keep the disk busy: a loop of `dd ... conv=fsync`
# writes 300 MB at a time beside the notes folder, a letter is typed into a short note and its
# file is removed at once, so that the refresh a quarter of a second later finds it gone before
# the autosave writes it. Reports, for each of `rounds` rounds, the main thread's longest wait
# from the removal until the note is back on disk (the stall probe, QUILLORY_STALL_PROBE), with
# its main-thread CPU, the fsync calls the main thread made (strace on that thread alone), and
# whether the file holds every letter, byte for byte.
# Usage: bench/slowdisk.sh BUILD_DIR [rounds=N] [display=:N]
set -u

build=${1:?usage: slowdisk.sh BUILD_DIR [rounds=N] [display=:N]}
shift
binary="$build/App/quillory"
rounds=5 display=
for argument in "$@"; do
    case "$argument" in
        rounds=*) rounds=${argument#rounds=} ;;
        display=*) display=${argument#display=} ;;
        *) echo "unknown argument $argument"; exit 1 ;;
    esac
done
source "$(dirname "${BASH_SOURCE[0]}")/lib/busydisk.bash"

notes="$work/notes"
mkdir -p "$notes"
printf 'Una nota breve\n' > "$notes/Nota.txt"
printf '[General]\nnotesDirectory=%s\n' "$notes" > "$work/settings.ini"
export QUILLORY_STALL_PROBE="$work/stalls.txt"
launch_until_mapped "$work/settings.ini" "$work/quillory.log"
unset QUILLORY_STALL_PROBE
wait_until_idle 50
window=$(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | head -n1)
xdotool windowfocus --sync "$window" 2>/dev/null
xdotool key --clearmodifiers ctrl+End

load_disk

expected=$'Una nota breve\n'
printf 'load average: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
for round in $(seq "$rounds"); do
    fsyncs_before=$(wc -l <"$work/fsyncs.txt")
    xdotool type --delay 0 "x"
    expected+="x"
    from=$(now_ms)
    rm -f "$notes/Nota.txt"
    # Back on disk, by the rescue or by the autosave after it.
    for _ in $(seq 100); do
        [[ -f "$notes/Nota.txt" ]] && cmp -s "$notes/Nota.txt" <(printf '%s' "$expected") && break
        sleep 0.05
    done
    sleep 1
    to=$(now_ms)
    awk -v from="$from" -v to="$to" -v round="$round" '$1 >= from && $1 <= to {
            if ($2 > gap) { gap = $2; cpu = $3 } if ($2 > 50) over++ }
        END { printf "  round %d: longest main-thread wait %.1f ms (its main-thread CPU %.1f ms); waits over 50 ms: %d\n",
                     round, gap, cpu, over }' "$work/stalls.txt"
    awk '/^f(data)?sync/ { n++; t = $NF; gsub(/[<>]/, "", t); if (t + 0 > worst) worst = t + 0 }
        END { printf "    fsync on the main thread: %d, longest %.3f s\n", n, worst }' \
        <(tail -n +$(( fsyncs_before + 1 )) "$work/fsyncs.txt")
    if cmp -s "$notes/Nota.txt" <(printf '%s' "$expected"); then
        echo "    file: every letter, byte for byte"
    else
        echo "    file: DIFFERS"; od -c "$notes/Nota.txt" 2>&1 | tail -3
    fi
done
kill "$strace_pid" 2>/dev/null; wait "$strace_pid" 2>/dev/null; strace_pid=
kill "$load_pid" 2>/dev/null; wait "$load_pid" 2>/dev/null; load_pid=
quit_app
