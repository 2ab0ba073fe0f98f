#!/usr/bin/env bash
# Installs what is missing, builds Quillory and starts it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QUILLORY_BUILD_DIR:-$root/build}"
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh" -DQUILLORY_BUILD_TESTS=OFF -DQUILLORY_BUILD_APP=ON
exec "$build/App/quillory" "$@"
