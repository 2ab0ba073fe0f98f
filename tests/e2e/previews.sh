#!/usr/bin/env bash
# Opens a Markdown note in the real application under its own X server, shows its formatted
# preview with the preview key (Ctrl+Shift+P), checks that the window now looks different from
# the editor, goes back to the editor with the same key and types into the note.
# Usage: previews.sh PATH_TO_QUILLORY
set -u

binary=${1:?usage: previews.sh PATH_TO_QUILLORY}
source "$(dirname "${BASH_SOURCE[0]}")/lib/session.bash"
e2e_require Xvfb xdotool import convert
e2e_session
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
e2e_settings
e2e_start_xvfb

e2e_start_app
e2e_wait_for_window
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
eventually grep -q 'dopo anteprima' "$notes/Ricette.md" || fail "typing after the preview did not reach the note"
echo "PASS"
