#!/usr/bin/env bash
# Sets up, builds and runs every test: once as a plain build with warnings as errors, once under
# AddressSanitizer and UBSan. Then the plain binary runs under valgrind's memcheck, and every fuzz
# target gets a short run (FUZZ_SECONDS, 20 by default here).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)
for variant in plain sanitize; do
    dir=build/test-$variant
    sanitize=OFF; [ "$variant" = sanitize ] && sanitize=ON
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DAPP_WERROR=ON -DAPP_SANITIZE=$sanitize
    cmake --build "$dir" -j "$jobs"
    echo "== tests: $variant build"
    ASAN_OPTIONS=detect_leaks=1 ctest --test-dir "$dir" --output-on-failure -j "$jobs"
done

echo "== valgrind memcheck: plain build"
bash scripts/valgrind.sh build/test-plain/loopgraph

echo "== fuzzing"
FUZZ_SECONDS=${FUZZ_SECONDS:-20} bash scripts/fuzz.sh
