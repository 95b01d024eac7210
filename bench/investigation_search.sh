#!/usr/bin/env bash
# A search in the investigation window against the same search by the command line writing
# to a file, on the ~1 GiB of generated logs (bench/duplicates.sh's set): paired rounds, the
# order within a round alternating, so that the load of a shared machine falls on both
# alike. Per round the command line's wall time (the whole process) and the window's, from
# the click on Start until every record is in the table (build/bench/varn-investigation-search);
# then the medians, their ratio, and each side's CPU time (the window's from the click on).
# Not part of the test run. See bench/README.md.
#
#   bash bench/investigation_search.sh [DIR] [NAME|heavy|typical] [ROUNDS] [--boost]
#       (DIR: where the logs are, default /tmp/varn-bench-dupes; NAME default heavy; 7 rounds)
#
# Needs the Linux build (build/) and /usr/bin/time.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
. "$repo/bench/boost.sh"
boost_from_args "$0" "$@"
dir=${BOOST_REST[0]:-/tmp/varn-bench-dupes}
name=${BOOST_REST[1]:-heavy}
rounds=${BOOST_REST[2]:-7}

search=$repo/build/cli/varn-logsearch
window=${INVESTIGATION_SEARCH:-$repo/build/bench/varn-investigation-search}  # another build's, to compare
logs=$dir/logs
[ -f "$logs/names.txt" ] ||
  "$repo/build/bench/varn-loggen" --seed 1 --size $((1 << 30)) --files 8 --out "$logs"
case $name in
  heavy | typical) name=$(awk -v kind="$name" '$1 == kind {print $3}' "$logs/names.txt") ;;
esac

echo "$(nproc) cores; commit $(git -C "$repo" rev-parse --short HEAD), $(date -u '+%H:%M UTC'), load $(cut -d ' ' -f 1-3 /proc/loadavg)"
cat "$logs"/*cached*.log > /dev/null  # warm in the page cache
out=$(mktemp)
times=$(mktemp)
trap 'rm -f "$out" "$times"' EXIT
export QT_QPA_PLATFORM=offscreen

# Prints "wall-ms cpu-s" of one run.
cli() {
  local start end
  start=$(date +%s%N)
  /usr/bin/time -o "$times" -f '%U %S' "$search" --nick="$name" "$logs" > "$out"
  end=$(date +%s%N)
  echo "$(((end - start) / 1000000)) $(awk '{print $1 + $2}' "$times")"
}
# The window's CPU time is that of the timed part, from the click (its own getrusage), not of
# starting Qt and the window.
win() {
  "$window" "$logs" "$name" 2> /dev/null | awk '$1 == "elapsed-ms" {ms = $2} $1 == "cpu-ms" {cpu = $2 / 1000} END {print ms, cpu}'
}

cli > /dev/null  # a warm-up of each
win > /dev/null
echo "$name: $(wc -l < "$out") report lines"
echo "round  cli-ms  window-ms  (cpu s: cli, window)"
cli_ms=() win_ms=() cli_cpu=() win_cpu=()
for ((r = 1; r <= rounds; r++)); do
  if ((r % 2)); then read -r c cc < <(cli); read -r w wc < <(win)
  else read -r w wc < <(win); read -r c cc < <(cli); fi
  cli_ms+=("$c") win_ms+=("$w") cli_cpu+=("$cc") win_cpu+=("$wc")
  printf '%5d  %6d  %9d  (%s, %s)\n' "$r" "$c" "$w" "$cc" "$wc"
done
median() { printf '%s\n' "$@" | sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
mc=$(median "${cli_ms[@]}") mw=$(median "${win_ms[@]}")
awk -v c="$mc" -v w="$mw" -v cc="$(median "${cli_cpu[@]}")" -v wc="$(median "${win_cpu[@]}")" 'BEGIN {
  printf "median: command line %d ms, window %d ms, window / command line %.2f; cpu %.2f s, %.2f s\n", c, w, w / c, cc, wc }'
