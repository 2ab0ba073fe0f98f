#!/usr/bin/env bash
# Renders the application's icon, data/icons/hicolor/scalable/apps/*.svg, into the PNG sizes the
# icon theme and the window manager ask for. Run by hand after changing the drawing (needs
# rsvg-convert, Debian package librsvg2-bin); the PNGs are kept in the repository so that a
# build needs no SVG renderer.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
theme="$root/data/icons/hicolor"
for svg in "$theme"/scalable/apps/*.svg; do
    name=$(basename "$svg" .svg)
    for size in 16 22 24 32 48 64 128 256; do
        mkdir -p "$theme/${size}x${size}/apps"
        rsvg-convert --width "$size" --height "$size" "$svg" --output "$theme/${size}x${size}/apps/$name.png"
    done
done
