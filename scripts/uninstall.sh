#!/usr/bin/env bash
# Removes what scripts/run-app.sh (cmake --install) put under ~/.local, or under the prefix
# given: the program, its menu entry, its icons and its metadata. The notes and the settings
# (~/.config/Quillory) stay where they are.
#   bash scripts/uninstall.sh [PREFIX]
set -euo pipefail
prefix="${1:-${QUILLORY_PREFIX:-$HOME/.local}}"
id=org.quillory.Quillory

files=(
    "$prefix/bin/quillory"
    "$prefix/share/applications/$id.desktop"
    "$prefix/share/metainfo/$id.metainfo.xml"
)
for icon in "$prefix"/share/icons/hicolor/*/apps/"$id".{png,svg}; do
    [[ -e "$icon" ]] && files+=("$icon")
done
removed=0
for file in "${files[@]}"; do
    if [[ -e "$file" || -L "$file" ]]; then
        rm -f -- "$file"
        echo "Removed $file"
        removed=$((removed + 1))
    fi
done
[[ $removed -gt 0 ]] || echo "Quillory is not installed under $prefix."
echo "Your notes and settings (~/.config/Quillory) are left as they are."
if pgrep -u "$(id -u)" -x quillory >/dev/null 2>&1; then
    echo "Quillory is still running: end it with «Esci da Quillory» (Ctrl+Q)."
fi
