#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the release build's tests,
# the same tests built with AddressSanitizer and UndefinedBehaviorSanitizer, then (when clang
# is there) each fuzz target for a short, bounded time on a copy of its seeds.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-debian.sh
jobs=$(nproc)
fuzz_seconds=${VARN_FUZZ_SECONDS:-30}
export QT_QPA_PLATFORM=offscreen
# ccache, when the machine has it, shares compiled objects between clones and runs (the
# Windows build uses it too): paths are taken relative to the clone.
launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi

echo "== Release build and tests"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}"
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== Install layout, its validators and the Debian package"
bash scripts/check-install.sh build

echo "== Windows: cross build, tests and varn-logsearch.exe under wine, the zip"
bash scripts/build-windows.sh

echo "== The tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARN_SANITIZE=ON "${launcher[@]}"
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 600

if ! command -v clang++ >/dev/null; then
  echo "== Fuzz targets skipped: no clang++"
  exit 0
fi
echo "== Fuzz targets, ${fuzz_seconds} s each"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
  -DVARN_FUZZ=ON -DVARN_SANITIZE=ON -DVARN_BUILD_TESTS=OFF
cmake --build build-fuzz -j "$jobs" --target fuzz_targets
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for target in build-fuzz/fuzz/fuzz_*; do
  [[ -f $target && -x $target ]] || continue
  name=$(basename "$target")
  mkdir -p "$work/$name/corpus" "$work/$name/crash"
  cp fuzz/seeds/"${name#fuzz_}"/* "$work/$name/corpus/"
  if ! "$target" -max_total_time="$fuzz_seconds" -timeout=25 -print_final_stats=1 \
      -artifact_prefix="$work/$name/crash/" "$work/$name/corpus" > "$work/$name/log" 2>&1; then
    tail -n 60 "$work/$name/log"
    for input in "$work/$name"/crash/*; do
      [[ -f $input ]] && cp "$input" . && echo "$name failed on the input saved as ./$(basename "$input")"
    done
    exit 1
  fi
  echo "$name: $(grep -h 'stat::number_of_executed_units' "$work/$name/log" | awk '{print $2}') runs, no failure"
done
