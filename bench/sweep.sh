#!/usr/bin/env bash
# A hand-run sweep (never run by CI) of the odd notes people hold through the real application:
# for each note, wrapped and unwrapped, the actions a user does one after another, each recorded
# with the longest main-thread wait that came during it and the main thread's own CPU in that
# wait (the stall probe, QUILLORY_STALL_PROBE) beside the main thread's whole CPU for the action;
# then the bytes on disk are checked against the original with exactly what was typed, pasted,
# replaced and appended by the outside rewrite. Prints one line per action (tab-separated: note,
# wrap, action, longest wait ms, main-thread CPU in it, most main-thread CPU in any one wait, main-thread CPU of the whole action) and
# a line per run with the check of the bytes.
# Usage: bench/sweep.sh PATH_TO_QUILLORY [NOTE...]   (notes by name, see make_notes; all when none)
#   SWEEP_DISPLAY=:97 uses that X display number for its own Xvfb instead of a free one.
#   SWEEP_MODES="wrapped unwrapped" chooses the wrap modes.
#   SWEEP_EXTRA=1 adds, after each run, a second run of the actions the first leaves out (the mouse
#   in the long line, held keys, the settings' wrap, a resize, the sidebar's search, the comparison,
#   a rename, the preview's scrolling), with the same columns; SWEEP_EXTRA=only runs just those.
#   SWEEP_WIDTH=1 adds a run of the editor's width changes alone (the window larger and back,
#   maximised and back, ten narrower steps as a dragged splitter gives them, the zoom); SWEEP_WIDTH=only
#   runs just that; SWEEP_WIDTH_WRAP=1 adds the settings' wrap switched and back to it. breve32.md
#   is the note of 840,000 short lines.
#   SWEEP_PREVIEW=1 adds a run of the preview alone (open, zoom, resize, another note of the same
#   kind and back with it open, close); SWEEP_PREVIEW=only runs just that. The notes made for it:
#   lista.md (19,000 list items), dati.json and tabella1m.csv (about 1 MB each, as long as a
#   preview takes), and breve32.md (32 MiB of short Markdown lines) and riga5mb.md (5 MB of
#   Markdown on one line), which are too long for a preview: there the keys act on the editor.
set -u

binary=${1:?usage: sweep.sh PATH_TO_QUILLORY [NOTE...]}
shift
for tool in Xvfb xdotool python3 import; do
    command -v "$tool" >/dev/null || { echo "needs $tool"; exit 1; }
done
source "$(dirname "${BASH_SOURCE[0]}")/lib/session.bash"
find_launcher "$(dirname "$binary")/../bench"
start_display "${SWEEP_DISPLAY:-}"
# A client that stays: without one the X server resets whenever the application quits.
xprop -root -spy >/dev/null 2>&1 &

# The notes, one file each, and a small one to switch to. Written by Python for exact sizes.
originals="$work/originals"
mkdir -p "$originals"
python3 - "$originals" <<'EOF'
import os, random, sys
out = sys.argv[1]
random.seed(27)
def put(name, data):
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)
def json_line(size):
    parts, n, i = [], 1, 0
    while n < size:
        s = ('' if i == 0 else ',') + '{"id":%d,"nome":"voce numero %d","attiva":true,"valore":%.2f}' % (i, i, i / 4)
        parts.append(s); n += len(s); i += 1
    return ('[' + ''.join(parts) + ']').encode()
put("json5mb.json", json_line(5_000_000))
words = "lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor ".encode()
big = (words * (33_554_432 // len(words) + 1))[:33_554_432]
put("enorme.txt", big)
emoji = ["\U0001F600", "\U0001F44D\U0001F3FD", "\U0001F1EE\U0001F1F9", "\U0001F1EF\U0001F1F5",
         "\U0001F468\u200D\U0001F469\u200D\U0001F467", "\u2764\uFE0F", "\U0001F680", " "]
s = []; n = 0
while n < 1_000_000:
    e = random.choice(emoji); s.append(e); n += len(e.encode())
put("emoji.txt", ''.join(s).encode())
rtl = ["שלום", "עולם", "مرحبا", "بالعالم", "123", "4567", "ספר", "كتاب", "2026"]
s = []; n = 0
while n < 1_000_000:
    w = random.choice(rtl) + " "; s.append(w); n += len(w.encode())
put("destra.txt", ''.join(s).encode())
s = []; n = 0; i = 0
while n < 1_700_000:
    w = "campo%d\t%d\tvalore\t" % (i, i * 7); s.append(w); n += len(w); i += 1
put("schede.txt", ''.join(s).encode())
marks = ["\u0301", "\u0300", "\u0308", "\u0323", "\u0327", "\u0331"]
put("segni.txt", ''.join(random.choice(marks) for _ in range(1_000_000)).encode())
rows = ["id,nome,citta,importo"] + ["%d,nome %d,citta %d,%d.%02d" % (i, i, i % 97, i * 3, i % 100) for i in range(100_000)]
put("tabella.csv", ("\n".join(rows) + "\n").encode())
lines = [("riga %d " % k) + ("parola,altra " * 8000) for k in range(20)]
put("crlf.txt", ("\r\n".join(lines) + "\r\n").encode())
cp = "\n".join("Perché è così caro il caffè? Costa 3€ — “disse” lui à la carte %d" % k for k in range(3000)) + "\n"
put("cp1252.txt", cp.encode("cp1252"))
good = "\n".join("Una riga qualunque numero %d con città e perché" % k for k in range(2000))
put("invalido.txt", good[:30000].encode() + b"\xff" + good[30000:].encode() + b"\n")
put("annidato.json", (b"[" * 50_000) + b"1" + (b"]" * 50_000))
md = "\n".join("> " * 50 + "citazione profonda numero %d con qualche parola" % k for k in range(200)) + "\n"
put("citazioni.md", md.encode())
put("righe.txt", ("\n".join("riga breve %d" % k for k in range(40_000)) + "\n").encode())
alpha = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
items = []; n = 0; k = 0
while n < 33_554_432 - 64:
    s = "- voce %d con **grassetto** e `codice`\n" % k; items.append(s); n += len(s); k += 1
put("breve32.md", ''.join(items).encode())
put("riga5mb.md", ("parola **forte** e `codice` [link](#x) " * 130_000)[:5_000_000].encode())
put("lista.md", "".join("- voce numero %d con **grassetto** e `codice`\n" % k for k in range(19_000)).encode())
objs = []; n = 2; k = 0
while n < 990_000:
    s = '  {\n    "id": %d,\n    "nome": "elemento %d",\n    "valori": [1, 2.5, true, null]\n  }' % (k, k); objs.append(s); n += len(s) + 2; k += 1
put("dati.json", ("[\n" + ",\n".join(objs) + "\n]\n").encode())
rows = ["id,nome,citta,importo"]; n = 22; k = 0
while n < 980_000:
    s = "%d,nome %d,citta %d,%d.%02d" % (k, k, k % 97, k * 3, k % 100); rows.append(s); n += len(s) + 1; k += 1
put("tabella1m.csv", ("\n".join(rows) + "\n").encode())
put("senzaspazi.txt", ''.join(random.choice(alpha) for _ in range(3_000_000)).encode())
EOF
all_notes=(json5mb.json emoji.txt destra.txt schede.txt segni.txt tabella.csv crlf.txt
           cp1252.txt invalido.txt annidato.json citazioni.md righe.txt senzaspazi.txt enorme.txt)
notes_to_run=("${@}")
[[ ${#notes_to_run[@]} -eq 0 ]] && notes_to_run=("${all_notes[@]}")
modes=(${SWEEP_MODES:-wrapped unwrapped})

main_cpu_ms() {
    local ticks
    ticks=$(awk '{print $14 + $15}' "/proc/$app_pid/task/$app_pid/stat" 2>/dev/null) || { echo 0; return; }
    echo $(( ticks * 1000 / $(getconf CLK_TCK) ))
}
# Until the main thread has been quiet for 0.6 s: no late turn in which it worked more than 20 ms
# and its CPU grown by less than 40 ms (the probe's own timer costs a little); at most 120 s. A
# late turn with little CPU is the machine's load, not work of ours.
settle() {
    local from=$1 cpu last_cpu=$(main_cpu_ms) quiet_since=$(now_ms) t
    sleep 0.3
    while :; do
        sleep 0.1
        t=$(now_ms)
        kill -0 "$app_pid" 2>/dev/null || return
        cpu=$(main_cpu_ms)
        if (( cpu > last_cpu + 40 )) || awk -v since=$((t - 600)) '!/^#/ && $1 >= since && $3 > 20 { found = 1 } END { exit !found }' "$probe"; then
            last_cpu=$cpu; quiet_since=$t
        fi
        (( t - quiet_since >= 600 )) && break
        (( t - from > 120000 )) && { echo "  (not settled after 120 s)" >&2; break; }
    done
}
# Runs one action (the rest of the arguments, a shell command) and prints its line.
act() {
    local name=$1 t0=${act_from:-$(now_ms)} cpu0=${act_cpu0:-$(main_cpu_ms)} t1
    shift
    "$@"
    settle "$t0"
    t1=$(now_ms)
    awk -v from="$t0" -v to="$t1" -v note="$note" -v mode="$mode" -v name="$name" -v cpu=$(( $(main_cpu_ms) - cpu0 )) \
        '!/^#/ && $1 > from && $1 <= to + 50 { if ($2 > gap) { gap = $2; gapcpu = $3 } if ($3 > most) most = $3 }
         END { printf "%s\t%s\t%s\t%.1f\t%.1f\t%.1f\t%s\n", note, mode, name, gap, gapcpu, most, (cpu >= 0 ? cpu : "-") }' "$probe"
}
key() { xdotool key --clearmodifiers "$@"; }
type_text() { xdotool type --delay 60 "$1"; }
find_letter() { key ctrl+f; sleep 0.3; type_text "$query"; }
# The replace row sits below the find row; "Tutte" (replace all) is the last button at its right.
replace_all() {
    key ctrl+alt+f; sleep 0.4
    xdotool mousemove $((X + WIDTH / 2)) $((Y + 95)) click 1
    type_text Q
    sleep 0.2
    xdotool mousemove $((X + WIDTH - 55)) $((Y + 95)) click 1
}
close_find() { key Escape; sleep 0.2; key Escape; }
outside_rewrite() { printf X >> "$folder/$note"; }
switch_away_and_back() { key ctrl+Down; sleep 1.5; key ctrl+Up; }
# The bytes a run must leave: the original decoded as the application reads it (strict UTF-8,
# else Windows-1252), with the word typed at the start, the whole text pasted at the end once
# more, the letter found replaced by Q, then after the save the outside program's X and the word
# typed at the end; written back in the same encoding and line ends.
cat > "$work/expect.py" <<'EOF'
import re, sys
stage, original, saved, query, word = sys.argv[1:6]
def decode(b):
    try:
        return b.decode("utf-8"), "utf-8"
    except UnicodeDecodeError:
        return ''.join(b[i:i+1].decode("cp1252", errors="strict") if b[i] not in (0x81, 0x8d, 0x8f, 0x90, 0x9d)
                       else chr(b[i]) for i in range(len(b))), "cp1252"
raw = open(original if stage == "first" else saved, "rb").read()
text, enc = decode(raw)
crlf = "\r\n" in text
if crlf:
    text = text.replace("\r\n", "\n")
if stage == "first":
    text = word + text
    text = text + text
    text = re.sub(re.escape(query), "Q", text, flags=re.I) if query.isalpha() else text.replace(query, "Q")
else:
    text = text + word
if crlf:
    text = text.replace("\n", "\r\n")
if enc == "cp1252":
    try:
        out = bytes(ord(c) if ord(c) in (0x81, 0x8d, 0x8f, 0x90, 0x9d) else c.encode("cp1252")[0] for c in text)
    except UnicodeEncodeError:
        out = text.encode("utf-8")
else:
    out = text.encode("utf-8")
sys.stdout.buffer.write(out)
EOF

# A fresh notes folder with the note (and, for the extra actions, the things they use), the
# application started on it and the open recorded.
start_session() {
    folder="$work/notes"
    rm -rf "$folder"; mkdir -p "$folder"
    printf 'Una nota breve.\n' > "$folder/Altra.txt"
    touch -d '2 days ago' "$folder/Altra.txt"
    cp "$originals/$note" "$folder/$note"
    if [[ $1 == extra ]]; then
        # A second long note to compare with (three bytes changed in the middle), and a note folder.
        python3 -c '
import sys
d = open(sys.argv[1], "rb").read(); m = len(d) // 2
open(sys.argv[2], "wb").write(d[:m] + b"XYZ" + d[m + 3:])' "$originals/$note" "$folder/Confronto.${note##*.}"
        touch -d '1 day ago' "$folder/Confronto.${note##*.}"
        mkdir "$folder/Cartella"
    fi
    cat "$folder"/* >/dev/null 2>&1
    printf '[General]\nnotesDirectory=%s\nsortOrder=modified\nwrapLines=%s\n' "$folder" \
        "$([[ $mode == wrapped ]] && echo true || echo false)" > "$work/settings.ini"
    probe="$work/stalls.txt"
    rm -f "$probe"
    export QUILLORY_STALL_PROBE="$probe"
    t_open=$(now_ms)
    launch_until_mapped "$work/settings.ini" "$work/quillory.log"
    unset QUILLORY_STALL_PROBE
    window=$(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | head -n1)
    settle_open() { :; }
    # From the launch, with all the main thread's CPU since.
    act_from=$t_open act_cpu0=0 act open settle_open
    xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
    eval "$(xdotool getwindowgeometry --shell "$window")"
}

# Ctrl+Q, recorded, and how long until the process has ended (at most 30 s).
quit_app_timed() {
    local t_quit=$(now_ms)
    act quit key ctrl+q
    for _ in $(seq 300); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
    printf '%s\t%s\tquit: exited after %d ms\n' "$note" "$mode" $(( $(now_ms) - t_quit ))
    kill -KILL "$app_pid" 2>/dev/null; wait "$launcher_pid" 2>/dev/null; app_pid=
}

# The actions of the first sweep: typing, paste, undo, find and replace, zoom, preview, an outside
# rewrite; the bytes on disk checked twice.
standard_run() {
    start_session standard
    # Into the editor: a click on its right part puts the caret somewhere in the text.
    xdotool mousemove $((X + WIDTH * 2 / 3)) $((Y + HEIGHT / 2)) click 1
    sleep 0.5
    act ctrl+End key ctrl+End
    act ctrl+Home key ctrl+Home
    act "type word" type_text Ciao
    act End key End
    act Home key Home
    act "page down x5" key Next Next Next Next Next
    act "select all" key ctrl+a
    act copy key ctrl+c
    act "ctrl+End (selection)" key ctrl+End
    act "paste at end" key ctrl+v
    act undo key ctrl+z
    act redo key ctrl+shift+z
    act "find letter" find_letter
    act "find next" key ctrl+g
    act "replace all" replace_all
    act "close find" close_find
    act "zoom in" key ctrl+plus
    act "zoom out" key ctrl+minus
    act save key ctrl+s
    sleep 1
    python3 "$work/expect.py" first "$originals/$note" - "$query" Ciao > "$work/expected1"
    cp "$folder/$note" "$work/saved1"
    if cmp -s "$work/expected1" "$work/saved1"; then first=ok; else cp "$work/saved1" "${SWEEP_KEEP:-$work}/differs-first-$mode-$note"; first="DIFFERS ($(stat -c %s "$work/saved1") bytes, expected $(stat -c %s "$work/expected1"))"; fi
    act "outside rewrite" outside_rewrite
    act "preview on" key ctrl+shift+p
    act "preview off" key ctrl+shift+p
    act "switch away and back" switch_away_and_back
    xdotool mousemove $((X + WIDTH * 2 / 3)) $((Y + HEIGHT / 2)) click 1
    sleep 0.3
    key ctrl+End
    act "type at end" type_text Fine
    act save key ctrl+s
    quit_app_timed
    { cat "$work/saved1"; printf X; } > "$work/rewritten"
    python3 "$work/expect.py" second - "$work/rewritten" "$query" Fine > "$work/expected2"
    if cmp -s "$work/expected2" "$folder/$note"; then last=ok; else last="DIFFERS ($(stat -c %s "$folder/$note") bytes, expected $(stat -c %s "$work/expected2"))"; cp "$folder/$note" "${SWEEP_KEEP:-$work}/differs-last-$mode-$note"; fi
    printf '%s\t%s\tbytes: after first save %s; at the end %s\n' "$note" "$mode" "$first" "$last"
}

# Held keys: a key repeated every 33 ms for a second, as the keyboard's repeat sends it.
held() { xdotool key --clearmodifiers --delay 33 --repeat 30 "$1"; }
middle_click() { xdotool mousemove $((X + WIDTH * 2 / 3)) $((Y + HEIGHT / 2)) click "$@" 1; }
drag_beyond() {
    xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 3)) mousedown 1 \
        mousemove $((X + WIDTH * 2 / 3)) $((Y + HEIGHT / 2)) mousemove $((X + WIDTH + 40)) $((Y + HEIGHT + 60))
    sleep 1.5
    xdotool mouseup 1
}
shift_click_far() {
    xdotool mousemove $((X + WIDTH * 2 / 3)) $((Y + HEIGHT / 2)) click --repeat 15 --delay 30 5
    sleep 0.3
    xdotool keydown shift mousemove $((X + WIDTH * 2 / 3)) $((Y + HEIGHT * 3 / 4)) click 1 keyup shift
}
# The settings window opens at the screen's corner without a window manager; its second tab holds
# the wrap check box.
open_editor_settings() { key ctrl+comma; sleep 1; xdotool mousemove 150 25 click 1; sleep 0.5; }
toggle_wrap() { xdotool mousemove 41 135 click 1; }
resize_window() { xdotool windowsize "$window" "$1" "$2"; }
sidebar_search() { key ctrl+k; sleep 0.3; type_text "$word"; }
clear_search() { key ctrl+a BackSpace; sleep 0.2; key Escape; }
# The note and its copy, as the sidebar lists them (today, yesterday), both selected.
compare_notes() {
    xdotool mousemove $((X + 130)) $((Y + 147)) click 1; sleep 0.4
    xdotool keydown ctrl mousemove $((X + 130)) $((Y + 228)) click 1 keyup ctrl; sleep 0.4
    key ctrl+shift+d
}
wheel_down() { xdotool mousemove $((X + WIDTH * 2 / 3)) $((Y + HEIGHT / 2)) click --repeat 20 --delay 40 5; }
unified() { xdotool mousemove $((X + 752)) $((Y + 62)) click 1; }
back_to_note() { key Escape; sleep 0.5; xdotool mousemove $((X + 130)) $((Y + 147)) click 1; }
rename_title() { xdotool mousemove $((X + 310)) $((Y + 34)) click 1; sleep 0.3; key End; type_text "$1"; key Return; }
rename_back() { xdotool mousemove $((X + 310)) $((Y + 34)) click 1; sleep 0.3; key End BackSpace Return; }

# What the first sweep leaves out: the mouse in the long line, keys that walk or select it, held
# keys, the settings' wrap, a resize, the sidebar's search, the comparison, a rename and the
# preview's scrolling. Every edit is taken back, so the file must end as it began.
extra_run() {
    start_session extra
    middle_click
    sleep 0.5
    act "click in the middle" middle_click
    act "double click (word)" middle_click --repeat 2 --delay 80
    act "triple click (line)" middle_click --repeat 3 --delay 80
    act "click (drops the line)" xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 3)) click 1
    act "drag beyond the edge" drag_beyond
    key ctrl+Home
    act "shift+click far" shift_click_far
    middle_click
    act "ctrl+Right x10" key --delay 50 ctrl+Right ctrl+Right ctrl+Right ctrl+Right ctrl+Right ctrl+Right ctrl+Right ctrl+Right ctrl+Right ctrl+Right
    act "ctrl+Left x10" key --delay 50 ctrl+Left ctrl+Left ctrl+Left ctrl+Left ctrl+Left ctrl+Left ctrl+Left ctrl+Left ctrl+Left ctrl+Left
    act "shift+End" key shift+End
    act "shift+Home" key shift+Home
    act "down x10" key --delay 40 Down Down Down Down Down Down Down Down Down Down
    act "up x10" key --delay 40 Up Up Up Up Up Up Up Up Up Up
    key ctrl+Home
    act "shift+ctrl+End (from the start)" key shift+ctrl+End
    act "ctrl+Home (selection)" key ctrl+Home
    act "page down x20" key --delay 30 Next Next Next Next Next Next Next Next Next Next Next Next Next Next Next Next Next Next Next Next
    middle_click
    open_editor_settings
    act "wrap toggled (caret deep)" toggle_wrap
    act "wrap toggled back" toggle_wrap
    key Escape
    sleep 0.5
    act "click after the wrap" middle_click
    act "resize larger" resize_window $((WIDTH + 260)) $((HEIGHT + 140))
    act "resize back" resize_window "$WIDTH" "$HEIGHT"
    middle_click
    act "held Tab" held Tab
    act "held Backspace" held BackSpace
    act "held x" held x
    key --delay 5 --repeat 30 BackSpace
    # Left goes the other way in right-to-left text: the tabs to delete are put at the start.
    key ctrl+Home
    # Keys 5 ms apart come in faster than each is handled, and are taken in together: measured as
    # an action of their own, so that the held Delete after them is measured from when they are done.
    act "30 Tabs 5 ms apart (at the start)" key --delay 5 --repeat 30 Tab
    key ctrl+Home
    act "held Delete (at the start)" held Delete
    act "Enter in the middle" key Return
    act "undo the Enter" key ctrl+z
    act "sidebar search" sidebar_search
    act "clear search" clear_search
    act "compare" compare_notes
    act "compare: scroll" wheel_down
    act "compare: unified" unified
    act "compare: scroll unified" wheel_down
    act "compare: close" back_to_note
    act "rename title" rename_title Z
    act "rename back" rename_back
    act "preview on" key ctrl+shift+p
    act "preview: scroll" wheel_down
    act "preview: page down x3" key --delay 100 Next Next Next
    act "preview off" key ctrl+shift+p
    act save key ctrl+s
    quit_app_timed
    if cmp -s "$originals/$note" "$folder/$note"; then last=ok; else last="DIFFERS ($(stat -c %s "$folder/$note" 2>/dev/null) bytes, expected $(stat -c %s "$originals/$note"))"; cp "$folder/$note" "${SWEEP_KEEP:-$work}/differs-extra-$mode-$note" 2>/dev/null; fi
    printf '%s\t%s\tbytes after the extra actions: %s\n' "$note" "$mode" "$last"
}

# The editor's width changed, as a user changes it: nothing is edited.
width_steps() { local w; for w in "$@"; do xdotool windowsize "$window" "$w" "$HEIGHT"; sleep 0.03; done; }
width_run() {
    start_session standard
    middle_click
    sleep 0.5
    act "resize larger" resize_window $((WIDTH + 260)) $((HEIGHT + 140))
    act "resize back" resize_window "$WIDTH" "$HEIGHT"
    act "maximised" resize_window 1280 800
    act "restored" resize_window "$WIDTH" "$HEIGHT"
    act "narrower x10 (30 ms apart)" width_steps $(seq $((WIDTH - 20)) -20 $((WIDTH - 200)))
    act "wider x10 (30 ms apart)" width_steps $(seq $((WIDTH - 180)) 20 "$WIDTH")
    act "zoom in" key ctrl+plus
    act "zoom out" key ctrl+minus
    if [[ ${SWEEP_WIDTH_WRAP:-} == 1 ]]; then
        open_editor_settings
        act "wrap toggled" toggle_wrap
        act "wrap toggled back" toggle_wrap
        key Escape
    fi
    quit_app_timed
}

# The preview alone, over the note and a copy of it: nothing is edited.
preview_run() {
    start_session extra
    middle_click
    sleep 0.5
    act "preview on" key ctrl+shift+p
    act "preview: zoom in" key ctrl+plus
    act "preview: zoom out" key ctrl+minus
    act "preview: resize larger" resize_window $((WIDTH + 260)) $((HEIGHT + 140))
    act "preview: resize back" resize_window "$WIDTH" "$HEIGHT"
    act "preview: next note" key ctrl+Down
    act "preview: back" key ctrl+Up
    act "preview off" key ctrl+shift+p
    act "preview on again" key ctrl+shift+p
    act "preview off again" key ctrl+shift+p
    quit_app_timed
}

printf 'load average at the start: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
printf 'note\twrap\taction\tlongest wait ms\tmain CPU in it ms\tmost main CPU in one wait ms\tmain CPU of action ms\n'
for note in "${notes_to_run[@]}"; do
    query=$(python3 -c '
import sys, collections
t = open(sys.argv[1], "rb").read().decode("utf-8", "replace")
c = collections.Counter(ch for ch in t if ch in "eaoin1")
print(c.most_common(1)[0][0] if c else "e")' "$originals/$note")
    word=$(python3 -c '
import re, sys
t = open(sys.argv[1], "rb").read().decode("utf-8", "replace")
m = re.compile(r"[^\W\d_]{4,}").search(t, len(t) // 2) or re.compile(r"[^\W\d_]{4,}").search(t)
print(m.group(0) if m else sys.argv[2])' "$originals/$note" "$query")
    for mode in "${modes[@]}"; do
        [[ -n ${SWEEP_WIDTH:-} ]] && width_run
        [[ ${SWEEP_WIDTH:-} == only ]] && continue
        [[ -n ${SWEEP_PREVIEW:-} ]] && preview_run
        [[ ${SWEEP_PREVIEW:-} == only ]] && continue
        [[ ${SWEEP_EXTRA:-} == only ]] || standard_run
        [[ -n ${SWEEP_EXTRA:-} ]] && extra_run
    done
done
