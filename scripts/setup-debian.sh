#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when they are missing; more
# package names may be given as arguments (scripts/build-windows.sh gives its own).
set -euo pipefail
# fonts-liberation: a sans as narrow as the one the window is laid out for, at its designed
# size; with a wider sans the window takes a smaller size of it. The window's caption test
# runs with the fonts of this machine, with DejaVu alone (fonts-dejavu-core) and with DejaVu
# and the URW fonts (fonts-urw-base35, Nimbus Sans).
# desktop-file-utils, appstream, man-db, dpkg-dev (dpkg-shlibdeps for the package's
# dependencies), file and bash-completion: scripts/check-install.sh. librsvg2-bin:
# packaging/icons/render.sh. openbox, xdotool and libx11-dev: the window placement test
# runs the window under a real window manager. zlib1g-dev: the gzip archives' inflate.
packages=(cmake g++ ninja-build pkg-config qt6-base-dev libgl-dev libgtest-dev libcli11-dev zlib1g-dev
          xvfb xauth clang libclang-rt-14-dev fonts-liberation fonts-dejavu-core fonts-urw-base35
          desktop-file-utils appstream man-db dpkg-dev file bash-completion librsvg2-bin
          openbox xdotool libx11-dev)
packages+=("$@")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  source "$(dirname "$0")/apt-common.sh"
  find_root "apt-get update" "apt-get install --no-install-recommends ${missing[*]}"
  echo "Installing: ${missing[*]}"
  "${as_root[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
