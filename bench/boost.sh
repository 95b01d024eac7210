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

# The same for a script whose other arguments are positional: --boost and --boosted may stand
# anywhere; the others are left in the array BOOST_REST.
# Usage: boost_from_args SCRIPT ARGS...
boost_from_args() {
  local script=$1 boost=0 boosted=0 arg
  shift
  BOOST_REST=()
  for arg in "$@"; do
    case $arg in
      --boost) boost=1 ;;
      --boosted) boosted=1 ;;
      *) BOOST_REST+=("$arg") ;;
    esac
  done
  boost_if_asked "$boost" "$boosted" "$script" "$@"
}
