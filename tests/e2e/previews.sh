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

shot() {
    import -display "$DISPLAY" -window "$window" "$work/$1.png" || fail "screenshot $1 failed"
}
distance() {
    compare -metric AE "$work/$1.png" "$work/$2.png" null: 2>&1 | cut -d' ' -f1
}

# The editor as shown once the note is painted: its name in the title, and two shots in a row
# that differ by no more than a caret's worth of pixels.
eventually '[[ "$(xdotool getwindowname "$window")" == Ricette* ]]' || fail "the note was not shown"
shot editor
e2e_shot_until settled '(( $(distance editor settled | cut -d. -f1) < 200 )) || { cp "$work/settled.png" "$work/editor.png"; false; }' \
    || fail "the editor did not settle"
xdotool key --window "$window" ctrl+shift+p
# Far more than a caret's worth of pixels changed.
e2e_shot_until preview 'changed=$(distance editor preview); (( ${changed%.*} > 2000 ))' \
    || fail "only $changed pixels changed with the preview"
[[ "$(cat "$notes/Ricette.md")" == "$original" ]] || fail "showing the preview changed the note"

xdotool key --window "$window" ctrl+shift+p
e2e_shot_until back 'back=$(distance editor back); (( ${back%.*} < ${changed%.*} ))' \
    || fail "the editor did not come back ($back pixels differ)"
# The editor has the focus again: typing reaches the note.
xdotool key --window "$window" ctrl+End
xdotool type --delay 15 'dopo anteprima'
eventually grep -q 'dopo anteprima' "$notes/Ricette.md" || fail "typing after the preview did not reach the note"
echo "PASS"
