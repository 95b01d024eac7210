#!/usr/bin/env bash
# varn-logsearch -z on the generated set gzip-compressed (gzip -6, one archive a file) against
# `zcat FILES | grep -F -c NAME` on the same archives, and the search of the uncompressed
# files beside them; best of RUNS wall-clock times for each.
#
#   bash bench/archives.sh [VARN_LOGSEARCH] [SIZE_BYTES] [FILES] [RUNS]
#
# Defaults: build/cli/varn-logsearch, 1 GiB in 8 files, 3 runs. Needs build/bench/varn-loggen.
set -euo pipefail
exe=${1:-build/cli/varn-logsearch}
size=${2:-1073741824}
files=${3:-8}
runs=${4:-3}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
build/bench/varn-loggen --seed 7 --size "$size" --files "$files" --out "$dir/plain" >/dev/null
mkdir "$dir/z"
for f in "$dir"/plain/*.log; do gzip -6 -c "$f" >"$dir/z/${f##*/}.gz"; done
name=$(awk '$1 == "heavy" {print $3}' "$dir/plain/names.txt")
best() {  # command...: the best wall-clock seconds of $runs runs
  local b=
  for _ in $(seq "$runs"); do
    local s e
    s=$(date +%s.%N); "$@" >/dev/null; e=$(date +%s.%N)
    b=$(echo "$e - $s" | bc | awk -v b="$b" '{ print (b == "" || $1 < b) ? $1 : b }')
  done
  echo "$b"
}
zgrep_s=$(best sh -c "zcat '$dir'/z/*.gz | grep -F -c '$name'")
z_s=$(best "$exe" -z --nick "$name" "$dir/z")
plain_s=$(best "$exe" --nick "$name" "$dir/plain")
echo "$(du -b "$dir/plain" | cut -f1) bytes in $files files, $(du -b "$dir/z" | cut -f1) gzipped"
echo "zcat | grep -F -c:        $zgrep_s s"
echo "varn-logsearch -z:        $z_s s ($(echo "$z_s / $zgrep_s" | bc -l | cut -c1-4)x zcat | grep)"
echo "varn-logsearch (plain):   $plain_s s"
