#!/usr/bin/env bash
# Renders the desktop icons from resources/icons/quillmar.svg with
# rsvg-convert (librsvg2-bin) at the sizes desktops look for. The PNGs are
# kept in git, so a build needs no SVG renderer; run this after changing
# the SVG.
set -euo pipefail
cd "$(dirname "$0")/.."
icons=resources/icons
for size in 16 24 32 48 64 128 256; do
    rsvg-convert --width "$size" --height "$size" --format png \
        --output "$icons/quillmar-$size.png" "$icons/quillmar.svg"
done
