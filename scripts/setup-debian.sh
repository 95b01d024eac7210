#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when they are missing.
set -euo pipefail
# fonts-liberation: a sans as narrow as the one the window is laid out for (DejaVu Sans
# alone cuts the check boxes' captions). openbox, xdotool and libx11-dev: the window
# placement test runs the window under a real window manager.
packages=(cmake g++ ninja-build pkg-config qt6-base-dev libgl-dev libgtest-dev libcli11-dev
          xvfb xauth clang libclang-rt-14-dev fonts-liberation openbox xdotool libx11-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""; [[ $(id -u) -ne 0 ]] && sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
