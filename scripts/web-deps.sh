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
stamp=$prefix/.freetype-$version-wasm-eh-truetype
if [ ! -e "$stamp" ]; then
    echo "Building FreeType $version for WebAssembly"
    # The shipped faces are plain TrueType: no compressed fonts, no PNG glyphs, no shaping. FreeType's
    # rasteriser longjmps; the program links WebAssembly exceptions, and emscripten 3.1.69 then wants
    # setjmp built on them too (with its JavaScript longjmp instead, the link finds no emscripten_longjmp).
    # Only the modules that load and render those faces are registered, so that the linker leaves the
    # others out: the driver of every other font format, the hinters (the program loads its glyphs
    # unhinted) and the other renderers made up 270 kB of the 680 kB of WebAssembly code, which the
    # engine reads through before every run.
    cat >"$dir/include/freetype/config/ftmodule.h" <<'MODULES'
FT_USE_MODULE( FT_Driver_ClassRec, tt_driver_class )
FT_USE_MODULE( FT_Module_Class, sfnt_module_class )
FT_USE_MODULE( FT_Renderer_Class, ft_smooth_renderer_class )
MODULES
    rm -rf "$deps/build/freetype"
    emcmake cmake -S "$dir" -B "$deps/build/freetype" -G Ninja -Wno-dev -DCMAKE_C_FLAGS=-fwasm-exceptions \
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
    # the callee's signature exactly, and wasm-opt rejects the program: the aliases are made to agree.
    # Each substitution names one declaration or wrapper as released, in either layout (2.31 reformatted
    # the file), and leaves a fixed one alone.
    # adler32_base counted its length in 32 bits up to 2.30; its aliases are fixed only where it does.
    adler32_32bit=0
    grep -Eq 'adler32_base\(.*uint32_t length' "$dir/igzip/adler32_base.c" && adler32_32bit=1
    ADLER32_32BIT=$adler32_32bit perl -0pi -e '
        $ENV{ADLER32_32BIT} and s/uint32_t\s+adler32_base\s*\(\s*uint32_t\s+init,\s*const\s+unsigned\s+char\s*\*\s*buf,\s*uint64_t\s+len\s*\);/uint32_t adler32_base(uint32_t adler32, uint8_t *start, uint32_t length);/;
        $ENV{ADLER32_32BIT} and s/return\s+adler32_base\s*\(\s*init,\s*buf,\s*len\s*\);/for (; len > UINT32_MAX; buf += UINT32_MAX, len -= UINT32_MAX)\n\t\tinit = adler32_base(init, (uint8_t *) buf, UINT32_MAX);\n\treturn adler32_base(init, (uint8_t *) buf, (uint32_t) len);/;
        s/void\s+set_long_icf_fg(_base)?\s*\(\s*uint8_t\s*\*\s*next_in,\s*uint8_t\s*\*\s*end_in,\s*struct\s+deflate_icf\s*\*\s*match_lookup,\s*struct\s+level_buf\s*\*\s*level_buf\s*\)/void set_long_icf_fg$1(uint8_t *next_in, uint64_t processed, uint64_t input_size,\n\t\t\t  struct deflate_icf *match_lookup)/g;
        s/set_long_icf_fg_base\s*\(\s*next_in,\s*end_in,\s*match_lookup,\s*level_buf\s*\);/set_long_icf_fg_base(next_in, processed, input_size, match_lookup);/;
        s/void\s+gen_icf_map_h1_base\s*\(/uint64_t gen_icf_map_h1_base(/;
        s/void\s+gen_icf_map_lh1\s*\(\s*struct\s+isal_zstream\s*\*\s*stream,\s*struct\s+deflate_icf\s*\*\s*matches_icf_lookup,\s*uint64_t\s+input_size\s*\)\s*\{\s*gen_icf_map_h1_base/uint64_t gen_icf_map_lh1(struct isal_zstream *stream,\n\t\t\t struct deflate_icf *matches_icf_lookup, uint32_t input_size)\n{\n\treturn gen_icf_map_h1_base/;
    ' "$dir/igzip/igzip_base_aliases.c"
    isal_make=(make -C "$dir" -f Makefile.unx arch=noarch CC=emcc AR=emar have_threads=n)
    "${isal_make[@]}" -j 2 lib >/dev/null
    rm -f "$dir/isa-l.h"
    "${isal_make[@]}" isa-l.h >/dev/null
    # Laid out as Debian's libisal-dev: isa-l.h includes the headers of every unit from isa-l/.
    rm -rf "$prefix/include/isa-l" "$prefix/include/isa-l.h"
    mkdir -p "$prefix/include/isa-l"
    cp "$dir/isa-l.h" "$prefix/include/isa-l.h"
    for header in $(sed -n 's/^#include <isa-l\/\(.*\)>$/\1/p' "$dir/isa-l.h"); do
        cp "$dir/include/$header" "$prefix/include/isa-l/$header"
    done
    # Two more that 2.30 installs and later releases no longer have.
    for header in types.h test.h; do
        [ ! -e "$dir/include/$header" ] || cp "$dir/include/$header" "$prefix/include/isa-l/$header"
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
