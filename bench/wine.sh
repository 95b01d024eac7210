#!/usr/bin/env bash
# varn-logsearch.exe under wine beside the Linux build, on the same ~1 GiB of generated logs as
# bench/run.sh (files warm in the page cache). Not part of the test run. See bench/README.md.
#
#   bash bench/wine.sh [--dir DIR] [--runs N] [--boost]
#
# Needs the Linux build (build/) and the Windows one (bash scripts/build-windows.sh), hyperfine
# and jq. --boost: a session of its own with autogroup nice -20 (root only), as in run.sh.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
dir=/tmp/varn-bench
runs=10
boost=0
boosted=0
args=("$@")
while [ $# -gt 0 ]; do
  case $1 in
    --dir) dir=$2; shift ;;
    --runs) runs=$2; shift ;;
    --boost) boost=1 ;;
    --boosted) boosted=1 ;;
    *) echo "usage: bash bench/wine.sh [--dir DIR] [--runs N] [--boost]" >&2; exit 2 ;;
  esac
  shift
done
. "$repo/bench/boost.sh"
boost_if_asked "$boost" "$boosted" "$0" "${args[@]}"

linux=$repo/build/cli/varn-logsearch
exe=$repo/build-windows/cli/varn-logsearch.exe
export WINEPREFIX=$repo/build-windows/_deps/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine=/usr/lib/wine/wine64
command -v wine64 >/dev/null && wine=wine64
logs=$dir/logs
if [ ! -f "$logs/names.txt" ]; then
  cmake --build "$repo/build" --target varn-loggen >/dev/null
  "$repo/build/bench/varn-loggen" --seed 1 --size $((1 << 30)) --files 8 --out "$logs"
fi
typical=$(awk '$1 == "typical" {print $3}' "$logs/names.txt")
heavy=$(awk '$1 == "heavy" {print $3}' "$logs/names.txt")
out=$dir/wine
mkdir -p "$out"
cat "$logs"/*.log >/dev/null
"$wine" "$exe" --version >/dev/null  # wineserver up, in this session

hyperfine --warmup 1 --runs "$runs" --export-json "$out/times.json" \
  -n "linux typical" "$linux $logs --nick $typical > $out/linux-typical.out" \
  -n "wine typical" "$wine $exe $logs --nick $typical > $out/wine-typical.out" \
  -n "linux heavy" "$linux $logs --nick $heavy > $out/linux-heavy.out" \
  -n "wine heavy" "$wine $exe $logs --nick $heavy > $out/wine-heavy.out" \
  -n "wine start" "$wine $exe --version > /dev/null" >/dev/null
for kind in typical heavy; do
  cmp -s "$out/linux-$kind.out" "$out/wine-$kind.out" || { echo "the $kind outputs differ"; exit 1; }
done
echo "command         median  min     max     user    system   (seconds)"
jq -r '.results[] | [.command, .median, .min, .max, .user, .system] |
       "\(.[0] + (" " * (15 - (.[0] | length)))) \(.[1:] | map(. * 1000 | round / 1000 | tostring) | join("   "))"' \
  "$out/times.json"
