#!/usr/bin/env bash
# The Windows build, from a fresh clone: Qt 6 for Windows from Debian's source (built once,
# kept in the user's cache folder: scripts/build-qt-windows.sh), then VarnWorker.exe,
# varn-logsearch.exe and their tests cross-built with mingw-w64 into build-windows/; the
# engine, window and settings tests run under wine; varn-logsearch.exe is compared byte
# for byte with the Linux build; then the packages:
#   dist/varn-logsearch-VERSION-win64.zip  the command line alone (one static program)
#   dist/VarnWorker-VERSION-win64.zip      both programs with Qt's DLLs, portable
#   dist/VarnWorker-VERSION-win64-setup.exe  the same as a setup program (NSIS), whose silent
#                                          install and uninstall are tried under wine.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

# nsis: the setup program; fonts-wine: Windows' dialog fonts under wine; libz-mingw-w64-dev:
# zlib for the archives, linked statically; the rest: Qt.
bash scripts/setup-debian.sh g++-mingw-w64-x86-64 g++-mingw-w64-x86-64-posix wine64 zip nsis \
  fonts-wine libz-mingw-w64-dev qt6-base-dev-tools dpkg-dev

echo "== Qt for Windows, from Debian's qt6-base source"
qt=$(bash scripts/build-qt-windows.sh | tail -n 1)

out=build-windows
deps=$out/_deps
toolchain=$root/cmake/mingw-w64-x86_64.cmake
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
mkdir -p "$deps"

echo "== GoogleTest for mingw-w64, from Debian's source"
if [[ ! -f $deps/gtest/lib/cmake/GTest/GTestConfig.cmake ]]; then
  cmake -S /usr/src/googletest -B "$deps/gtest-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" "${launcher[@]}" -DBUILD_GMOCK=OFF \
    -DCMAKE_INSTALL_PREFIX="$root/$deps/gtest" >/dev/null
  cmake --build "$deps/gtest-build" >/dev/null
  cmake --install "$deps/gtest-build" >/dev/null
fi

# CLI11 is headers only; Debian's package config points at /usr/include, which holds the
# Linux C headers too, so the cross build gets a copy of the CLI11 headers alone.
mkdir -p "$deps/cli11/include" "$deps/cli11/cmake"
rm -rf "$deps/cli11/include/CLI" && cp -r /usr/include/CLI "$deps/cli11/include/"
cat > "$deps/cli11/cmake/CLI11Config.cmake" <<EOF
add_library(CLI11::CLI11 INTERFACE IMPORTED)
set_target_properties(CLI11::CLI11 PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "$root/$deps/cli11/include")
EOF

echo "== Cross build"
# Qt's toolchain file finds the Qt for Windows and loads ours; a build folder configured
# with another toolchain (or another Qt) is configured anew.
qt_toolchain=$qt/lib/cmake/Qt6/qt.toolchain.cmake
grep -qsF "CMAKE_TOOLCHAIN_FILE:FILEPATH=$qt_toolchain" "$out/CMakeCache.txt" ||
  rm -rf "$out/CMakeCache.txt" "$out/CMakeFiles"
cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$qt_toolchain" \
  -DQT_CHAINLOAD_TOOLCHAIN_FILE="$toolchain" "${launcher[@]}" -DVARN_BUILD_APP=ON \
  -DGTest_DIR="$root/$deps/gtest/lib/cmake/GTest" -DCLI11_DIR="$root/$deps/cli11/cmake" \
  -DZLIB_USE_STATIC_LIBS=ON >/dev/null
window_tests=(app/FormLayoutTest app/SearchTest app/ResultViewTest app/ResultActionsTest
              app/InvestigationTest app/InvestigationWindowTest app/InvestigationTableTest app/CaptionFitTest
              settings/IniFileTest settings/FormStorageTest settings/SettingsFaultTest
              settings/MainFormSettingsTest)
cmake --build "$out" -j "$(nproc)" --target varn-logsearch engine_tests VarnWorker \
  "${window_tests[@]##*/}" StartWithoutStandardHandles
exe=$out/cli/varn-logsearch.exe

# wine in a prefix of our own, without its optional .NET and browser parts.
export WINEPREFIX=$root/$deps/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export LANG=C.UTF-8 LC_ALL=C.UTF-8
wine=wine64
command -v wine64 >/dev/null || wine=/usr/lib/wine/wine64
[[ -d $WINEPREFIX/drive_c ]] || "$wine" wineboot --init >/dev/null 2>&1 || true

windows_path() { local path; path=$(realpath -m "$1"); echo "Z:${path//\//\\}"; }
# Qt's DLLs (its plugins are found beside them) and MinGW's run-time DLLs.
runtime=(/usr/lib/gcc/x86_64-w64-mingw32/12-posix/libgcc_s_seh-1.dll
         /usr/lib/gcc/x86_64-w64-mingw32/12-posix/libstdc++-6.dll
         /usr/x86_64-w64-mingw32/lib/libwinpthread-1.dll)
mkdir -p "$out/runtime" && cp "${runtime[@]}" "$out/runtime/"
export WINEPATH="$(windows_path "$qt/bin");$(windows_path "$out/runtime")"
# Windows' dialog font (Tahoma) and the rest of wine's fonts, as on a Windows machine.
fonts=$WINEPREFIX/drive_c/windows/Fonts
[[ -f $fonts/tahoma.ttf ]] || { mkdir -p "$fonts" && cp /usr/share/wine/fonts/*.ttf "$fonts/"; }

echo "== Engine tests under wine"
"$wine" "$out/tests/engine/engine_tests.exe" --gtest_brief=1

echo "== Window and settings tests under wine"
# wine passes WINEQT_* on as QT_*; Qt Test writes its log to a file (without a console it
# would go to the debug channel). The offscreen platform reads fonts from a folder: the
# prefix's, as Windows has them.
export WINEQT_QPA_PLATFORM=offscreen WINEQT_QPA_FONTDIR=$(windows_path "$fonts")
run_window_test() { "$wine" "$out/tests/$1.exe" -o "$(windows_path "$2"),txt" >/dev/null 2>&1; }
for test in "${window_tests[@]}"; do
  log=$out/tests/$test.log
  rm -f "$log"
  status=0
  run_window_test "$test" "$log" || status=$?
  # A test that ran has written its log's header; one that ended without a log never started
  # (wine, now and then, fails to start a process): said, and run once more. A test that
  # really ends that way fails the second time too.
  if [[ $status != 0 && ! -s $log ]]; then
    echo "$test did not start under wine (status $status, no log): run again"
    status=0
    run_window_test "$test" "$log" || status=$?
  fi
  if [[ $status != 0 ]]; then
    { grep -E -A4 '^(FAIL|XPASS|QFATAL)' "$log" || tail -n 30 "$log"; } 2>/dev/null || true
    echo "$test failed under wine (status $status; log: $log)"
    exit 1
  fi
  echo "${test##*/}: $(grep -m1 '^Totals' "$log")"
done
unset WINEQT_QPA_PLATFORM WINEQT_QPA_FONTDIR

echo "== varn-logsearch.exe against the Linux build"
# The Linux build of the same tree (and its log generator) gives the expected bytes; an
# existing build/ is used as it is configured.
[[ -f build/CMakeCache.txt ]] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" >/dev/null
cmake --build build -j "$(nproc)" --target varn-logsearch varn-loggen
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build/bench/varn-loggen --seed 7 --size 8000000 --files 3 --out "$work/generated" >/dev/null
compare() {  # arguments of a search; fails unless both builds print the same bytes and status
  local linux_status=0 windows_status=0
  build/cli/varn-logsearch "$@" >"$work/linux.out" 2>"$work/linux.err" || linux_status=$?
  "$wine" "$exe" "$@" >"$work/windows.out" 2>"$work/windows.err" || windows_status=$?
  if ! cmp -s "$work/linux.out" "$work/windows.out" || ! cmp -s "$work/linux.err" "$work/windows.err" ||
      [[ $linux_status != "$windows_status" ]]; then
    echo "varn-logsearch.exe $* differs from the Linux build (status $windows_status, Linux $linux_status):"
    diff <(head -c 2000 "$work/linux.out") <(head -c 2000 "$work/windows.out") | head -20
    diff "$work/linux.err" "$work/windows.err" | head -5
    return 1
  fi
  echo "same bytes ($(wc -c <"$work/linux.out") bytes, status $linux_status): $*"
}
compare --nick Stalker examples/logs
compare --nick "ведьма" --types 57,365 examples/logs
compare examples/logs
compare --nick= --types=57 examples/logs
heavy=$(awk '$1 == "heavy" {print $3}' "$work/generated/names.txt")
typical=$(awk '$1 == "typical" {print $3}' "$work/generated/names.txt")
compare --nick "$heavy" "$work/generated"
compare --nick "$typical" --no-get-adena --types 57,80 "$work/generated"
compare "$work/no-such-dir"
mkdir "$work/archived"
for f in "$work"/generated/*.log; do gzip -6 -c "$f" >"$work/archived/${f##*/}.gz"; done
compare -z --nick "$heavy" --format tsv "$work/archived"

# --- varn-logsearch.exe where Windows differs: a closed pipe, /?, a quoted DIR ending in \ ---
echo "== varn-logsearch.exe: | head -1, /? and \"DIR\\\""
closed_pipe() {  # program...: its status and stderr when its reader goes after one line
  { local status=0; "$@" --nick "$heavy" "$work/generated" 2>"$work/pipe.err" || status=$?
    echo $status >"$work/pipe.status"; } | head -1 >/dev/null
  echo "status $(cat "$work/pipe.status"), stderr: $(cat "$work/pipe.err")"
}
windows_pipe=$(closed_pipe "$wine" "$exe")
linux_pipe=$(closed_pipe build/cli/varn-logsearch)
[[ $windows_pipe == "$linux_pipe" ]] || { echo "| head -1: $windows_pipe; Linux $linux_pipe"; exit 1; }
"$wine" "$exe" '/?' >"$work/slash.out" && build/cli/varn-logsearch --help | cmp -s - "$work/slash.out" ||
  { echo "varn-logsearch.exe /? does not print the help"; exit 1; }
# wine passes D:\logs" on as a console's "D:\logs\" arrives.
"$wine" "$exe" --nick "$typical" "$("$wine" winepath -w "$work/generated")\"" >"$work/quote.out" &&
  build/cli/varn-logsearch --nick "$typical" "$work/generated" | cmp -s - "$work/quote.out" ||
  { echo "varn-logsearch.exe does not read a DIR ending in a stray quote as ending in \\"; exit 1; }
echo "| head -1 as on Linux ($windows_pipe); /? prints the help; \"DIR\\\" is read"
# --- end of the block ---

echo "== Packages"
version=$(sed -n 's/^project(VarnWorker VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
zip_name=dist/varn-logsearch-$version-win64.zip
mkdir -p dist
rm -f "$zip_name"
zip -j -q "$zip_name" "$exe" README.md LICENSE
unzip -l "$zip_name"
bash scripts/pack-windows.sh "$out" "$qt" "$version" "$out/runtime"

echo "== VarnWorker.exe --help from a console"
# Windows gives a window program started from a console no standard handles; the launcher
# starts it so, in a console of its own (script gives wine a terminal). The answer must
# reach that console, as it does on Linux.
launch=$(windows_path "$out/tests/app/StartWithoutStandardHandles.exe")
window_exe=$(windows_path "$out/stage/VarnWorker-$version-win64/VarnWorker.exe")
answer=$(script -qec "$(printf '%q ' "$wine" "$launch" "$window_exe" --help)" /dev/null </dev/null |
         sed 's/\x1b\[[0-9;?]*[a-zA-Z]//g' | tr -d '\r')
grep -qxF 'Usage: VarnWorker.exe [--investigate] [DIR]' <<<"$answer" ||
  { echo "VarnWorker.exe --help shows nothing on the console it was started from: $answer"; exit 1; }
echo "the help reaches the console"
