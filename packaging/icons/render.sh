#!/usr/bin/env bash
# Renders the icon theme's PNG sizes from the SVG beside this script (needs rsvg-convert,
# Debian package librsvg2-bin) and packs them into VarnWorker.ico, the Windows program's
# icon (needs icotool, Debian package icoutils; 128 and 256 stay PNG inside, as Windows
# reads them). Run it after changing the SVG and commit the PNGs and the .ico.
set -euo pipefail
cd "$(dirname "$0")"
svg=io.github.varnworker.VarnWorker.svg
for size in 16 22 24 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" "$svg" -o "${size}.png"
done
icotool -c -o VarnWorker.ico 16.png 24.png 32.png 48.png 64.png --raw=128.png --raw=256.png
