#!/usr/bin/env bash
# Peak memory of varn-logsearch on a log holding one huge line between normal ones.
# The reader keeps at most the longest line plus a few blocks, so the peak should stay near
# the line's size, not a multiple of it.
#
#   bash bench/long_line.sh [VARN_LOGSEARCH] [LINE_MIB]
#
# Defaults: build/cli/varn-logsearch, a line of 256 MiB. Needs /usr/bin/time (Debian: time).
set -euo pipefail
exe=${1:-build/cli/varn-logsearch}
mib=${2:-256}
block_kib=1024  # the reader's block size

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
buy() { echo "11/01/2026 10:00:0$1,901,1,0,0,0,0,0,0,acc,10.0.0.1,0,0,0,0,0,0,0,0,80,1,0,Alice,,,,$1,0,0"; }
{
  buy 1
  buy 2
  # A buy line whose account column is the huge part: it is decoded and reported like any other.
  printf '11/01/2026 10:00:03,901,1,0,0,0,0,0,0,'
  head -c $((mib << 20)) /dev/zero | tr '\0' 'a'
  printf ',10.0.0.1,0,0,0,0,0,0,0,0,80,1,0,Alice,,,,3,0,0\n'
  buy 4
} > "$dir/x_cached.log"

out=$(mktemp) peak=$(mktemp)
status=0
/usr/bin/time -o "$peak" -f %M "$exe" --nick alice "$dir" > "$out" || status=$?
peak_kib=$(tail -n 1 "$peak")
reports=$(grep -c 'buy item' "$out" || true)
rm -f "$out" "$peak"
line_kib=$((mib << 10))
echo "line:     $line_kib KiB ($mib MiB)"
echo "peak RSS: $peak_kib KiB ($((peak_kib >> 10)) MiB), line + $(((peak_kib - line_kib) / block_kib)) blocks of $block_kib KiB"
echo "reports:  $reports of 4, exit status $status"
