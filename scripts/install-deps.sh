#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Quillory needs.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config clang
    qt6-base-dev qt6-base-dev-tools qt6-translations-l10n qt6-qpa-plugins libgl-dev
    libicu-dev libxcb1-dev libxcb-keysyms1-dev
    libglib2.0-dev
    libgtest-dev googletest libbenchmark-dev
    tzdata locales fonts-dejavu-core adwaita-icon-theme libqt6svg6
    xvfb xauth xdotool x11-utils imagemagick xclip
)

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
