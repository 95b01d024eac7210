#!/usr/bin/env bash
# The duplicates search beside the typical nickname search on the same generated logs
# (bench/run.sh's typical shape, 1 GiB in 8 files, where nearly every line has an item id of
# its own), with the default memory budget and a small one; then the peak memory of each and
# the number of reads of the logs. Not part of the test run. See bench/README.md.
#
#   bash bench/duplicates.sh [--build DIR] [--dir DIR] [--runs N] [--boost]
#
# Needs hyperfine and /usr/bin/time (Debian: hyperfine, time).
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=$repo/build-bench
dir=/tmp/varn-bench
runs=3
boost=0
boosted=0
args=("$@")
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$2; shift ;;
    --dir) dir=$2; shift ;;
    --runs) runs=$2; shift ;;
    --boost) boost=1 ;;
    --boosted) boosted=1 ;;
    *) echo "usage: bash bench/duplicates.sh [--build DIR] [--dir DIR] [--runs N] [--boost]" >&2; exit 2 ;;
  esac
  shift
done

. "$repo/bench/boost.sh"
boost_if_asked "$boost" "$boosted" "$0" "${args[@]}"

search=$build/cli/varn-logsearch
loggen=$build/bench/varn-loggen
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARN_BUILD_APP=OFF -DVARN_BUILD_TESTS=OFF > /dev/null
fi
nice -n 19 cmake --build "$build" --target varn-logsearch varn-loggen > /dev/null

# The typical shape of bench/run.sh, made the same way (and shared with it).
logs=$dir/typical
params="--seed 1 --size $((1 << 30)) --files 8"
if [ "$(cat "$logs/params.txt" 2> /dev/null)" != "$params" ]; then
  rm -rf "$logs"
  # shellcheck disable=SC2086
  "$loggen" $params --out "$logs"
  echo "$params" > "$logs/params.txt"
fi
read -r _ _ typical < <(grep '^typical ' "$logs/names.txt")

echo "machine: $(nproc) cores; commit $(git -C "$repo" rev-parse --short HEAD 2> /dev/null || echo unknown), $(date -u '+%Y-%m-%d %H:%M UTC'), load average $(cut -d ' ' -f 1-3 /proc/loadavg)"
cat "$logs"/*cached*.log > /dev/null  # warm in the page cache, as the other figures are
json=$(mktemp)
trap 'rm -f "$json"' EXIT
hyperfine --style basic --warmup 1 --runs "$runs" --export-json "$json" -i \
  -n typical "$search $logs --nick=$typical" \
  -n duplicates "$search $logs --duplicates" \
  -n "duplicates-64M" "$search $logs --duplicates --memory-budget 64M" > /dev/null
median() { jq -r --arg n "$1" '.results[] | select(.command == $n) | .median' "$json"; }
t=$(median typical) d=$(median duplicates) s=$(median duplicates-64M)
printf 'median seconds: typical %.3f, --duplicates %.3f (%.2f x), --duplicates --memory-budget 64M %.3f (%.2f x)\n' \
  "$t" "$d" "$(awk -v a="$d" -v b="$t" 'BEGIN { print a / b }')" "$s" "$(awk -v a="$s" -v b="$t" 'BEGIN { print a / b }')"
peak() { /usr/bin/time -f %M "$@" 2>&1 > /dev/null | tail -n 1; }
echo "peak memory (MiB): typical $(($(peak "$search" "$logs" --nick="$typical") / 1024)), --duplicates $(($(peak "$search" "$logs" --duplicates) / 1024)), --duplicates --memory-budget 64M $(($(peak "$search" "$logs" --duplicates --memory-budget 64M) / 1024))"
echo "items with a conflict: $("$search" "$logs" --duplicates --format tsv | tail -n +2 | awk -F '\t' '$14 != ""' | wc -l)"
