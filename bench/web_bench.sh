#!/usr/bin/env bash
# The WebAssembly build against the native one: the bench matrix through `node build/node/loopgraph.js`
# (started once per run, as a user's would be) and through the native release build, in pairs
# (bench/matrix.sh prints the ratios, node / native, after checking that both print the same report and
# draw the same pixels); then the size of the page's files, and the page's first run of the worked
# example from a cold load (a new browser profile) on a local server.
#
#   bash bench/web_bench.sh       (CASES, ROUNDS and the like go to bench/matrix.sh; SKIP_BUILD=1 keeps
#                                  build/web and build/node as they are)
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/ccache.sh
[ -n "${SKIP_BUILD:-}" ] || bash scripts/web-build.sh >/dev/null
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DAPP_TESTS=OFF -DAPP_BENCH=ON >/dev/null
cmake --build build/release -j2 >/dev/null

echo "== the bench matrix: node build/node/loopgraph.js against build/release/loopgraph"
BINARY=build/node/loopgraph BASELINE=build/release/loopgraph bash bench/matrix.sh

echo
echo "== the page's files"
(cd build/web && find . -type f -printf '%s %p\n' | sort -k2 | awk '{ total += $1; printf "%10d  %s\n", $1, $2 }
    END { printf "%10d  in all\n", total }')

echo
echo "== the page's first run of the worked example, from a cold load"
/usr/bin/python3 bench/web_first_run.py
