#!/usr/bin/env bash
# Installs what is missing, builds both programs (the VarnWorker window and varn-logsearch)
# and starts the window; arguments go to it.
# Without a display (no X11 or Wayland) the window runs on a virtual X server instead.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-debian.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$(nproc)" --target VarnWorker varn-logsearch
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "run.sh: no display (DISPLAY and WAYLAND_DISPLAY are empty); starting VarnWorker under xvfb-run" >&2
  exec xvfb-run -a build/app/VarnWorker "$@"
fi
exec build/app/VarnWorker "$@"
