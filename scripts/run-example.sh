#!/usr/bin/env bash
# Sets up, builds the release binary and runs it on the shipped example in a scratch folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
. scripts/ccache.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DAPP_TESTS=OFF
cmake --build build/release
mkdir -p out/example
cp examples/Data.txt out/example/Data.txt
cd out/example
../../build/release/loopgraph
echo "Picture: $(pwd)/graph.png"
