#!/usr/bin/env bash
# Builds Qt 6 for 64-bit Windows (Core, Gui, Widgets, Test, the qwindows platform plugin and
# the windowsvista style) as shared DLLs with mingw-w64, from Debian's own qt6-base source
# package, and installs it into the user's cache folder:
#   ${XDG_CACHE_HOME:-~/.cache}/varn-worker/qt-VERSION-HASH
# HASH covers the Debian source version, the options and the toolchain below, so a changed
# option builds a new Qt and an unchanged one is reused. Prints the install prefix as the
# last line of stdout. The build's own output goes to a log file beside the prefix.
# With --prefix, only prints where it is (or would be) installed.
# Environment: VARN_JOBS (default: the number of processors).
set -euo pipefail
cd "$(dirname "$0")/.."

# The host tools (moc, rcc, uic) and Qt6HostInfo come from Debian's Linux Qt of the same
# version; dpkg-dev unpacks the source package.
bash scripts/setup-debian.sh g++-mingw-w64-x86-64-posix qt6-base-dev-tools qt6-base-dev dpkg-dev >&2

debian_version=$(dpkg-query -W -f='${Version}' qt6-base-dev-tools)   # 6.4.2+dfsg-10
qt_version=${debian_version%%+*}
qt_version=${qt_version%%-*}
jobs=${VARN_JOBS:-$(nproc)}

# Qt is built with the same compilers and search rules as our own Windows build; the
# emulator lines (for running tests) are left out, Qt's build runs nothing under wine.
toolchain_text=$(grep '^set(' cmake/mingw-w64-x86_64.cmake)

# What a Widgets program needs, with Qt's own copies of the third-party libraries (nothing
# from the Linux side can link into a Windows DLL).
# INPUT_opengl=no: no OpenGL at all (FEATURE_opengl=OFF alone leaves Windows' dynamic GL on,
# and the platform plugin does not compile).
# tabletevent: Debian's tarball leaves out wintab.h, which the Windows tablet support needs.
# direct2d1_1: an extra platform plugin the window does not use.
options=(
  -DCMAKE_BUILD_TYPE=Release
  -DBUILD_SHARED_LIBS=ON
  -DQT_HOST_PATH=/usr
  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
  -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_doubleconversion=OFF
  -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF -DFEATURE_system_freetype=OFF
  -DFEATURE_system_harfbuzz=OFF
  -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DINPUT_opengl=no
  -DFEATURE_vulkan=OFF -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF
  -DFEATURE_tabletevent=OFF -DFEATURE_direct2d1_1=OFF
)

hash=$(printf '%s\n' "$debian_version" "$toolchain_text" "${options[@]}" | sha256sum | cut -c1-12)
cache=${XDG_CACHE_HOME:-$HOME/.cache}/varn-worker
prefix=$cache/qt-$qt_version-$hash
work=$cache/qt-$qt_version-$hash.work
log=$cache/qt-$qt_version-$hash.log
if [[ ${1:-} == --prefix ]]; then echo "$prefix"; exit 0; fi
mkdir -p "$cache"

# One build per prefix at a time: a second run waits here and then finds the result.
exec 9>"$prefix.lock"
flock 9

if [[ -f $prefix/.varn-complete ]]; then
  echo "Qt $qt_version for Windows: reusing $prefix" >&2
  echo "$prefix"
  exit 0
fi

mkdir -p "$work"
started=$(date +%s)
echo "Qt $qt_version for Windows: building into $prefix (log: $log)" >&2

# The source, checked by apt against the archive's signed index. apt needs a deb-src entry
# for the archive the machine already installs from; it is added beside the deb one.
source_dir=$work/qt6-base-$qt_version
if [[ ! -f $source_dir/.varn-unpacked ]]; then
  if ! apt-get source --print-uris "qt6-base=$debian_version" >/dev/null 2>&1; then
    source scripts/apt-common.sh
    add_deb_src_entries "$work"
  fi
  rm -rf "$work/src" && mkdir -p "$work/src"
  (cd "$work/src" && apt-get source -qq "qt6-base=$debian_version") >>"$log" 2>&1
  rm -rf "$source_dir"
  mv "$(find "$work/src" -mindepth 1 -maxdepth 1 -type d -name 'qt6-base-*')" "$source_dir"
  rm -rf "$work/src"
  touch "$source_dir/.varn-unpacked"
fi

printf '%s\n' "$toolchain_text" > "$work/toolchain.cmake"
if [[ ! -f $work/build/build.ninja ]]; then
  echo "configure: $(date)" >>"$log"
  cmake -S "$source_dir" -B "$work/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$work/toolchain.cmake" \
    -DCMAKE_INSTALL_PREFIX="$prefix" "${options[@]}" >>"$log" 2>&1 ||
    { tail -n 40 "$log" >&2; exit 1; }
fi
echo "build: $(date)" >>"$log"
nice cmake --build "$work/build" -j "$jobs" >>"$log" 2>&1 || { tail -n 40 "$log" >&2; exit 1; }
rm -rf "$prefix"
cmake --install "$work/build" >>"$log" 2>&1 || { tail -n 40 "$log" >&2; exit 1; }
# Qt's licence texts go with the DLLs, for the packages.
mkdir -p "$prefix/share/licenses"
cp "$source_dir"/LICENSES/LGPL-3.0-only.txt "$source_dir"/LICENSES/GPL-3.0-only.txt \
   "$source_dir"/LICENSES/GPL-2.0-only.txt "$prefix/share/licenses/" 2>/dev/null ||
  cp "$source_dir"/LICENSE.* "$prefix/share/licenses/"
cp "$source_dir/debian/copyright" "$prefix/share/licenses/debian-copyright"
echo "$debian_version" > "$prefix/share/licenses/debian-source-version"
touch "$prefix/.varn-complete"
rm -rf "$work"
echo "Qt $qt_version for Windows built in $(( $(date +%s) - started )) s: $prefix ($(du -sh "$prefix" | cut -f1))" | tee -a "$log" >&2
echo "$prefix"
