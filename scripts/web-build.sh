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

# What both folders ship beside the program: the licences of the faces and of the libraries inside the
# WebAssembly, and loopgraph's own; and the two faces.
ship_licences() {
    rm -rf "$1/licenses"
    cp -r "$prefix/share/licenses" "$1/licenses"
    cp LICENSE "$1/LICENSE"
}
# The page's copies end in .txt: a file with no extension goes out as application/octet-stream, which a
# browser told nosniff downloads rather than shows.
ship_licences_as_text() {
    ship_licences "$1"
    mv "$1/LICENSE" "$1/LICENSE.txt"
    find "$1/licenses" -type f -name copyright -exec mv {} {}.txt \;
}
ship_faces() {
    mkdir -p "$1/fonts"
    cp /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf "$1/fonts/"
}

node_dir=build/node
rm -rf "$node_dir"
mkdir -p "$node_dir"
cp build/wasm/loopgraph.js "$node_dir/"
ship_faces "$node_dir"
ship_licences "$node_dir"
# The tests and the bench start a program by its path; this one starts Node on the script, wherever
# the tests copy it.
printf '#!/bin/sh\nexec node %s "$@"\n' "$root/$node_dir/loopgraph.js" >"$node_dir/loopgraph"
chmod +x "$node_dir/loopgraph"

# The page: what a run loads lies in a folder named by the hash of its contents, so that a tab open on
# one build never loads a file of another. Only what a user's address names stays put: index.html, the
# service worker, the manifest and icon, the licences.
web_dir=build/web
rm -rf "$web_dir" build/web-assets
mkdir -p "$web_dir" build/web-assets
# Every module of the page and of its workers, and its style: all of web/ but the Node program's pre-js
# and the service worker, which stays at the top, where its scope is the page's.
for file in web/*.js web/style.css; do
    case ${file##*/} in node-pre.js | sw.js) ;; *) cp "$file" build/web-assets/ ;; esac
done
cp build/wasm/loopgraph-web.js build/wasm/loopgraph-web.wasm build/web-assets/
cp examples/Data.txt build/web-assets/example.txt
ship_faces build/web-assets
version=v-$(cd build/web-assets && find . -type f | LC_ALL=C sort | xargs sha256sum | sha256sum | cut -c1-16)
mv build/web-assets "$web_dir/$version"
sed "s|@ASSETS@|$version|g" web/index.html >"$web_dir/index.html"
cp web/icon.svg web/manifest.webmanifest "$web_dir/"
ship_licences_as_text "$web_dir"
files=$(cd "$web_dir" && find "$version" -type f | LC_ALL=C sort | sed 's/.*/"&"/' | paste -sd, -)
{
    printf 'const build = { version: "%s", files: ["./", "index.html", "manifest.webmanifest", "icon.svg", %s] };\n' \
        "$version" "$files"
    cat web/sw.js
} >"$web_dir/sw.js"
# The page's policy as a header too, for the hosts that read a _headers file (Netlify, Cloudflare
# Pages): only a header reaches the workers, and only a header can forbid framing. The build's folder may
# be cached for good, since its name changes with what is in it; what keeps its name from build to build
# (index.html, the service worker, the manifest) is asked again every time, or a browser keeps the last
# build's for as long as it guesses from its age. No two rules name the same header: a host joins them.
policy=$(tr '\n' ' ' <web/index.html | sed -n 's/.*http-equiv="Content-Security-Policy" *content="\([^"]*\)".*/\1/p')
[ -n "$policy" ] || { echo "web-build: no Content-Security-Policy in web/index.html" >&2; exit 1; }
{
    printf '/*\n  Content-Security-Policy: %s; frame-ancestors '"'none'"'\n  X-Content-Type-Options: nosniff\n  Referrer-Policy: no-referrer\n' \
        "$policy"
    printf '/%s/*\n  Cache-Control: public, max-age=31536000, immutable\n' "$version"
    for path in / /index.html /sw.js /manifest.webmanifest; do
        printf '%s\n  Cache-Control: no-cache\n' "$path"
    done
    # The licences hold names in UTF-8, which a browser reads as Windows-1252 from a bare text/plain.
    for path in /LICENSE.txt '/licenses/*'; do
        printf '%s\n  Content-Type: text/plain; charset=utf-8\n' "$path"
    done
} >"$web_dir/_headers"
echo "$node_dir: $(cd "$node_dir" && find . -type f | LC_ALL=C sort | xargs)"
echo "$web_dir: $(du -sb "$web_dir" | cut -f1) bytes in $(find "$web_dir" -type f | wc -l) files, version $version"
