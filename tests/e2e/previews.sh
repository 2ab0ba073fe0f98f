#!/usr/bin/env bash
# Opens a Markdown note in the real application under its own X server, shows its formatted
# preview with the preview key (Ctrl+Shift+P), checks that the window now looks different from
# the editor, goes back to the editor with the same key and types into the note.
# Usage: previews.sh PATH_TO_QUILLORY
set -u

binary=${1:?usage: previews.sh PATH_TO_QUILLORY}
for tool in Xvfb xdotool import convert; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIP: $tool is not installed"
        exit 0
    fi
done

fail() {
    echo "FAIL: $*"
    if [[ -f "$work/quillory.log" ]]; then
        echo "--- application output ---"
        cat "$work/quillory.log"
    fi
    exit 1
}

work=$(mktemp -d)
xvfb_pid=
app_pid=
cleanup() {
    [[ -n "$app_pid" ]] && kill -KILL "$app_pid" 2>/dev/null
    [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

export HOME="$work/home"
export XDG_CONFIG_HOME="$work/config"
export XDG_DATA_HOME="$work/data"
export XDG_RUNTIME_DIR="$work/runtime"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus"
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
notes="$work/notes"
mkdir -p "$HOME" "$XDG_CONFIG_HOME/Quillory" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR" "$notes"
chmod 700 "$XDG_RUNTIME_DIR"
cat > "$notes/Ricette.md" <<'NOTE'
# Ricette

Una **torta** di *mele* con `farina` e [un link](https://example.com).

1. Scaldare il forno
2. Mescolare

| Ingrediente | Grammi |
|:--|--:|
| farina | 200 |
NOTE
original=$(cat "$notes/Ricette.md")
printf '[General]\nnotesDirectory=%s\n' "$notes" > "$XDG_CONFIG_HOME/Quillory/Quillory.ini"

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
    [[ -s "$work/display" ]] && break
    sleep 0.1
done
[[ -s "$work/display" ]] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(head -n1 "$work/display")"

"$binary" >"$work/quillory.log" 2>&1 &
app_pid=$!
window=
for _ in $(seq 150); do
    window=$(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | head -n1)
    [[ -n "$window" ]] && break
    sleep 0.1
done
[[ -n "$window" ]] || fail "the main window did not appear"
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
sleep 1

# The pixels of the window, without the text caret, which blinks.
shot() {
    import -display "$DISPLAY" -window "$window" "$work/$1.png" || fail "screenshot $1 failed"
    convert "$work/$1.png" -fill white -draw 'rectangle 0,0 0,0' rgba:- | md5sum | cut -d' ' -f1
}
distance() {
    compare -metric AE "$work/$1.png" "$work/$2.png" null: 2>&1 | cut -d' ' -f1
}

editor=$(shot editor)
xdotool key --window "$window" ctrl+shift+p
sleep 1
preview=$(shot preview)
[[ "$editor" != "$preview" ]] || fail "the preview looks like the editor"
# Far more than a caret's worth of pixels changed.
changed=$(distance editor preview)
[[ "${changed%.*}" -gt 2000 ]] || fail "only $changed pixels changed with the preview"
[[ "$(cat "$notes/Ricette.md")" == "$original" ]] || fail "showing the preview changed the note"

xdotool key --window "$window" ctrl+shift+p
sleep 1
shot back >/dev/null
back=$(distance editor back)
[[ "${back%.*}" -lt "${changed%.*}" ]] || fail "the editor did not come back ($back pixels differ)"
# The editor has the focus again: typing reaches the note.
xdotool key --window "$window" ctrl+End
xdotool type --delay 15 'dopo anteprima'
for _ in $(seq 30); do
    grep -q 'dopo anteprima' "$notes/Ricette.md" && break
    sleep 0.1
done
grep -q 'dopo anteprima' "$notes/Ricette.md" || fail "typing after the preview did not reach the note"
echo "PASS"
