# What the scripts that install Debian packages or add apt sources share. Sourced, not run.

# Sets the array as_root to what runs a command as root: nothing for root, sudo where there
# is sudo. Where there is neither, prints the commands given (one argument a line) for the
# user to run as root, and stops the script.
find_root() {
  as_root=()
  [[ $(id -u) -eq 0 ]] && return 0
  if command -v sudo >/dev/null 2>&1; then
    as_root=(sudo)
    return 0
  fi
  {
    echo "${0##*/}: this step needs root, and there is no sudo here. As root (su -), run:"
    printf '  %s\n' "$@"
    echo "then run ${0##*/} again."
  } >&2
  exit 1
}

# The deb-src entries for the archives an apt source file installs from, in the file's own
# form: a deb822 file (*.sources, "Types: deb" stanzas) or one-line entries (sources.list,
# *.list: "deb [options] URI SUITE COMPONENT..."). Prints nothing for a file with neither.
deb_src_entries() {
  local file=$1
  if [[ $file == *.sources ]]; then
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
         {
           n = split($0, line, "\n"); binaries = 0; text = ""
           for (i = 1; i <= n; i++) {
             if (line[i] ~ /^Types:/) {
               m = split(substr(line[i], 7), type, /[ \t]+/)
               for (j = 1; j <= m; j++) if (type[j] == "deb") binaries = 1
               line[i] = "Types: deb-src"
             }
             if (line[i] ~ /^Enabled:[ \t]*no/) binaries = 0
             text = text (i > 1 ? "\n" : "") line[i]
           }
           if (binaries) print text
         }' "$file"
  else
    sed -n 's/^[ \t]*deb\([ \t]\)/deb-src\1/p' "$file"
  fi
}

# Adds deb-src entries for the archives the machine installs from, beside its deb entries and
# in their form: deb822 (sources.list.d/debian.sources, Debian 12 on) or one-line
# (sources.list); then updates apt's index. The file waits in the folder staging while root
# is found. apt_dir is /etc/apt unless given.
add_deb_src_entries() {
  local staging=$1 apt_dir=${2:-/etc/apt} from to entries
  if [[ -f $apt_dir/sources.list.d/debian.sources ]]; then
    from=$apt_dir/sources.list.d/debian.sources to=$apt_dir/sources.list.d/debian-src.sources
  else
    from=$apt_dir/sources.list to=$apt_dir/sources.list.d/debian-src.list
  fi
  entries=$([[ -f $from ]] && deb_src_entries "$from" || true)
  if [[ -z $entries ]]; then
    echo "${0##*/}: no deb entry in $from to add a deb-src one for: add a deb-src entry for" \
         "the Debian archive (see sources.list(5)), run apt-get update, then ${0##*/} again." >&2
    exit 1
  fi
  local staged=$staging/${to##*/}
  printf '%s\n' "$entries" > "$staged"
  find_root "install -m 644 $staged $to" "apt-get update"
  echo "Adding deb-src entries for the archives of $from in $to" >&2
  "${as_root[@]}" install -m 644 "$staged" "$to"
  "${as_root[@]}" apt-get update -qq
}
