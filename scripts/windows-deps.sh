#!/usr/bin/env bash
# Installs the Windows cross toolchain and Wine, and cross-builds static FreeType and ISA-L from
# Debian's own sources into build/win-deps/prefix (run as root), by the recipe of
# scripts/library-recipe.sh. Whatever the same recipe built is kept, so a second run only checks.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh dpkg-dev make nasm g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine wine64 \
    fonts-liberation2
export DEBIAN_FRONTEND=noninteractive
source scripts/library-recipe.sh

target=Windows
prefix=$root/build/win-deps/prefix
triplet=x86_64-w64-mingw32
toolchain=("$triplet-gcc-posix" "$triplet-ar" nasm)
# zlib (for compressed fonts) from the mingw sysroot, whose licence the zip carries, rather than
# FreeType's own copy; nothing else optional.
freetype_cmake=(cmake -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DWINDOWS_DEPS_PREFIX="$prefix"
                -DFT_DISABLE_ZLIB=OFF -DFT_REQUIRE_ZLIB=ON)
# Upstream's makefile for mingw, with nasm for its default yasm.
isal_make=(arch=mingw AS=nasm CC="ccache $triplet-gcc-posix" AR="$triplet-ar")
# The C++ runtime comes with the compiler, the C runtime and winpthreads with mingw-w64.
licences=("zlib:/usr/share/doc/libz-mingw-w64-dev/copyright"
          "mingw-w64:/usr/share/doc/mingw-w64-x86-64-dev/copyright"
          "gcc:/usr/share/doc/g++-mingw-w64-x86-64-posix/copyright")

# libspng was linked in before the program wrote its own PNG container; a prefix from then keeps no trace.
rm -f "$prefix"/.libspng-* "$prefix/lib/libspng.a" "$prefix/include/spng.h" "$prefix/lib/pkgconfig/spng.pc"
build_libraries
