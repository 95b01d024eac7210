#!/usr/bin/env bash
# Peak memory of varn-logsearch on logs holding huge lines. The search holds at most one
# line longer than a block in memory at a time, so the peak should stay within 64 MiB of
# the longest line, whatever the sequence of lines: not a multiple of it.
#
#   bash bench/long_line.sh [VARN_LOGSEARCH] [CASE...]
#
# A case is COUNTxMIB: COUNT huge lines of MIB MiB in a row, between two normal lines.
# Defaults: build/cli/varn-logsearch; the cases 1x256 (one 256 MiB line), 3x128 (three
# 128 MiB lines in a row), 10x40 (ten 40 MiB lines) and 60x3 (sixty 3 MiB lines, just past
# what a chunk of ordinary lines holds). Needs /usr/bin/time (Debian: time).
#
# With STOPLATENCY=build/bench/varn-stoplatency in the environment, each case is also
# searched with a stop requested at 10 % to 90 % of its time, as when the window is closed:
# the lines after the table say how long each stop took to end the search.
set -euo pipefail
exe=${1:-build/cli/varn-logsearch}
shift || true
cases=("$@")
[ ${#cases[@]} -gt 0 ] || cases=(1x256 3x128 10x40 60x3)
limit_mib=64  # what the peak may exceed the longest line by

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
buy() { echo "11/01/2026 10:00:00,901,1,0,0,0,0,0,0,acc,10.0.0.1,0,0,0,0,0,0,0,0,80,1,0,Alice,,,,$1,0,0"; }
# A buy line whose account column is the huge part: it is decoded and reported like any other.
huge() {
  printf '11/01/2026 10:00:00,901,1,0,0,0,0,0,0,'
  head -c $(($2 << 20)) /dev/zero | tr '\0' 'a'
  printf ',10.0.0.1,0,0,0,0,0,0,0,0,80,1,0,Alice,,,,%s,0,0\n' "$1"
}

printf '%-7s %9s %10s %10s %9s %8s %s\n' case 'line MiB' 'peak MiB' 'over MiB' 'reports' 'seconds' verdict
for c in "${cases[@]}"; do
  count=${c%x*} mib=${c#*x}
  rm -f "$dir"/*.log
  {
    buy 0
    for ((i = 1; i <= count; i++)); do huge "$i" "$mib"; done
    buy 99
  } > "$dir/x_cached.log"
  out=$(mktemp) stats=$(mktemp)
  status=0
  /usr/bin/time -o "$stats" -f '%M %e' "$exe" --nick alice "$dir" > "$out" || status=$?
  read -r peak_kib seconds < <(tail -n 1 "$stats")
  reports=$(grep -c 'buy item' "$out" || true)
  rm -f "$out" "$stats"
  over_kib=$((peak_kib - (mib << 10)))
  verdict=ok
  [ "$status" -eq 0 ] && [ "$reports" -eq $((count + 2)) ] || verdict="WRONG RESULT (exit $status)"
  [ "$over_kib" -le $((limit_mib << 10)) ] || verdict="OVER by more than $limit_mib MiB"
  awk -v c="$c" -v mib="$mib" -v peak="$peak_kib" -v over="$over_kib" -v r="$reports" \
    -v n=$((count + 2)) -v s="$seconds" -v v="$verdict" \
    'BEGIN { printf "%-7s %9d %10.1f %10.1f %5d of %d %8s %s\n", c, mib, peak / 1024, over / 1024, r, n, s, v }'
  if [ -n "${STOPLATENCY:-}" ]; then
    "$STOPLATENCY" "$dir" | sed "s/^/        $c: /"
  fi
done
