#!/usr/bin/env bash
# The duplicates search beside the typical nickname search on the ~1 GiB of generated logs of
# bench/wine.sh (bench/run.sh's typical shape: 8 files, nearly every line an item id of its
# own), with the default memory budget and a small one: times, peak memory, items found. Not
# part of the test run. See bench/README.md.
#
#   bash bench/duplicates.sh [DIR] [--boost]     (DIR: where the logs are; default /tmp/varn-bench)
#
# Needs the Linux build (build/, with build/bench/varn-dupestats), hyperfine, jq and /usr/bin/time.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
. "$repo/bench/boost.sh"
boost_from_args "$0" "$@"
dir=${BOOST_REST[0]:-/tmp/varn-bench}

search=$repo/build/cli/varn-logsearch
logs=$dir/logs
[ -f "$logs/names.txt" ] ||
  "$repo/build/bench/varn-loggen" --seed 1 --size $((1 << 30)) --files 8 --out "$logs"
typical=$(awk '$1 == "typical" {print $3}' "$logs/names.txt")

echo "$(nproc) cores; commit $(git -C "$repo" rev-parse --short HEAD), $(date -u '+%H:%M UTC'), load $(cut -d ' ' -f 1-3 /proc/loadavg)"
cat "$logs"/*cached*.log > /dev/null  # warm in the page cache, as the other figures are
json=$(mktemp)
trap 'rm -f "$json"' EXIT
hyperfine --style basic --warmup 1 --runs 3 --export-json "$json" -i \
  -n typical "$search $logs --nick=$typical" \
  -n duplicates "$search $logs --duplicates" \
  -n duplicates-64M "$search $logs --duplicates --memory-budget 64M" > /dev/null
median() { jq -r --arg n "$1" '.results[] | select(.command == $n) | .median' "$json"; }
t=$(median typical)
for n in duplicates duplicates-64M; do
  awk -v n="$n" -v a="$(median "$n")" -v b="$t" 'BEGIN { printf "%s: %.3f s, %.2f x the typical search (%.3f s)\n", n, a, a / b, b }'
done
peak() { /usr/bin/time -f %M "$@" 2>&1 > /dev/null | tail -n 1; }
echo "peak memory, MiB: typical $(($(peak "$search" "$logs" --nick="$typical") / 1024)), --duplicates $(($(peak "$search" "$logs" --duplicates) / 1024)), with 64M $(($(peak "$search" "$logs" --duplicates --memory-budget 64M) / 1024))"
for mib in 256 64; do "$repo/build/bench/varn-dupestats" "$logs" "$mib"; done
echo "items with a conflict: $("$search" "$logs" --duplicates --format tsv | awk -F '\t' 'NR > 1 && $14 != ""' | wc -l)"
