# Sourced by the benchmark scripts. With --boost the script runs again in a session of its own
# whose autogroup has the highest priority (root only), so other work on the machine disturbs
# its timings less; the second run is told so by --boosted.
# Usage: boost_if_asked BOOST BOOSTED SCRIPT ARGS...
boost_if_asked() {
  local boost=$1 boosted=$2 script=$3
  shift 3
  if [ "$boost" = 1 ] && [ "$boosted" = 0 ]; then
    exec setsid --wait bash "$script" "$@" --boosted
  fi
  if [ "$boosted" = 1 ]; then
    echo -20 > /proc/self/autogroup
    echo "autogroup: $(cat /proc/self/autogroup)"
  fi
}
