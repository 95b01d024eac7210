#!/usr/bin/env bash
# Throughput benchmark: varn-logsearch beside `wc -l`, `grep -F -c NAME`, `rg -F -c NAME` and
# `grep -F NAME > file` on generated item logs of several shapes, files warm in the page cache, and an item
# history and a date range beside the nickname search; checks that every search gives the
# same output as the reference, and the history every line of its items; then the peak
# memory of the search on single files of 0.25 GiB and 1 GiB. Not part of the test run. See
# bench/README.md.
#
#   bash bench/run.sh [--build DIR] [--dir DIR] [--shapes LIST] [--rounds N] [--runs N]
#                     [--reference BIN] [--check-only] [--big] [--boost]
#
#   --build DIR      build directory for varn-logsearch and varn-loggen, brought up to date
#                    first (default build-bench, configured as Release when missing)
#   --dir DIR        where the logs are generated, reused when present (default /tmp/varn-bench)
#   --shapes LIST    comma-separated shapes to run (default typical,long,small):
#                      typical  1 GiB in 8 files, ~162-byte lines, 22 % drops and pick-ups
#                      long     1 GiB in 8 files, ~600-byte lines, 2 % drops and pick-ups
#                      small    20,000 files of 20 KB (hourly logs), lines as in typical
#   --rounds N       hyperfine runs over all commands, one after the other (default 5)
#   --runs N         timed runs of each command in each round (default 3)
#   --reference BIN  a varn-logsearch whose outputs are the expected ones (kept beside the
#                    logs until they are generated again); without it, the outputs of the
#                    first run on fresh logs become the expected ones
#   --check-only     only compare the outputs, time nothing
#   --big            also measure peak memory on one file of 4 GiB
#   --boost          run in a session of its own with the highest autogroup priority (root only):
#                    on a kernel with autogroup scheduling, `nice` only orders the processes of
#                    one session, so niced jobs of other sessions still take half the machine
#
# Needs hyperfine, jq, ripgrep and /usr/bin/time (Debian: hyperfine, jq, ripgrep, time).
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=$repo/build-bench
dir=/tmp/varn-bench
shapes=typical,long,small
rounds=5
runs=3
reference=
check_only=0
big=0
boost=0
boosted=0
args=("$@")
usage() {
  echo "usage: bash bench/run.sh [--build DIR] [--dir DIR] [--shapes LIST] [--rounds N] [--runs N] [--reference BIN] [--check-only] [--big] [--boost]" >&2
  exit 2
}
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$2; shift ;;
    --dir) dir=$2; shift ;;
    --shapes) shapes=$2; shift ;;
    --rounds) rounds=$2; shift ;;
    --runs) runs=$2; shift ;;
    --reference) reference=$(realpath "$2"); shift ;;
    --check-only) check_only=1 ;;
    --big) big=1 ;;
    --boost) boost=1 ;;
    --boosted) boosted=1 ;;
    *) usage ;;
  esac
  shift
done

. "$repo/bench/boost.sh"
boost_if_asked "$boost" "$boosted" "$0" "${args[@]}"

for tool in hyperfine jq rg /usr/bin/time sha256sum; do
  command -v "$tool" > /dev/null || { echo "bench/run.sh: $tool is missing (Debian: apt-get install hyperfine jq ripgrep time)" >&2; exit 2; }
done

search=$build/cli/varn-logsearch
loggen=$build/bench/varn-loggen
# Brought up to date every time, so that the figures are those of the checked-out source.
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARN_BUILD_APP=OFF -DVARN_BUILD_TESTS=OFF > /dev/null
fi
nice -n 19 cmake --build "$build" --target varn-logsearch varn-loggen > /dev/null

# The varn-loggen arguments of each shape.
shape_args() {
  case $1 in
    typical) echo "--size $((1 << 30)) --files 8" ;;
    long) echo "--size $((1 << 30)) --files 8 --line-length 600 --drop-share 0.02" ;;
    small) echo "--size $((20000 * 20480)) --files 20000" ;;
    *) echo "bench/run.sh: no shape '$1'" >&2; exit 2 ;;
  esac
}

# Generates logs into $1 with the loggen arguments $2 unless they made them already. The
# expected outputs recorded beside them go with them.
generate() {
  local to=$1 params="--seed 1 $2"
  if [ "$(cat "$to/params.txt" 2> /dev/null)" != "$params" ]; then
    rm -rf "$to"
    # shellcheck disable=SC2086
    "$loggen" $params --out "$to"
    echo "$params" > "$to/params.txt"
  fi
}

out=$dir/out
mkdir -p "$out"
echo "machine: $(nproc) cores, $(grep -m 1 'model name' /proc/cpuinfo | cut -d: -f 2 | sed 's/^ //')"
echo "commit: $(git -C "$repo" rev-parse --short HEAD 2> /dev/null || echo unknown), $(date -u '+%Y-%m-%d %H:%M UTC'), load average $(cut -d ' ' -f 1-3 /proc/loadavg)"

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
# Peak memory of a command (kilobytes), its output thrown away.
peak() { /usr/bin/time -f %M "$@" 2>&1 > /dev/null | tail -n 1; }
q() { printf '%q ' "$@"; }
status=0

# The item ids of a shape's history: the first three the typical character dropped (the
# heavy one's where it dropped none), each picked up or sold later in some lines. $1 its
# log directory.
history_items() {
  local who name ids
  if [ ! -s "$1/items.txt" ]; then
    for who in typical heavy; do
      read -r _ _ name < <(grep "^$who " "$1/names.txt")
      "$search" "$1" --nick "$name" > "$out/drops.txt" || true
      ids=$(grep -F -m 3 'dropped item' "$out/drops.txt" | sed 's/.*\[id: \([0-9]*\)\]$/\1/' | paste -sd , -)
      if [ -n "$ids" ]; then
        echo "$ids" > "$1/items.txt"
        break
      fi
    done
  fi
  cat "$1/items.txt"
}

# An item history shows every line of its items: as many as the log lines whose column 26
# holds one of the ids (counted by awk), and a date range that holds every day changes no
# output. $1 the shape, $2 its log directory.
check_investigation() {
  local shape=$1 logs=$2 items typical listed shown counted
  items=$(history_items "$logs")
  read -r _ _ typical < <(grep '^typical ' "$logs/names.txt")
  listed=$(cd "$logs" && find . -maxdepth 1 -iname '*cached*.log' | wc -l)
  shown=$(( $("$search" "$logs" --item "$items" | wc -l) - listed ))
  counted=$(cd "$logs" && find . -maxdepth 1 -iname '*cached*.log' -print0 | sort -z |
    xargs -0 awk -F , -v ids="$items" 'BEGIN { n = split(ids, a, ","); for (i = 1; i <= n; i++) want[a[i]] = 1 }
                                       ($27 in want) { c++ } END { print c + 0 }' |
    awk '{ s += $1 } END { print s + 0 }')  # xargs may run awk more than once
  if [ "$shown" = "$counted" ] && [ "$shown" -gt 0 ]; then
    echo "history ($shape): --item $items shows all $shown lines of its items"
  else
    echo "history ($shape): --item $items shows $shown lines, the logs hold $counted"
    status=1
  fi
  if cmp -s <("$search" "$logs" --nick "$typical") \
            <("$search" "$logs" --nick "$typical" --from 01/01/2000 --to 31/12/2099); then
    echo "date range ($shape): a range of every day changes nothing"
  else
    echo "date range ($shape): a range of every day CHANGES the output"
    status=1
  fi
}

# Runs the searches whose outputs must not change, and compares the hash of each with the
# expected one. $1 the shape, $2 its log directory.
check_outputs() {
  local shape=$1 logs=$2 expected=$2/expected.sha256 actual=$out/$1-outputs.sha256
  local typical heavy cyrillic
  read -r _ _ typical < <(grep '^typical ' "$logs/names.txt")
  read -r _ _ heavy < <(grep '^heavy ' "$logs/names.txt")
  read -r _ _ cyrillic < <(grep '^cyrillic ' "$logs/names.txt" || echo "- - $heavy")
  # Each search: a label, then its options.
  local searches=(
    "typical|--nick=$typical"
    "heavy|--nick=$heavy"
    "typical-types|--nick=$typical|--types=57,1060"
    "heavy-no-drop-get|--nick=$heavy|--no-drop-get"
    "heavy-type-no-adena|--nick=$heavy|--types=1864|--no-get-adena"
    "heavy-some-options|--nick=$heavy|--no-buy-sell|--no-trade-store|--no-related"
    "cyrillic-lower-case|--nick=${cyrillic,,}"
    "everyone-one-type|--types=736"
    "everyone"
  )
  run_all() {  # $1 the binary; prints "LABEL HASH" lines
    local entry label opts
    for entry in "${searches[@]}"; do
      IFS='|' read -r -a opts <<< "$entry"
      label=${opts[0]}
      printf '%s %s\n' "$label" "$("$1" "$logs" "${opts[@]:1}" | sha256sum | cut -d ' ' -f 1)"
    done
  }
  if [ -n "$reference" ]; then
    run_all "$reference" > "$expected"
  elif [ ! -f "$expected" ]; then
    echo "outputs ($shape): no reference yet; this build's outputs become it"
    run_all "$search" > "$expected"
  fi
  run_all "$search" > "$actual"
  if cmp -s "$expected" "$actual"; then
    echo "outputs ($shape): all $(wc -l < "$actual") searches byte-identical to the reference"
  else
    echo "outputs ($shape): DIFFERENT from the reference:"
    diff "$expected" "$actual" | sed 's/^/  /'
    status=1
  fi
}

# Times the commands of one shape and prints its table. $1 the shape, $2 its log directory.
time_shape() {
  local shape=$1 logs=$2 total typical_lines typical heavy_lines heavy
  read -r _ total < <(grep '^lines ' "$logs/names.txt")
  read -r _ heavy_lines heavy < <(grep '^heavy ' "$logs/names.txt")
  read -r _ typical_lines typical < <(grep '^typical ' "$logs/names.txt")
  # grep looks for the bytes as they stand in the logs (CP1251).
  local heavy_bytes typical_bytes
  heavy_bytes=$(printf %s "$heavy" | iconv -f UTF-8 -t CP1251)
  typical_bytes=$(printf %s "$typical" | iconv -f UTF-8 -t CP1251)
  local items
  items=$(history_items "$logs")
  local files=$out/$shape-files
  # The file list goes to wc from a file and grep finds the files itself: 20,000 names do
  # not fit in one command line.
  (cd "$logs" && find . -maxdepth 1 -name '*cached*.log' -print0 | sort -z) > "$files"
  local count bytes
  count=$(tr -cd '\0' < "$files" | wc -c)
  bytes=$(cd "$logs" && du -cb --files0-from="$files" | tail -n 1 | cut -f 1)
  echo
  echo "== shape $shape ($(shape_args "$shape")): $count files, $bytes bytes, $total lines"
  echo "typical: $typical on $typical_lines lines; heavy: $heavy on $heavy_lines lines"

  # Warm the page cache.
  (cd "$logs" && for _ in 1 2; do xargs -0 cat < "$files" > /dev/null; done)

  # Output goes to a file, not /dev/null: grep stops at the first match when it sees /dev/null.
  local grep_files=(-r --include='*cached*.log')
  # ripgrep maps the files and searches them on every core; --no-ignore so that no ignore
  # file of the log folder leaves any out.
  local names=(wc grep-typical rg-typical grep-heavy-lines typical heavy history typical-range)
  local commands=(
    "cd $(q "$logs") && wc -l --files0-from=$(q "$files") > $(q "$out/wc.txt")"
    "$(q grep -F -c "${grep_files[@]}" "$typical_bytes" "$logs")> $(q "$out/grep-typical.txt")"
    "$(q rg -F -c --no-ignore -g '*cached*.log' "$typical_bytes" "$logs")> $(q "$out/rg-typical.txt")"
    "$(q grep -F "${grep_files[@]}" "$heavy_bytes" "$logs")> $(q "$out/grep-heavy-lines.txt")"
    "$(q "$search" "$logs" --nick "$typical")> $(q "$out/typical.txt")"
    "$(q "$search" "$logs" --nick "$heavy")> $(q "$out/heavy.txt")"
    "$(q "$search" "$logs" --item "$items")> $(q "$out/history.txt")"
    "$(q "$search" "$logs" --nick "$typical" --from 01/01/2000 --to 31/12/2099)> $(q "$out/typical-range.txt")"
  )
  local hf_args=() i r
  for i in "${!names[@]}"; do hf_args+=(-n "${names[$i]}" "${commands[$i]}"); done

  # hyperfine times its commands one after the other; rounds interleave them, so that a
  # slower spell of the machine falls on all of them.
  local times=$out/$shape-times.txt
  : > "$times"
  for r in $(seq "$rounds"); do
    hyperfine --shell bash --style basic --warmup 1 --runs "$runs" --export-json "$out/$shape-round-$r.json" "${hf_args[@]}" > "$out/$shape-round-$r.log" 2>&1
    jq -r '.results[] | .command as $c | .times[] | "\($c) \(.)"' "$out/$shape-round-$r.json" >> "$times"
  done

  median() { awk -v n="$1" '$1 == n { print $2 }' "$times" | sort -g | awk '{ a[NR] = $1 } END { print (NR % 2 ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2) }'; }
  local -A med
  local n
  for n in "${names[@]}"; do med[$n]=$(median "$n"); done

  echo "Medians of $((rounds * runs)) runs each (seconds):"
  printf '  %-36s %8.3f\n' "wc -l" "${med[wc]}" \
    "grep -F -c $typical" "${med[grep-typical]}" \
    "rg -F -c $typical" "${med[rg-typical]}" \
    "grep -F $heavy > file" "${med[grep-heavy-lines]}"
  printf '  %-36s %8.3f   %s lines, peak memory %s KiB\n' \
    "varn-logsearch --nick $typical" "${med[typical]}" "$(wc -l < "$out/typical.txt")" \
    "$(peak "$search" "$logs" --nick "$typical")" \
    "varn-logsearch --nick $heavy" "${med[heavy]}" "$(wc -l < "$out/heavy.txt")" \
    "$(peak "$search" "$logs" --nick "$heavy")" \
    "varn-logsearch --item (3 ids)" "${med[history]}" "$(wc -l < "$out/history.txt")" \
    "$(peak "$search" "$logs" --item "$items")" \
    "  --nick $typical, every day" "${med[typical-range]}" "$(wc -l < "$out/typical-range.txt")" \
    "$(peak "$search" "$logs" --nick "$typical" --from 01/01/2000 --to 31/12/2099)"
  local grep_target=0.6 peak_kib max_peak=0
  [ "$shape" = small ] && grep_target=1.0
  for peak_kib in "$(peak "$search" "$logs" --nick "$typical")" "$(peak "$search" "$logs" --nick "$heavy")"; do
    [ "$peak_kib" -gt "$max_peak" ] && max_peak=$peak_kib
  done
  echo "Ratios (target):"
  target_line "typical / wc -l" "$(ratio "${med[typical]}" "${med[wc]}")" 1.5
  target_line "typical / grep -F -c typical" "$(ratio "${med[typical]}" "${med[grep-typical]}")" "$grep_target"
  target_line "typical / rg -F -c typical" "$(ratio "${med[typical]}" "${med[rg-typical]}")" 2.5
  target_line "heavy / grep -F heavy > file" "$(ratio "${med[heavy]}" "${med[grep-heavy-lines]}")" 0.8
  target_line "history / typical" "$(ratio "${med[history]}" "${med[typical]}")" 1.0
  echo "  typical, every day / typical   $(ratio "${med[typical-range]}" "${med[typical]}")   (a range costs only where it is given)"
  # The files hold no line longer than a few hundred bytes: the bound is the 48 MiB alone.
  target_line "peak memory, MiB" "$(awk -v k="$max_peak" 'BEGIN { printf "%.1f", k / 1024 }')" 48
}

# One ratio beside its target, and whether it is met. $1 what, $2 the value, $3 the target.
target_line() {
  local verdict=met
  awk -v v="$2" -v t="$3" 'BEGIN { exit !(v <= t) }' || verdict="NOT met"
  printf '  %-30s %6s   (<= %s) %s\n' "$1" "$2" "$3" "$verdict"
}

IFS=, read -r -a shape_list <<< "$shapes"
for shape in "${shape_list[@]}"; do
  logs=$dir/$shape
  generate "$logs" "$(shape_args "$shape")"
  check_outputs "$shape" "$logs"
  check_investigation "$shape" "$logs"
  [ "$check_only" = 1 ] || time_shape "$shape" "$logs"
done
[ "$check_only" = 1 ] && exit "$status"

# The buffers must not grow with the size of a file: one file of each size. (The heavy
# search also follows every item its character drops, and those grow with the log.)
echo
echo "Peak memory on a single file:"
sizes=($((1 << 28)) $((1 << 30)))
[ "$big" = 1 ] && sizes+=($((1 << 32)))
for bytes in "${sizes[@]}"; do
  one=$dir/one-$((bytes >> 20))M
  generate "$one" "--size $bytes --files 1"
  read -r _ _ one_heavy < <(grep '^heavy ' "$one/names.txt")
  read -r _ _ one_typical < <(grep '^typical ' "$one/names.txt")
  cat "$one"/*cached*.log > /dev/null
  printf '  %5d MiB file: typical %6s KiB, heavy %6s KiB\n' $((bytes >> 20)) \
    "$(peak "$search" "$one" --nick "$one_typical")" "$(peak "$search" "$one" --nick "$one_heavy")"
done
exit "$status"
