#!/usr/bin/env bash
# varn-logsearch -z on the generated set gzip-compressed (gzip -6, one archive a file) against
# `zcat FILES | grep -F -c NAME` on the same archives, and the search of the uncompressed
# files beside them. The three run one after the other in each of ROUNDS rounds (hyperfine,
# one run each), so that a machine shared with other work slows them alike; the medians and
# the median of the rounds' ratios are given, then the peak memory of -z.
#
#   bash bench/archives.sh [VARN_LOGSEARCH] [SIZE_BYTES] [FILES] [ROUNDS] [DIR] [--boost]
#
# Defaults: build/cli/varn-logsearch, 1 GiB in 8 files, 5 rounds, a temporary DIR. A DIR that
# holds plain/ (with names.txt) and z/ from an earlier run is reused. --boost runs it in a
# session of its own with the highest autogroup priority (root only; see bench/boost.sh). Needs
# build/bench/varn-loggen, hyperfine, jq and /usr/bin/time.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
. "$repo/bench/boost.sh"
boost_from_args "$0" "$@"
set -- "${BOOST_REST[@]}"
exe=${1:-build/cli/varn-logsearch}
size=${2:-1073741824}
files=${3:-8}
rounds=${4:-5}
dir=${5:-}
if [ -z "$dir" ]; then
  dir=$(mktemp -d)
  trap 'rm -rf "$dir"' EXIT
fi
if [ ! -f "$dir/plain/names.txt" ]; then
  build/bench/varn-loggen --seed 7 --size "$size" --files "$files" --out "$dir/plain" >/dev/null
  rm -rf "$dir/z"
fi
if [ ! -d "$dir/z" ]; then
  mkdir "$dir/z"
  for f in "$dir"/plain/*.log; do nice gzip -6 -c "$f" >"$dir/z/${f##*/}.gz"; done
fi
name=$(awk '$1 == "heavy" {print $3}' "$dir/plain/names.txt")
results=$(mktemp -d)
for r in $(seq "$rounds"); do
  hyperfine --runs 1 --style none --export-json "$results/$r.json" \
    -n zcat "zcat '$dir'/z/*.gz | grep -F -c '$name'" \
    -n z "'$exe' -z --nick '$name' '$dir/z'" \
    -n plain "'$exe' --nick '$name' '$dir/plain'" >/dev/null
done
median() { sort -g | awk '{ v[NR] = $1 } END { printf "%.3f", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
times() { jq -r --arg n "$1" '.results[] | select(.command == $n) | .mean' "$results"/*.json; }
ratios=$(for j in "$results"/*.json; do
  jq -r '(.results[] | select(.command == "z") | .mean) / (.results[] | select(.command == "zcat") | .mean) * 100 | round / 100' "$j"
done)
peak=$( { /usr/bin/time -f '%M' "$exe" -z --nick "$name" "$dir/z" >/dev/null; } 2>&1 | tail -1)
echo "$(du -b "$dir/plain/" | cut -f1) bytes in $files files, $(du -b "$dir/z" | cut -f1) gzipped; $rounds rounds"
echo "zcat | grep -F -c:        median $(times zcat | median) s"
echo "varn-logsearch -z:        median $(times z | median) s (median ratio $(echo "$ratios" | median)x zcat | grep; rounds $(echo "$ratios" | paste -sd/))"
echo "varn-logsearch (plain):   median $(times plain | median) s"
echo "varn-logsearch -z peak memory: $peak KB"
rm -rf "$results"
