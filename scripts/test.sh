#!/usr/bin/env bash
# Sets up, builds and runs every test: once as a plain build with warnings as errors, once under
# AddressSanitizer and UBSan. Then the plain binary runs under valgrind's memcheck, and every fuzz
# target gets a short run (FUZZ_SECONDS, 20 by default here). Compiles go through the compiler cache
# (scripts/ccache.sh).
#
# usage: test.sh [quick]   quick: only the plain build and its tests, for the inner loop of a change;
#                          the full check is the command without it.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-full}
case "$mode" in full | quick) ;; *) echo "usage: test.sh [quick]" >&2; exit 2 ;; esac
bash scripts/setup.sh
. scripts/ccache.sh
jobs=$(nproc)
variants=(plain sanitize)
[ "$mode" = quick ] && variants=(plain)
for variant in "${variants[@]}"; do
    dir=build/test-$variant
    sanitize=OFF; [ "$variant" = sanitize ] && sanitize=ON
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DAPP_WERROR=ON -DAPP_SANITIZE=$sanitize
    cmake --build "$dir" -j "$jobs"
    echo "== tests: $variant build"
    ASAN_OPTIONS=detect_leaks=1 ctest --test-dir "$dir" --output-on-failure -j "$jobs"
done
if [ "$mode" = quick ]; then
    echo "quick check passed: the plain build and its tests (bash scripts/test.sh runs every check)"
    exit 0
fi

echo "== valgrind memcheck: plain build"
bash scripts/valgrind.sh build/test-plain/loopgraph

echo "== fuzzing"
FUZZ_SECONDS=${FUZZ_SECONDS:-20} bash scripts/fuzz.sh
