#!/usr/bin/env bash
# Cross-builds the engine, varn-logsearch.exe and the engine's tests for 64-bit Windows with
# mingw-w64 into build-windows/, runs the tests and the program under wine, checks that the
# program prints the same bytes as the Linux build, and packs
# dist/varn-logsearch-VERSION-win64.zip (the program, the README and the licence).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

bash scripts/setup-debian.sh g++-mingw-w64-x86-64 wine64 zip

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
cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  "${launcher[@]}" -DVARN_BUILD_APP=OFF \
  -DGTest_DIR="$root/$deps/gtest/lib/cmake/GTest" -DCLI11_DIR="$root/$deps/cli11/cmake" >/dev/null
cmake --build "$out" -j "$(nproc)" --target varn-logsearch engine_tests
exe=$out/cli/varn-logsearch.exe

# wine in a prefix of our own, without its optional .NET and browser parts.
export WINEPREFIX=$root/$deps/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export LANG=C.UTF-8 LC_ALL=C.UTF-8
wine=wine64
command -v wine64 >/dev/null || wine=/usr/lib/wine/wine64
[[ -d $WINEPREFIX/drive_c ]] || "$wine" wineboot --init >/dev/null 2>&1 || true

echo "== Engine tests under wine"
"$wine" "$out/tests/engine/engine_tests.exe" --gtest_brief=1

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

echo "== Package"
version=$(sed -n 's/^project(VarnWorker VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
zip_name=dist/varn-logsearch-$version-win64.zip
mkdir -p dist
rm -f "$zip_name"
zip -j -q "$zip_name" "$exe" README.md LICENSE
unzip -l "$zip_name"
