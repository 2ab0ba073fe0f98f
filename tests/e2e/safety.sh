#!/usr/bin/env bash
# The real application under its own X server, with another program changing a note at three
# moments (under unsaved edits, while the note is clean, and just before a keystroke): the other
# program's version is kept as "<title> (versione esterna)" whenever our save would write over
# it, and never when the note was clean. Notes in Windows-1252 and UTF-16 keep their encoding
# when edited. A note moved to the Trash lands in the freedesktop Trash of the data folder
# (which does not exist yet, as for a new user), never beside the working directory.
# Usage: safety.sh PATH_TO_QUILLORY
set -u

binary=${1:?usage: safety.sh PATH_TO_QUILLORY}
source "$(dirname "${BASH_SOURCE[0]}")/lib/session.bash"
e2e_require Xvfb xdotool
e2e_session
# Deliberately missing: a new user's data folder does not exist before the first Trash.
export XDG_DATA_HOME="$work/data/share"
mkdir -p "$work/cwd"
e2e_start_xvfb

# Starts the application on a notes folder of its own and puts the cursor at the end of the
# note on show.
start() {
    e2e_settings --notes "$1"
    # Started elsewhere than the notes: nothing may land in the working directory.
    pushd "$work/cwd" >/dev/null
    e2e_start_app
    popd >/dev/null
    e2e_wait_for_window
    sleep 0.5
    xdotool mousemove --sync $((X + WIDTH * 3 / 4)) $((Y + HEIGHT - 80)) click 1
    sleep 0.3
}
stop() {
    e2e_stop_app || fail "the application ended with status $? on SIGTERM"
}
# Waits until a file holds a text.
wait_for() {
    for _ in $(seq 40); do
        grep -q -- "$2" "$1" 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
}
copy_of() { echo "$1/Uno (versione esterna).md"; }

# 1. Under unsaved edits: the change lands between the keystrokes and the autosave.
notes="$work/dirty"; mkdir -p "$notes"; printf 'uno\n' > "$notes/Uno.md"
start "$notes"
xdotool type --delay 15 'nostro'
printf 'loro\n' >> "$notes/Uno.md"
wait_for "$notes/Uno.md" nostro || fail "dirty: our edits were not saved: $(cat "$notes/Uno.md")"
wait_for "$(copy_of "$notes")" loro || fail "dirty: the other program's version was not kept: $(ls "$notes")"
[[ "$(cat "$(copy_of "$notes")")" == $'uno\nloro' ]] || fail "dirty: the kept version differs: $(cat "$(copy_of "$notes")")"
grep -q loro "$notes/Uno.md" && fail "dirty: the other program's line appeared in our note"
# The alert waits for a pause of 1.2 s in the typing, counted from the last key: the save above
# may come as soon as 0.5 s after it.
eventually '[[ $(xdotool search --onlyvisible --pid "$app_pid" | wc -l) -ge 2 ]]' \
    || fail "dirty: no alert told of the kept version"
command -v import >/dev/null 2>&1 && import -display "$DISPLAY" -window root /tmp/quillory-safety-shot.png 2>/dev/null
stop

# 2. While clean: the refresh takes the other program's text; typing then copies nothing.
notes="$work/clean"; mkdir -p "$notes"; printf 'uno\n' > "$notes/Uno.md"
start "$notes"
printf 'loro\n' > "$notes/Uno.md.tmp" && mv "$notes/Uno.md.tmp" "$notes/Uno.md"
sleep 2
xdotool type --delay 15 'nostro'
wait_for "$notes/Uno.md" nostro || fail "clean: our edits were not saved: $(cat "$notes/Uno.md")"
grep -q loro "$notes/Uno.md" || fail "clean: the other program's text was not taken up: $(cat "$notes/Uno.md")"
sleep 0.5
[[ -e "$(copy_of "$notes")" ]] && fail "clean: a copy was made although nothing would have been lost"
stop

# 3. 0.1 s before a keystroke: the refresh (0.25 s after the change) has normally not run yet
# when the note becomes dirty, so the other version is kept as a copy. Should a slow machine
# run the refresh first, the note takes the other text instead; either way nothing is lost.
notes="$work/keystroke"; mkdir -p "$notes"; printf 'uno\n' > "$notes/Uno.md"
start "$notes"
printf 'loro\n' > "$notes/Uno.md.tmp" && mv "$notes/Uno.md.tmp" "$notes/Uno.md"
sleep 0.1
xdotool type --delay 15 'nostro'
wait_for "$notes/Uno.md" nostro || fail "keystroke: our edits were not saved: $(cat "$notes/Uno.md")"
sleep 0.5
if ! grep -q loro "$notes/Uno.md"; then
    [[ "$(cat "$(copy_of "$notes")" 2>/dev/null)" == loro ]] \
        || fail "keystroke: the other program's version was lost: $(ls "$notes")"
fi
stop

# 4. Encodings: a Windows-1252 note stays Windows-1252, a UTF-16 note stays UTF-16.
notes="$work/cp1252"; mkdir -p "$notes"; printf 'Perch\xe9 no\r\n' > "$notes/Vecchia.txt"
start "$notes"
xdotool type --delay 15 'si'
wait_for "$notes/Vecchia.txt" 'si' || fail "cp1252: the edit was not saved"
stop
[[ "$(od -An -tx1 "$notes/Vecchia.txt" | tr -d ' \n')" == "5065726368e9206e6f0d0a7369" ]] \
    || fail "cp1252: the note was re-encoded: $(od -An -tx1 "$notes/Vecchia.txt")"
notes="$work/utf16"; mkdir -p "$notes"; printf '\xff\xfeo\x00k\x00' > "$notes/Sedici.txt"
start "$notes"
xdotool type --delay 15 '!'
sleep 1.5
stop
[[ "$(od -An -tx1 "$notes/Sedici.txt" | tr -d ' \n')" == "fffe6f006b002100" ]] \
    || fail "utf16: the note was re-encoded: $(od -An -tx1 "$notes/Sedici.txt")"

# 5. The Trash: the freedesktop Trash of a data folder that did not exist yet.
notes="$work/trash"; mkdir -p "$notes"; printf 'da buttare\n' > "$notes/Vecchia.md"
start "$notes"
xdotool key --clearmodifiers ctrl+shift+BackSpace
sleep 0.5
xdotool key --clearmodifiers Return
for _ in $(seq 30); do
    [[ -e "$notes/Vecchia.md" ]] || break
    sleep 0.1
done
[[ -e "$notes/Vecchia.md" ]] && fail "trash: the note was not moved to the Trash"
[[ "$(cat "$XDG_DATA_HOME/Trash/files/Vecchia.md" 2>/dev/null)" == "da buttare" ]] \
    || fail "trash: the note is not in $XDG_DATA_HOME/Trash/files: $(find "$work" -name 'Vecchia*')"
grep -q "^Path=$notes/Vecchia.md$" "$XDG_DATA_HOME/Trash/info/Vecchia.md.trashinfo" \
    || fail "trash: no trashinfo naming the note"
[[ -z "$(ls -A "$work/cwd")" ]] || fail "trash: something appeared in the working directory: $(ls -A "$work/cwd")"
stop
echo "PASS"
