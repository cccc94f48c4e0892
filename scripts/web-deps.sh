#!/usr/bin/env bash
# Installs Debian's emscripten and builds static FreeType and ISA-L for WebAssembly from Debian's own
# sources into build/web-deps/prefix (run as root), the way scripts/windows-deps.sh does for Windows.
# Whatever is already there is kept, so a second run only checks.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
deps=$root/build/web-deps
prefix=$deps/prefix
source scripts/debian-source.sh

# The FreeType and ISA-L the Linux build links, so that both programs rasterise glyphs alike and the
# deflate is the same code, only portable C rather than assembly.
freetype_versions=("$(linux_version libfreetype6)" 2.12.1+dfsg-5+deb12u4 2.12.1+dfsg-5+deb12u3 2.12.1+dfsg-5)
isal_versions=("$(linux_version libisal2)" 2.30.0-5)

bash scripts/setup.sh dpkg-dev make emscripten fonts-dejavu-core
export DEBIAN_FRONTEND=noninteractive
# emscripten's own tools find Debian's acorn and the like only through NODE_PATH.
export NODE_PATH=/usr/share/nodejs

mkdir -p "$prefix/lib" "$prefix/include"

fetch_source freetype "${freetype_versions[@]}"
version=$src_version dir=$src_dir freetype_dir=$src_dir
stamp=$prefix/.freetype-$version
if [ ! -e "$stamp" ]; then
    echo "Building FreeType $version for WebAssembly"
    # The shipped faces are plain TrueType: no compressed fonts, no PNG glyphs, no shaping.
    emcmake cmake -S "$dir" -B "$deps/build/freetype" -G Ninja -Wno-dev \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF \
        -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_BZIP2=ON \
        -DFT_DISABLE_BROTLI=ON -DFT_DISABLE_HARFBUZZ=ON >/dev/null
    cmake --build "$deps/build/freetype" -j 2 >/dev/null
    cmake --install "$deps/build/freetype" >/dev/null
    rm -f "$prefix"/.freetype-*
    touch "$stamp"
fi

fetch_source libisal "${isal_versions[@]}"
version=$src_version dir=$src_dir isal_dir=$src_dir
stamp=$prefix/.libisal-$version
if [ ! -e "$stamp" ]; then
    echo "Building ISA-L $version for WebAssembly"
    # Upstream's portable build. Its aliases of the portable functions declare three of them with other
    # parameters than their definitions; a C linker lets that pass, but a WebAssembly call must match
    # the callee's signature exactly, and wasm-opt rejects the program. The patch makes them agree.
    patch -d "$dir" -p1 --forward --batch <scripts/web/isal-noarch-prototypes.patch >/dev/null ||
        grep -q 'adler32_base counts in 32 bits' "$dir/igzip/igzip_base_aliases.c"
    isal_make=(make -C "$dir" -f Makefile.unx arch=noarch CC=emcc AR=emar have_threads=n)
    "${isal_make[@]}" -j 2 lib >/dev/null
    rm -f "$dir/isa-l.h"
    "${isal_make[@]}" isa-l.h >/dev/null
    # Laid out as Debian's libisal-dev: isa-l.h includes the headers of every unit from isa-l/.
    rm -rf "$prefix/include/isa-l" "$prefix/include/isa-l.h"
    mkdir -p "$prefix/include/isa-l"
    cp "$dir/isa-l.h" "$prefix/include/isa-l.h"
    for header in $(sed -n 's/^#include <isa-l\/\(.*\)>$/\1/p' "$dir/isa-l.h") types.h test.h; do
        cp "$dir/include/$header" "$prefix/include/isa-l/$header"
    done
    cp "$dir/bin/isa-l.a" "$prefix/lib/libisal.a"
    rm -f "$prefix"/.libisal-*
    touch "$stamp"
fi

# The WebAssembly carries these libraries and emscripten's C and C++ runtimes inside it, and the page
# ships the DejaVu faces, so their licences go wherever it goes: Debian's copyright file of each.
licenses=$prefix/share/licenses
rm -rf "$licenses"
for entry in "freetype:$freetype_dir/debian/copyright" "isa-l:$isal_dir/debian/copyright" \
             "emscripten:/usr/share/doc/emscripten/copyright" \
             "dejavu:/usr/share/doc/fonts-dejavu-core/copyright"; do
    mkdir -p "$licenses/${entry%%:*}"
    cp "${entry#*:}" "$licenses/${entry%%:*}/copyright"
done
