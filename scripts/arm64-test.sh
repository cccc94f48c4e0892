#!/usr/bin/env bash
# Cross-builds for arm64 and runs the whole test suite under qemu-user (run as root). This machine runs
# no arm64 binary on its own (no binfmt_misc), so each test, and each program a test starts, runs through
# qemu-aarch64-static (cmake/aarch64-linux-gnu.cmake). Then builds build/package/loopgraph_VERSION_arm64.deb
# twice, lintian-clean and byte-identical (scripts/package-twice.sh arm64), and runs the program that
# package holds on the worked example under qemu: the exact expected output, and a graph.png that decodes.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
bash scripts/setup.sh python3
bash scripts/arm64-deps.sh
. scripts/ccache.sh
isal_libs=$root/build/arm64-deps/isal/usr/lib/aarch64-linux-gnu

echo "== arm64 build"
cmake -S . -B build/arm64 -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/aarch64-linux-gnu.cmake" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DAPP_WERROR=ON >/dev/null
cmake --build build/arm64 -j 2
echo "== tests: arm64 build under qemu-user"
ctest --test-dir build/arm64 --output-on-failure -j "$(nproc)"

echo "== arm64 package"
bash scripts/package-twice.sh arm64
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/deb-arm64/CMakeCache.txt)
deb=build/package/loopgraph_${version}_arm64.deb

echo "== the packaged program on the worked example, under qemu-user"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work/root"
mkdir "$work/example"
cp examples/Data.txt "$work/example/Data.txt"
status=0
(cd "$work/example" && exec qemu-aarch64-static -E "LD_LIBRARY_PATH=$isal_libs" "$work/root/usr/bin/loopgraph") \
    >"$work/stdout" 2>"$work/stderr" || status=$?
fail() { echo "arm64 test: $*" >&2; exit 1; }
[ "$status" -eq 0 ] || { cat "$work/stderr"; fail "exit status $status"; }
[ ! -s "$work/stderr" ] || { cat "$work/stderr"; fail "something on standard error"; }
cmp "$work/stdout" examples/expected-output.txt || fail "standard output differs from examples/expected-output.txt"
python3 scripts/check-png.py "$work/example/graph.png" 800 1060
echo "arm64 test: $(basename "$deb") is reproducible and lintian-clean, and its program passes the suite and" \
     "runs the worked example under qemu-user"
