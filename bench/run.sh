#!/usr/bin/env bash
# Throughput benchmark: varn-logsearch beside `wc -l` and `grep -F -c` on the same ~1 GiB of
# generated item logs, files warm in the page cache; then its peak memory on one file of
# 0.25 GiB and one of 1 GiB. Not part of the test run. See bench/README.md.
#
#   bash bench/run.sh [--build DIR] [--dir DIR] [--size BYTES] [--rounds N] [--runs N] [--big]
#                     [--boost]
#
#   --build DIR   build directory for varn-logsearch and varn-loggen, brought up to date
#                 first (default build-bench, configured as Release when missing)
#   --dir DIR     where the logs are generated, reused when present (default /tmp/varn-bench)
#   --size BYTES  bytes of logs to search (default 1 GiB)
#   --rounds N    hyperfine runs over all commands, one after the other (default 5)
#   --runs N      timed runs of each command in each round (default 3)
#   --big         also measure peak memory on one file of 4 GiB
#   --boost       run in a session of its own with the highest autogroup priority (root only):
#                 on a kernel with autogroup scheduling, `nice` only orders the processes of
#                 one session, so niced jobs of other sessions still take half the machine
#
# Needs hyperfine, jq and /usr/bin/time (Debian: hyperfine, jq, time).
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=$repo/build-bench
dir=/tmp/varn-bench
size=$((1 << 30))
rounds=5
runs=3
big=0
boost=0
boosted=0
args=("$@")
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$2; shift ;;
    --dir) dir=$2; shift ;;
    --size) size=$2; shift ;;
    --rounds) rounds=$2; shift ;;
    --runs) runs=$2; shift ;;
    --big) big=1 ;;
    --boost) boost=1 ;;
    --boosted) boosted=1 ;;
    *) echo "usage: bash bench/run.sh [--build DIR] [--dir DIR] [--size BYTES] [--rounds N] [--runs N] [--big] [--boost]" >&2
       exit 2 ;;
  esac
  shift
done

if [ "$boost" = 1 ] && [ "$boosted" = 0 ]; then
  exec setsid --wait bash "$0" "${args[@]}" --boosted
fi
if [ "$boosted" = 1 ]; then
  echo -20 > /proc/self/autogroup
  echo "autogroup: $(cat /proc/self/autogroup)"
fi

for tool in hyperfine jq /usr/bin/time; do
  command -v "$tool" > /dev/null || { echo "bench/run.sh: $tool is missing (Debian: apt-get install hyperfine jq time)" >&2; exit 2; }
done

search=$build/cli/varn-logsearch
loggen=$build/bench/varn-loggen
# Brought up to date every time, so that the figures are those of the checked-out source.
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARN_BUILD_APP=OFF -DVARN_BUILD_TESTS=OFF > /dev/null
fi
nice -n 19 cmake --build "$build" --target varn-logsearch varn-loggen > /dev/null

# Generates logs into $1 unless the same parameters made them already.
generate() {
  local out=$1 bytes=$2 files=$3
  local stamp="seed 1 size $bytes files $files"
  if [ "$(cat "$out/params.txt" 2> /dev/null)" != "$stamp" ]; then
    rm -rf "$out"
    "$loggen" --seed 1 --size "$bytes" --files "$files" --out "$out"
    echo "$stamp" > "$out/params.txt"
  fi
}

logs=$dir/logs
generate "$logs" "$size" 8
files=("$logs"/*cached*.log)
# names.txt: "lines N", "heavy LINES NAME", "typical LINES NAME" (names in UTF-8).
read -r _ total < <(grep '^lines ' "$logs/names.txt")
read -r _ heavy_lines heavy < <(grep '^heavy ' "$logs/names.txt")
read -r _ typical_lines typical < <(grep '^typical ' "$logs/names.txt")
# grep looks for the bytes as they stand in the logs (CP1251).
heavy_bytes=$(printf %s "$heavy" | iconv -f UTF-8 -t CP1251)
typical_bytes=$(printf %s "$typical" | iconv -f UTF-8 -t CP1251)

out=$dir/out
mkdir -p "$out"
echo "logs: ${#files[@]} files, $(du -cb "${files[@]}" | tail -n 1 | cut -f 1) bytes, $total lines"
echo "typical: $typical on $typical_lines lines; heavy: $heavy on $heavy_lines lines"
echo "machine: $(nproc) cores, $(grep -m 1 'model name' /proc/cpuinfo | cut -d: -f 2 | sed 's/^ //')"
echo "commit: $(git -C "$repo" rev-parse --short HEAD 2> /dev/null || echo unknown), $(date -u '+%Y-%m-%d %H:%M UTC'), load average $(cut -d ' ' -f 1-3 /proc/loadavg)"

# Warm the page cache.
cat "${files[@]}" > /dev/null
cat "${files[@]}" > /dev/null

# Output goes to a file, not /dev/null: grep stops at the first match when it sees /dev/null.
q() { printf '%q ' "$@"; }
names=(wc grep-typical grep-heavy typical heavy)
commands=(
  "$(q wc -l "${files[@]}")> $(q "$out/wc.txt")"
  "$(q grep -F -c "$typical_bytes" "${files[@]}")> $(q "$out/grep-typical.txt")"
  "$(q grep -F -c "$heavy_bytes" "${files[@]}")> $(q "$out/grep-heavy.txt")"
  "$(q "$search" "$logs" --nick "$typical")> $(q "$out/typical.txt")"
  "$(q "$search" "$logs" --nick "$heavy")> $(q "$out/heavy.txt")"
)
hf_args=()
for i in "${!names[@]}"; do hf_args+=(-n "${names[$i]}" "${commands[$i]}"); done

# hyperfine times its commands one after the other; rounds interleave them, so that a
# slower spell of the machine falls on all of them.
times=$out/times.txt
: > "$times"
for r in $(seq "$rounds"); do
  hyperfine --shell bash --style basic --warmup 1 --runs "$runs" --export-json "$out/round-$r.json" "${hf_args[@]}" > "$out/round-$r.log" 2>&1
  jq -r '.results[] | .command as $c | .times[] | "\($c) \(.)"' "$out/round-$r.json" >> "$times"
  echo "round $r of $rounds done"
done

median() { awk -v n="$1" '$1 == n { print $2 }' "$times" | sort -g | awk '{ a[NR] = $1 } END { print (NR % 2 ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2) }'; }
declare -A med
for n in "${names[@]}"; do med[$n]=$(median "$n"); done

# Peak memory of each search (kilobytes), one run each.
peak() { /usr/bin/time -f %M "$@" 2>&1 > "$out/peak.txt" | tail -n 1; }
peak_typical=$(peak "$search" "$logs" --nick "$typical")
peak_heavy=$(peak "$search" "$logs" --nick "$heavy")

echo
echo "Medians of $((rounds * runs)) runs each (seconds):"
printf '  %-34s %8.3f\n' "wc -l" "${med[wc]}" \
  "grep -F -c $typical" "${med[grep-typical]}" \
  "grep -F -c $heavy" "${med[grep-heavy]}"
printf '  %-34s %8.3f   report lines %s, peak memory %s KiB\n' \
  "varn-logsearch --nick $typical" "${med[typical]}" "$(wc -l < "$out/typical.txt")" "$peak_typical" \
  "varn-logsearch --nick $heavy" "${med[heavy]}" "$(wc -l < "$out/heavy.txt")" "$peak_heavy"
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
echo
echo "Ratios (target):"
echo "  typical / wc -l        $(ratio "${med[typical]}" "${med[wc]}")   (<= 3.0)"
echo "  typical / grep typical $(ratio "${med[typical]}" "${med[grep-typical]}")   (<= 0.9)"
echo "  heavy / grep heavy     $(ratio "${med[heavy]}" "${med[grep-heavy]}")   (<= 1.3)"
echo "  heavy / grep typical   $(ratio "${med[heavy]}" "${med[grep-typical]}")"

# The buffers must not grow with the size of a file: one file of each size. (The heavy
# search also follows every item its character drops, and those grow with the log.)
echo
echo "Peak memory on a single file:"
sizes=($((1 << 28)) $((1 << 30)))
[ "$big" = 1 ] && sizes+=($((1 << 32)))
for bytes in "${sizes[@]}"; do
  one=$dir/one-$((bytes >> 20))M
  generate "$one" "$bytes" 1
  read -r _ _ one_heavy < <(grep '^heavy ' "$one/names.txt")
  read -r _ _ one_typical < <(grep '^typical ' "$one/names.txt")
  cat "$one"/*cached*.log > /dev/null
  printf '  %5d MiB file: typical %6s KiB, heavy %6s KiB\n' $((bytes >> 20)) \
    "$(peak "$search" "$one" --nick "$one_typical")" "$(peak "$search" "$one" --nick "$one_heavy")"
done
