#!/usr/bin/env bash
# Checks what a user gets from a build (default build/): `cmake --install` into a temporary
# prefix lays out every file, each file passes its validator, the installed programs run
# from there, an install that cannot write fails without leaving files, and `cpack -G DEB`
# makes a package with the same files and the fields apt needs.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
id=io.github.varnworker.VarnWorker
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "check-install: $*" >&2; exit 1; }

expected=(
  bin/VarnWorker
  bin/varn-logsearch
  "share/applications/$id.desktop"
  share/bash-completion/completions/varn-logsearch
  share/doc/varn-worker/copyright
  "share/icons/hicolor/scalable/apps/$id.svg"
  share/man/man1/varn-logsearch.1
  "share/metainfo/$id.metainfo.xml"
)
icon_sizes=(16 22 24 32 48 64 128 256)
for size in "${icon_sizes[@]}"; do
  expected+=("share/icons/hicolor/${size}x${size}/apps/$id.png")
done
printf '%s\n' "${expected[@]}" | sort > "$work/expected"

echo "-- cmake --install into a temporary prefix"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" > "$work/install.log"
(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | sort) > "$work/installed"
diff -u "$work/expected" "$work/installed" || fail "the installed files differ from the list above"
for program in VarnWorker varn-logsearch; do
  [[ -x $prefix/bin/$program ]] || fail "bin/$program is not executable"
  # Nothing may point back into the build: no run path at all (Qt comes from the system),
  # and no path of the source or build folder.
  if readelf -d "$prefix/bin/$program" | grep -E 'RPATH|RUNPATH'; then
    fail "bin/$program has a run path"
  fi
  for folder in "$PWD" "$(realpath "$build")"; do
    ! grep -qF "$folder" "$prefix/bin/$program" || fail "bin/$program names $folder"
  done
done
for size in "${icon_sizes[@]}"; do
  file "$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png" | grep -q "PNG image data, $size x $size," ||
    fail "the ${size}x${size} icon is not a $size by $size PNG"
done
cmp -s LICENSE "$prefix/share/doc/varn-worker/copyright" || fail "the installed licence is not LICENSE"

echo "-- validators"
desktop-file-validate "$prefix/share/applications/$id.desktop"
appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml"
grep -q '<project_license>MIT</project_license>' "$prefix/share/metainfo/$id.metainfo.xml" ||
  fail "the metadata does not name the MIT licence"
man_warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/varn-logsearch.1" 2>&1 >/dev/null)
[[ -z $man_warnings ]] || fail "man --warnings: $man_warnings"
bash -n "$prefix/share/bash-completion/completions/varn-logsearch"
# The page names the licence where this install put it.
man_text() { LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$1" 2>/dev/null; }
man_text "$prefix/share/man/man1/varn-logsearch.1" | grep -qF "see $prefix/share/doc/varn-worker/copyright." ||
  fail "the manual page does not name $prefix/share/doc/varn-worker/copyright"

echo "-- bash completion"
mkdir -p "$work/logs/one" "$work/logs/two"
touch "$work/logs/a_cached.log"
completion=$(bash scripts/complete-words.sh "$prefix/share/bash-completion/completions/varn-logsearch" \
  "$work/logs" "varn-logsearch --no-d" "varn-logsearch --nick " "varn-logsearch " "varn-logsearch --pro" \
  "varn-logsearch --no-p" "varn-logsearch --item " "varn-logsearch --format ")
[[ $completion == $'--no-deleted-deposit --no-drop-get\n\none two\n--progress\n--no-progress\n\njsonl text tsv' ]] ||
  fail "completion gave: $completion"

echo "-- the installed programs"
version=$("$prefix/bin/varn-logsearch" --version)
[[ $version == *"License: MIT"* ]] || fail "--version does not name the licence: $version"
"$prefix/bin/varn-logsearch" examples/logs --nick Stalker > "$work/found" ||
  fail "the installed varn-logsearch did not find the example's lines"
grep -q 'dropped item 80' "$work/found" || fail "the installed varn-logsearch printed: $(head -3 "$work/found")"
# The window starts from the prefix alone and keeps running until it is stopped.
status=0
mkdir -m 700 "$work/runtime"
(cd "$work" && XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache XDG_RUNTIME_DIR=$work/runtime \
  QT_QPA_PLATFORM=offscreen timeout 3 "$prefix/bin/VarnWorker") || status=$?
((status == 124)) || fail "the installed VarnWorker ended with status $status before it was stopped"

echo "-- an install that cannot write"
# Runs an install that must be refused: it fails with CMake's message and leaves nothing
# in the folder it was refused in.
expect_refused() {
  local folder=$1 log=$work/refused.log
  shift
  if "$@" cmake --install "$build" --prefix "$folder/usr" > "$log" 2>&1; then
    fail "cmake --install into $folder succeeded"
  fi
  grep -q "CMake Error" "$log" || fail "cmake --install failed without saying why: $(tail -3 "$log")"
  [[ ! -d $folder || -z $(ls -A "$folder") ]] || fail "cmake --install left files in $folder"
}
# A prefix below a plain file cannot be made by anyone, root included.
touch "$work/plain-file"
expect_refused "$work/plain-file"
# A folder without write permission. Root writes anywhere, so root tries it as nobody,
# when nobody can read the build.
mkdir "$work/readonly"
chmod 555 "$work/readonly"
if [[ $(id -u) -ne 0 ]]; then
  expect_refused "$work/readonly"
else
  as_nobody=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  chmod 755 "$work"
  if "${as_nobody[@]}" test -r "$build/cmake_install.cmake"; then
    expect_refused "$work/readonly" "${as_nobody[@]}"
  else
    echo "   (not as nobody: nobody cannot read $build)"
  fi
fi

echo "-- cpack -G DEB"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" > "$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack failed"; }
project_version=${version%%$'\n'*}
project_version=${project_version#varn-logsearch }
deb=$work/package/varn-worker_${project_version}_$(dpkg --print-architecture).deb
[[ -f $deb ]] || fail "no $deb: $(ls "$work/package")"
grep -q "<release version=\"$project_version\"" "$prefix/share/metainfo/$id.metainfo.xml" ||
  fail "the metadata has no release $project_version"
field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == varn-worker ]] || fail "Package: $(field Package)"
[[ $(field Version) == "$project_version" ]] || fail "Version: $(field Version)"
[[ $(field Section) == utils ]] || fail "Section: $(field Section)"
[[ -n $(field Maintainer) ]] || fail "no Maintainer"
for lib in libqt6core6 libqt6gui6 libqt6widgets6 libc6 libstdc++6; do
  [[ $(field Depends) == *"$lib "* ]] || fail "Depends does not name $lib: $(field Depends)"
done
[[ $(field Description) == *"License: MIT."* ]] || fail "the description does not name the licence"
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./usr/||' | sort > "$work/packaged"
diff -u "$work/expected" "$work/packaged" || fail "the package's files differ from the install"
dpkg-deb -x "$deb" "$work/unpacked"
man_text "$work/unpacked/usr/share/man/man1/varn-logsearch.1" | grep -qF "see /usr/share/doc/varn-worker/copyright." ||
  fail "the packaged manual page does not name /usr/share/doc/varn-worker/copyright"
echo "check-install: $(wc -l < "$work/expected") files installed, validated and packaged in $(basename "$deb")"
