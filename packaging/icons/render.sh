#!/usr/bin/env bash
# Renders the icon theme's PNG sizes from the SVG beside this script (needs rsvg-convert,
# Debian package librsvg2-bin). Run it after changing the SVG and commit the PNGs.
set -euo pipefail
cd "$(dirname "$0")"
svg=io.github.varnworker.VarnWorker.svg
for size in 16 22 24 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" "$svg" -o "${size}.png"
done
