#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test (unit, model, widget and
# end-to-end) with ctest.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QUILLORY_BUILD_DIR:-$root/build}"
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh" -DQUILLORY_BUILD_TESTS=ON -DQUILLORY_BUILD_APP=ON
cd "$build"
ctest --output-on-failure --parallel "$(nproc)"
