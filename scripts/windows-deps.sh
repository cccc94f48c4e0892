#!/usr/bin/env bash
# Installs the Windows cross toolchain and Wine, and cross-builds static FreeType and ISA-L from
# Debian's own sources into build/win-deps/prefix (run as root). Whatever is already there is kept,
# so a second run only checks.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
deps=$root/build/win-deps
prefix=$deps/prefix
triplet=x86_64-w64-mingw32
toolchain=$root/cmake/mingw-w64.cmake
source scripts/debian-source.sh

# Prefer the FreeType the Linux build links, so both programs rasterise glyphs identically.
freetype_versions=("$(linux_version libfreetype6)" 2.12.1+dfsg-5+deb12u4 2.12.1+dfsg-5+deb12u3 2.12.1+dfsg-5)
# The ISA-L the Linux build links (Debian 12's), so both programs deflate the picture alike.
isal_versions=("$(linux_version libisal2)" 2.30.0-5)

bash scripts/setup.sh dpkg-dev make nasm g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine wine64 \
    fonts-liberation2
export DEBIAN_FRONTEND=noninteractive
. scripts/ccache.sh

mkdir -p "$prefix/lib" "$prefix/include"
# libspng was linked in before the program wrote its own PNG container; a prefix from then keeps no trace.
rm -f "$prefix"/.libspng-* "$prefix/lib/libspng.a" "$prefix/include/spng.h" "$prefix/lib/pkgconfig/spng.pc"

fetch_source freetype "${freetype_versions[@]}"
version=$src_version dir=$src_dir freetype_dir=$src_dir
stamp=$prefix/.freetype-$version
if [ ! -e "$stamp" ]; then
    echo "Cross-building FreeType $version"
    # zlib (for compressed fonts) from the mingw sysroot, whose licence the zip carries, rather than
    # FreeType's own copy; nothing else optional.
    cmake -S "$dir" -B "$deps/build/freetype" -G Ninja -Wno-dev \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DWINDOWS_DEPS_PREFIX="$prefix" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF \
        -DFT_DISABLE_ZLIB=OFF -DFT_REQUIRE_ZLIB=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_BZIP2=ON \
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
    echo "Cross-building ISA-L $version"
    # Upstream's own makefile for mingw, with nasm for its default yasm. It builds in the source tree,
    # which is ours alone. Only its tools would use threads, and its probe for them fails noisily.
    isal_make=(make -C "$dir" -f Makefile.unx arch=mingw AS=nasm CC="ccache $triplet-gcc-posix" AR="$triplet-ar"
               have_threads=n)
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

# The executable carries these libraries inside it, so their licences go wherever it goes: Debian's
# copyright file of each, for the zip's licenses folder. The C++ runtime comes with the compiler,
# the C runtime and winpthreads with mingw-w64.
licenses=$prefix/share/licenses
rm -rf "$licenses"
for entry in "freetype:$freetype_dir/debian/copyright" "isa-l:$isal_dir/debian/copyright" \
             "zlib:/usr/share/doc/libz-mingw-w64-dev/copyright" \
             "mingw-w64:/usr/share/doc/mingw-w64-x86-64-dev/copyright" \
             "gcc:/usr/share/doc/g++-mingw-w64-x86-64-posix/copyright"; do
    mkdir -p "$licenses/${entry%%:*}"
    cp "${entry#*:}" "$licenses/${entry%%:*}/copyright"
done
