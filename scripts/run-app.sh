#!/usr/bin/env bash
# Installs what building and running need, builds Quillory, installs it for this user (the
# program in ~/.local/bin, its menu entry, icon and metadata under ~/.local/share) and starts
# it. Arguments are passed on to the program. QUILLORY_PREFIX installs elsewhere.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QUILLORY_BUILD_DIR:-$root/build}"
prefix="${QUILLORY_PREFIX:-$HOME/.local}"
bash "$root/scripts/install-deps.sh" app
bash "$root/scripts/build.sh" -DQUILLORY_BUILD_TESTS=OFF -DQUILLORY_BUILD_APP=ON
cmake --install "$build" --prefix "$prefix" >/dev/null
echo "Quillory is installed as $prefix/bin/quillory and in the desktop's applications menu."
echo "To remove it: bash scripts/uninstall.sh"
exec "$prefix/bin/quillory" "$@"
