#!/usr/bin/env bash
# Installs the Debian packages Quillory needs that are missing.
#   bash scripts/install-deps.sh app   # building and running the application only
#   bash scripts/install-deps.sh       # everything: also the tests, benchmarks and fuzz targets
set -euo pipefail

# Building and running.
app_packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-translations-l10n qt6-qpa-plugins libgl-dev
    libicu-dev libxcb1-dev libxcb-keysyms1-dev
    libglib2.0-dev
    adwaita-icon-theme libqt6svg6
)
# Tests (unit, widget, end-to-end, install), benchmarks and fuzz targets.
development_packages=(
    clang
    libgtest-dev googletest libbenchmark-dev
    tzdata locales fonts-dejavu-core
    xvfb xauth xdotool x11-utils imagemagick xclip
    desktop-file-utils appstream
    icewm
)

case "${1:-all}" in
    app) packages=("${app_packages[@]}") ;;
    all) packages=("${app_packages[@]}" "${development_packages[@]}") ;;
    *) echo "usage: install-deps.sh [app|all]" >&2; exit 2 ;;
esac

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
