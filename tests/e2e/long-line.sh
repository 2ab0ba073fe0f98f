#!/usr/bin/env bash
# A note of one long line (4 MB of minified JSON) shown at start in the real application: quitting
# while it arrives is answered at once, and keys typed into it right after the window appears
# reach its file within two seconds, the rest of the file byte for byte as it was, and the line
# selected and copied reaches another program as it was when copied. Then one of
# 32 MiB, the largest the program reads, shown at start: the window answers keys within a second
# while it arrives and while it is shown, an edit undone is saved as the very bytes it had, and
# keys typed during a save, right before SIGTERM, are saved before it ends.
# Usage: long-line.sh PATH_TO_QUILLORY
set -u

binary=${1:?usage: long-line.sh PATH_TO_QUILLORY}
source "$(dirname "${BASH_SOURCE[0]}")/lib/session.bash"
e2e_require Xvfb xdotool xclip
e2e_session
printf 'Una nota breve.\n' > "$notes/Piccola.txt"
touch -d '2 days ago' "$notes/Piccola.txt"
# The newest note, so the one shown at start: 4 MB on one line, no line end at all.
awk 'BEGIN { printf "["; for (i = 0; i < 86000; i++) printf "%s{\"id\":%d,\"nome\":\"voce %d\",\"attiva\":true}", (i ? "," : ""), i, i; printf "]" }' \
    > "$notes/Dati.json"
cp "$notes/Dati.json" "$work/original.json"
e2e_settings
e2e_start_xvfb

# Polls a condition for up to $1 seconds.
within() {
    local tenths=$(($1 * 10)) _
    shift
    for _ in $(seq "$tenths"); do
        eval "$1" && return 0
        sleep 0.1
    done
    return 1
}

# SIGTERM as soon as the window is there, while the long line is still going in.
e2e_start_app
e2e_wait_for_window
kill -TERM "$app_pid"
within 1 '! alive "$app_pid"' || fail "SIGTERM during the start was not answered within 1 s"
wait "$app_pid" 2>/dev/null
app_pid=
cmp -s "$notes/Dati.json" "$work/original.json" || fail "quitting changed the note"

e2e_start_app
e2e_wait_for_window
on_fail() { tail -c 300 "$work/quillory.log"; }
eventually '[[ "$(xdotool getwindowname "$window")" == Dati* ]]' || fail "the long note was not shown at start"
# At once: into the editor, at the start of the line.
xdotool key --clearmodifiers ctrl+Home
xdotool type --delay 5 'ciao'
within 2 'grep -q "^ciao\[" "$notes/Dati.json"' || fail "the keys typed did not reach the file within 2 s"
[[ "$(tail -c +5 "$notes/Dati.json" | cmp - "$work/original.json" && echo same)" == same ]] \
    || fail "the rest of the file is not byte for byte what it was"
# The whole line selected and copied: the primary selection and the clipboard give another
# program the line as it was, whatever is typed after the copy.
cp "$notes/Dati.json" "$work/copied.json"
holds() { xclip -o -selection "$1" 2>/dev/null | cmp -s - "$work/copied.json"; }
xdotool key --clearmodifiers ctrl+a
within 5 'holds primary' || fail "the primary selection does not hold the line selected"
xdotool key --clearmodifiers ctrl+c ctrl+End
xdotool type --delay 5 'Z'
within 2 '[[ "$(tail -c 1 "$notes/Dati.json")" == Z ]]' || fail "the key typed after the copy did not reach the file"
holds clipboard || fail "the clipboard does not hold the line as it was copied"

e2e_stop_app || fail "the application did not end cleanly"

# 33,554,432 bytes on one line, the newest note.
{ printf '['; yes '{"id":7,"nome":"voce","attiva":true},' | tr -d '\n' | head -c 33554428; printf '{}]'; } \
    > "$notes/Enorme.json"
cp "$notes/Enorme.json" "$work/enorme.json"
title_is() { [[ "$(xdotool getwindowname "$window")" == $1* ]]; }
# Saving 32 MiB takes a moment on a loaded machine.
patiently() {
    local _
    for _ in $(seq 10); do
        eventually "$@" && return 0
    done
    return 1
}
e2e_start_app
e2e_wait_for_window
eventually title_is Enorme || fail "the 32 MiB note was not shown at start"
# Another note and back, at once: each answered within a second.
xdotool key --clearmodifiers ctrl+2
within 1 '! title_is Enorme' || fail "the window did not answer a key within 1 s at start"
xdotool key --clearmodifiers ctrl+1
within 1 'title_is Enorme' || fail "the window did not answer a key within 1 s while the long note arrived"
xdotool key --clearmodifiers ctrl+Home
xdotool type --delay 5 'x'
patiently '[[ "$(head -c 2 "$notes/Enorme.json")" == "x[" ]]' || fail "the key typed into the 32 MiB note was not saved"
xdotool key --clearmodifiers ctrl+2
within 1 '! title_is Enorme' || fail "the window did not answer a key within 1 s while the long note was shown"
xdotool key --clearmodifiers ctrl+1
within 1 'title_is Enorme' || fail "the long note was not shown again within 1 s"
# Into the text again (the shortcuts may leave the focus in the list), and the edit undone.
xdotool mousemove $((X + 276)) $((Y + 82)) sleep 0.1 click 1
xdotool key --clearmodifiers ctrl+z
patiently cmp -s "$notes/Enorme.json" "$work/enorme.json" || fail "the edit undone was not saved as the bytes the file had"
# Words at both ends of the line; half a second later their save starts, and a key typed while it
# writes is followed at once by SIGTERM: every key typed before the signal is on disk after it.
xdotool key --clearmodifiers ctrl+Home
xdotool type --delay 5 'INIZIO'
xdotool key --clearmodifiers ctrl+End
xdotool type --delay 5 'FINE'
sleep 0.7
xdotool key --clearmodifiers ctrl+Home
xdotool type --delay 5 'H'
e2e_stop_app || fail "the application did not end with the 32 MiB note"
{ printf 'HINIZIO'; cat "$work/enorme.json"; printf 'FINE'; } > "$work/typed.json"
cmp -s "$notes/Enorme.json" "$work/typed.json" \
    || fail "the keys typed before SIGTERM are not all on disk: $(head -c 12 "$notes/Enorme.json") … $(tail -c 8 "$notes/Enorme.json")"
echo "PASS"
