#!/usr/bin/env bash
# Builds loopgraph for WebAssembly (run as root): the console program under Node.js in build/node
# (`node build/node/loopgraph.js` in a folder that holds Data.txt) and the page in build/web, a static
# folder that any static server serves (`python3 -m http.server -d build/web`).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
bash scripts/web-deps.sh
export NODE_PATH=/usr/share/nodejs
. scripts/ccache.sh
ccache_for_emscripten
prefix=$root/build/web-deps/prefix

echo "== WebAssembly build"
emcmake cmake -S . -B build/wasm -G Ninja -DCMAKE_BUILD_TYPE=Release -DAPP_TESTS=OFF -DAPP_WERROR=ON \
    -DCMAKE_FIND_ROOT_PATH="$prefix" >/dev/null
cmake --build build/wasm -j 2

# What both folders ship beside the program: the two faces, and the licences of the faces and of the
# libraries inside the WebAssembly.
ship_shared() {
    local into=$1
    mkdir -p "$into/fonts"
    cp /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf "$into/fonts/"
    rm -rf "$into/licenses"
    cp -r "$prefix/share/licenses" "$into/licenses"
    cp LICENSE "$into/LICENSE"
}

node_dir=build/node
rm -rf "$node_dir"
mkdir -p "$node_dir"
cp build/wasm/loopgraph.js "$node_dir/"
ship_shared "$node_dir"
# The tests and the bench start a program by its path; this one starts Node on the script, wherever
# the tests copy it.
printf '#!/bin/sh\nexec node %s "$@"\n' "$root/$node_dir/loopgraph.js" >"$node_dir/loopgraph"
chmod +x "$node_dir/loopgraph"

web_dir=build/web
rm -rf "$web_dir"
mkdir -p "$web_dir"
cp web/index.html web/style.css web/app.js web/worker.js web/png-top.js web/sw.js web/icon.svg "$web_dir/"
cp build/wasm/loopgraph-web.js build/wasm/loopgraph-web.wasm "$web_dir/"
cp examples/Data.txt "$web_dir/example.txt"
ship_shared "$web_dir"
echo "$node_dir: $(cd "$node_dir" && find . -type f | LC_ALL=C sort | xargs)"
echo "$web_dir: $(du -sb "$web_dir" | cut -f1) bytes in $(find "$web_dir" -type f | wc -l) files"
