#!/usr/bin/env bash
# Packs the Windows build of the window for its users, and tries the setup program under wine:
#   dist/VarnWorker-VERSION-win64.zip        portable: unzip anywhere and start VarnWorker.exe
#   dist/VarnWorker-VERSION-win64-setup.exe  the same files, installed by an NSIS setup program
# Both hold VarnWorker.exe, varn-logsearch.exe, Qt's DLLs with the qwindows platform and the
# windowsvista style plugins, MinGW's run-time DLLs (all stripped), README, LICENSE and the
# licences of Qt and the run time with where their source is.
#
#   bash scripts/pack-windows.sh BUILD QT_PREFIX VERSION RUNTIME_DLL_FOLDER
#
# Run by scripts/build-windows.sh, which sets up wine (WINEPREFIX) first.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath "$1") qt=$2 version=$3 runtime=$4
name=VarnWorker-$version-win64
zip_name=$PWD/dist/$name.zip
setup_name=$PWD/dist/$name-setup.exe
wine=wine64
command -v wine64 >/dev/null || wine=/usr/lib/wine/wine64
wineserver=wineserver
command -v wineserver >/dev/null || wineserver=/usr/lib/wine/wineserver

echo "-- The files"
stage=$out/stage/$name
rm -rf "$out/stage"
mkdir -p "$stage/platforms" "$stage/styles" "$stage/licenses"
cp "$out/app/VarnWorker.exe" "$out/cli/varn-logsearch.exe" "$runtime"/*.dll "$stage/"
cp "$qt/bin/Qt6Core.dll" "$qt/bin/Qt6Gui.dll" "$qt/bin/Qt6Widgets.dll" "$stage/"
cp "$qt/plugins/platforms/qwindows.dll" "$stage/platforms/"
cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$stage/styles/"
find "$stage" -name '*.exe' -o -name '*.dll' | xargs x86_64-w64-mingw32-strip --strip-unneeded
cp README.md LICENSE "$stage/"
qt_source=$(cat "$qt/share/licenses/debian-source-version")
cp "$qt/share/licenses/LGPL-3.0-only.txt" "$stage/licenses/Qt-LGPL-3.0.txt"
cp "$qt/share/licenses/GPL-3.0-only.txt" "$stage/licenses/Qt-GPL-3.0.txt"
cp "$qt/share/licenses/debian-copyright" "$stage/licenses/Qt-copyright.txt"
cp /usr/share/doc/gcc-mingw-w64-base/copyright "$stage/licenses/GCC-runtime-copyright.txt"
cp /usr/share/doc/mingw-w64-common/copyright "$stage/licenses/mingw-w64-copyright.txt"
sed -e "s/@QT_SOURCE_VERSION@/$qt_source/g" -e "s/@QT_VERSION@/${qt_source%%+*}/g" \
  packaging/windows/THIRD-PARTY.txt.in > "$stage/licenses/THIRD-PARTY.txt"

# Every DLL a program or DLL of the package imports is in the package or part of Windows
# (a DLL of wine's system folder, or an API set, which Windows' loader resolves).
system32=$WINEPREFIX/drive_c/windows/system32
missing=0
while read -r dll; do
  [[ $dll == api-ms-win-* || -n $(find "$stage" "$system32" -maxdepth 1 -iname "$dll" -print -quit) ]] && continue
  echo "imported but not in the package: $dll"; missing=1
done < <(find "$stage" -name '*.exe' -o -name '*.dll' | xargs x86_64-w64-mingw32-objdump -p |
         sed -n 's/^\tDLL Name: //p' | sort -u)
((missing == 0))

echo "-- $(basename "$zip_name")"
rm -f "$zip_name"
(cd "$out/stage" && zip -r -9 -q "$zip_name" "$name")
echo "$(du -k --apparent-size "$zip_name" | cut -f1) KiB, $(unzip -l "$zip_name" | tail -n 1 | awk '{print $2}') files" \
     "($(du -sk --apparent-size "$stage" | cut -f1) KiB unpacked)"

echo "-- $(basename "$setup_name")"
# makensis gets the files to install and to remove as two lists made from the folder, so the
# uninstaller removes exactly what the setup program wrote.
lists=$out/stage/nsis
mkdir -p "$lists"
: > "$lists/install.nsh"
: > "$lists/uninstall.nsh"
while read -r dir; do
  target='$INSTDIR'; [[ $dir != . ]] && target+="\\${dir//\//\\}"
  echo "SetOutPath \"$target\"" >> "$lists/install.nsh"
  find "$stage/$dir" -maxdepth 1 -type f | sort | while read -r file; do
    echo "File \"$(realpath "$file")\"" >> "$lists/install.nsh"
    echo "Delete \"$target\\$(basename "$file")\"" >> "$lists/uninstall.nsh"
  done
done < <(cd "$stage" && find . -type d | sed 's|^\./||' | sort)
# Folders, deepest first, after their files; RMDir leaves a folder that is not empty.
(cd "$stage" && find . -mindepth 1 -type d | sed 's|^\./||' | sort -r) | while read -r dir; do
  echo "RMDir \"\$INSTDIR\\${dir//\//\\}\"" >> "$lists/uninstall.nsh"
done
echo 'SetOutPath "$INSTDIR"' >> "$lists/install.nsh"
rm -f "$setup_name"
makensis -V2 -DVERSION="$version" -DFILES="$lists/install.nsh" -DUNFILES="$lists/uninstall.nsh" \
  -DICON="$PWD/packaging/icons/VarnWorker.ico" -DOUTFILE="$setup_name" \
  -DSIZE_KB="$(du -sk "$stage" | cut -f1)" packaging/windows/VarnWorker.nsi
echo "$(du -k --apparent-size "$setup_name" | cut -f1) KiB"

echo "-- The setup program under wine: silent install and uninstall, per user and for all users"
unix_path() { "$wine" winepath -u "$1" 2>/dev/null | tr -d '\r'; }
windows_env() { "$wine" cmd /c echo "%$1%" 2>/dev/null | tr -d '\r'; }
appdata=$(unix_path "$(windows_env APPDATA)")
settings=$appdata/VarnWorker.INI
check_mode() {  # MODE INSTALL_FOLDER REGISTRY_ROOT START_MENU_FOLDER
  local mode=$1 dir=$2 hive=$3 menu=$4 key='Software\Microsoft\Windows\CurrentVersion\Uninstall\VarnWorker'
  rm -rf "$dir"
  "$wine" "$setup_name" /S "/$mode"
  # Every file as packed, the uninstaller, the shortcut and the entry of the installed programs.
  # diff's status fails the check: 1 for a file changed, missing or added, 2 for trouble.
  diff -r --exclude=uninstall.exe "$stage" "$dir" || { echo "$mode: the installed files differ"; return 1; }
  [[ -f $dir/uninstall.exe && -f "$menu/Varn Worker.lnk" && -f "$menu/Varn Worker Investigation.lnk" ]] || { echo "$mode: no uninstaller or shortcuts"; return 1; }
  "$wine" reg query "$hive\\$key" /v QuietUninstallString 2>/dev/null | tr -d '\r' | grep -qF "uninstall.exe\" /$mode /S" ||
    { echo "$mode: not in the installed programs"; return 1; }
  "$wine" "$dir/varn-logsearch.exe" --version >/dev/null
  # The window has left its settings file and the user a file of their own in the folder.
  printf '[TForm1]\r\nLogOpenDir_Text=D:\\Logs\r\n' | tee "$settings" > "$out/stage/settings.ini"
  echo "mine" > "$dir/notes.txt"
  # The uninstaller copies itself elsewhere and returns at once: wait for wine to go idle.
  "$wine" "$dir/uninstall.exe" /S
  "$wineserver" -w
  [[ $(find "$dir" -type f) == "$dir/notes.txt" ]] || { echo "$mode: left behind:"; find "$dir" -type f; return 1; }
  [[ ! -e "$menu/Varn Worker.lnk" && ! -e "$menu/Varn Worker Investigation.lnk" ]] || { echo "$mode: a shortcut is left"; return 1; }
  ! "$wine" reg query "$hive\\$key" >/dev/null 2>&1 || { echo "$mode: still in the installed programs"; return 1; }
  cmp -s "$settings" "$out/stage/settings.ini" || { echo "$mode: the settings file changed"; return 1; }
  rm -rf "$dir" "$settings"
  echo "$mode: installed $(find "$stage" -type f | wc -l) files + uninstall.exe into $(basename "$(dirname "$dir")")/$(basename "$dir"), removed them"
}
check_mode CurrentUser "$(unix_path "$(windows_env LOCALAPPDATA)\\Programs\\Varn Worker")" HKCU \
  "$appdata/Microsoft/Windows/Start Menu/Programs"
check_mode AllUsers "$(unix_path "$(windows_env ProgramFiles)\\Varn Worker")" HKLM \
  "$(unix_path "$(windows_env ProgramData)")/Microsoft/Windows/Start Menu/Programs"
