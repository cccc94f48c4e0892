#!/usr/bin/env bash
# Cross-builds the static Windows executable, packs it with README, LICENSE and the licences of the
# libraries inside it as build/package/loopgraph-VERSION-win64.zip, checks that it needs no DLL beyond
# Windows' own, and runs the executable unpacked from that zip under Wine side by side with the Linux build: same exit status,
# same bytes (run as root). The zip is reproducible like the Debian package: stamped with
# SOURCE_DATE_EPOCH (scripts/release-time.sh unless the caller sets it), and packed twice to prove it.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
# The zip keeps each file's mode, and the time of each in local time.
umask 022
export TZ=UTC0
bash scripts/setup.sh python3
bash scripts/windows-deps.sh
. scripts/ccache.sh

echo "== Windows build"
cmake -S . -B build/windows -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DAPP_TESTS=OFF -DAPP_WERROR=ON >/dev/null
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/windows/CMakeCache.txt)
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(bash scripts/release-time.sh "$version")}
export SOURCE_DATE_EPOCH
echo "SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH ($(date -u -d "@$SOURCE_DATE_EPOCH" '+%F %T UTC'))"
cmake --build build/windows -j 2
zip=build/package/loopgraph-$version-win64.zip
rm -f "$zip"
cpack --config build/windows/CPackConfig.cmake -G ZIP -B "$root/build/package" >/dev/null
[ -f "$zip" ] || { echo "cpack did not write $zip" >&2; exit 1; }
# Packed again a second later, the zip must come out the same, and every file in it must carry the
# release's time: neither the time of building nor that of packing may get in.
sleep 1
again=$root/build/windows-zip-again
rm -rf "$again"
cpack --config build/windows/CPackConfig.cmake -G ZIP -B "$again" >/dev/null
if ! cmp -s "$zip" "$again/$(basename "$zip")"; then
    bash scripts/setup.sh diffoscope-minimal
    diffoscope --text - "$zip" "$again/$(basename "$zip")" | head -n 200 || true
    echo "two packings of $zip differ" >&2
    exit 1
fi
python3 - "$zip" <<'PY'
import os, sys, time, zipfile
# A zip keeps times to two seconds.
want = time.gmtime(int(os.environ["SOURCE_DATE_EPOCH"]) // 2 * 2)[:6]
with zipfile.ZipFile(sys.argv[1]) as archive:
    wrong = [f"{entry.filename} {entry.date_time}" for entry in archive.infolist() if entry.date_time != want]
if wrong:
    sys.exit(f"{sys.argv[1]}: not stamped {want}: " + ", ".join(wrong))
PY
echo "$zip: reproducible, sha256 $(sha256sum "$zip" | cut -d' ' -f1)"
# What a Windows user gets is what is tested: the executable as the zip holds it.
unpacked=$root/build/windows-unpacked
rm -rf "$unpacked"
mkdir -p "$unpacked"
(cd "$unpacked" && cmake -E tar xf "$root/$zip")
top=loopgraph-$version-win64
contents=$(cd "$unpacked/$top" && find . -type f | LC_ALL=C sort | xargs)
expected="./LICENSE ./README.md ./licenses/freetype/copyright ./licenses/gcc/copyright ./licenses/isa-l/copyright"
expected+=" ./licenses/mingw-w64/copyright ./licenses/zlib/copyright ./loopgraph.exe"
[ "$contents" = "$expected" ] || { echo "$zip holds $contents" >&2; exit 1; }
echo "$zip: $top/ holds $contents"
exe=$unpacked/$top/loopgraph.exe

# Anything outside this list would have to be shipped next to the executable.
system_dlls='^(kernel32|msvcrt|ucrtbase|api-ms-win-[a-z0-9-]+|user32|gdi32|advapi32|shell32|ole32|oleaut32|ws2_32|bcrypt|ntdll)\.dll$'
imports=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p')
foreign=$(echo "$imports" | tr 'A-Z' 'a-z' | grep -Ev "$system_dlls" || true)
if [ -n "$foreign" ]; then
    echo "loopgraph.exe imports DLLs that Windows does not have:" $foreign >&2
    exit 1
fi
echo "imports only system DLLs:" $imports

# The Linux side of the comparison: the same plain build that scripts/test.sh makes.
cmake -S . -B build/test-plain -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DAPP_WERROR=ON -DAPP_SANITIZE=OFF \
    >/dev/null
cmake --build build/test-plain -j 2

# A Windows whose Arial is Liberation Sans, the face the Linux side is pinned to.
font_dir=/usr/share/fonts/truetype/liberation2
export WINEPREFIX=$root/build/wine-prefix WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='
unset DISPLAY WAYLAND_DISPLAY
if [ ! -e "$WINEPREFIX/system.reg" ]; then
    echo "Creating the Wine prefix"
    wineboot -i >/dev/null 2>&1
    wineserver -w
fi
fonts=$WINEPREFIX/drive_c/windows/Fonts
cp "$font_dir/LiberationSans-Regular.ttf" "$fonts/arial.ttf"
cp "$font_dir/LiberationSans-Bold.ttf" "$fonts/arialbd.ttf"

echo "== tests: Windows build under Wine against the Linux build"
# One server for all the runs, so each one does not pay for starting Wine anew.
wineserver -p
trap 'wineserver -k || true' EXIT
LOOPGRAPH_WINDOWS_EXE=$exe LOOPGRAPH_PARITY_FONT_DIR=$font_dir \
    build/test-plain/loopgraph_tests --gtest_filter='WindowsBuild.*:WindowsConsole.*' --gtest_brief=1
