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

# The version of a library the Linux build links: the native one's, as other architectures may be
# installed too.
linux_version() {
    dpkg-query -W -f='${source:Version}' "$1:$(dpkg --print-architecture)" 2>/dev/null || true
}
# Prefer the FreeType the Linux build links, so both programs rasterise glyphs identically.
freetype_versions=("$(linux_version libfreetype6)" 2.12.1+dfsg-5+deb12u4 2.12.1+dfsg-5+deb12u3 2.12.1+dfsg-5)
# The ISA-L the Linux build links (Debian 12's), so both programs deflate the picture alike.
isal_versions=("$(linux_version libisal2)" 2.30.0-5)

bash scripts/setup.sh dpkg-dev make nasm g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine wine64 \
    fonts-liberation2
export DEBIAN_FRONTEND=noninteractive
. scripts/ccache.sh

# Source packages come from the same Debian suites as the binary ones.
enable_deb_src() {
    local list=/etc/apt/sources.list.d/loopgraph-deb-src.sources
    [ -e "$list" ] && return 1
    local file
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -e "$file" ] || continue
        grep -q '^URIs:.*debian' "$file" || continue
        grep -q '^Types:.*deb-src' "$file" && continue
        sed 's/^Types: *deb *$/Types: deb-src/' "$file" >>"$list"
        echo >>"$list"
    done
    if [ -f /etc/apt/sources.list ]; then
        grep -E '^deb [^#]*debian' /etc/apt/sources.list | sed 's/^deb /deb-src /' \
            >/etc/apt/sources.list.d/loopgraph-deb-src.list || true
    fi
    touch "$list"
}

# Unpacks the first of the given versions that the archive still serves, with Debian's patches applied,
# into build/win-deps/src; sets src_version and src_dir.
sources_refreshed=false
get_source() {
    local package=$1 version=$2 into=$deps/src/$package-$2
    src_dir=$(find "$into" -mindepth 1 -maxdepth 1 -type d 2>/dev/null | head -n1)
    [ -n "$src_dir" ] && return 0
    rm -rf "$into"
    mkdir -p "$into"
    (cd "$into" && apt-get source -qq "$package=$version" >/dev/null 2>&1) || return 1
    src_dir=$(find "$into" -mindepth 1 -maxdepth 1 -type d | head -n1)
}
fetch_source() {
    local package=$1 version
    shift
    for version in "$@"; do
        [ -n "$version" ] || continue
        src_version=$version
        get_source "$package" "$version" && return 0
        if [ "$sources_refreshed" = false ]; then
            enable_deb_src || true
            apt-get update -qq
            sources_refreshed=true
            get_source "$package" "$version" && return 0
        fi
        echo "source $package=$version is not in the archive, trying an older one" >&2
        rm -rf "$deps/src/$package-$version"
    done
    echo "no source of $package could be fetched" >&2
    exit 1
}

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
