#!/usr/bin/env bash
# Installs Debian's emscripten and builds static FreeType, ISA-L and libdeflate for WebAssembly from
# Debian's own sources into build/web-deps/prefix (run as root), by the recipe of scripts/library-recipe.sh, as
# scripts/windows-deps.sh does for Windows. Whatever the same recipe built is kept, so a second run only
# checks.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh dpkg-dev make emscripten fonts-dejavu-core
export DEBIAN_FRONTEND=noninteractive
source scripts/library-recipe.sh
# emscripten's own tools find Debian's acorn and the like only through NODE_PATH.
export NODE_PATH=/usr/share/nodejs
ccache_for_emscripten

target=WebAssembly
prefix=$root/build/web-deps/prefix
toolchain=(emcc emar "$(em-config LLVM_ROOT)/clang")
# The shipped faces are plain TrueType: no compressed fonts, no PNG glyphs, no shaping. FreeType's
# rasteriser longjmps; the program links WebAssembly exceptions, and emscripten 3.1.69 then wants setjmp
# built on them too (with its JavaScript longjmp instead, the link finds no emscripten_longjmp).
freetype_cmake=(emcmake cmake -DCMAKE_C_FLAGS=-fwasm-exceptions -DFT_DISABLE_ZLIB=ON)
# Upstream's portable build: ISA-L's deflate as plain C. Each compile writes its dependency file, which
# the compiler cache reads (scripts/ccache.sh).
isal_make=(arch=noarch CC="ccache emcc -MD" AR=emar)
# libdeflate for its CRC-32 alone, a table method that WebAssembly runs four times as fast as ISA-L's
# portable one (bench/README.md); ISA-L's deflate stays.
libdeflate_cc=(ccache emcc -MD)
libdeflate_ar=(emar)
# emscripten's C and C++ runtimes are inside the WebAssembly, and the page ships the DejaVu faces.
licences=("emscripten:/usr/share/doc/emscripten/copyright" "dejavu:/usr/share/doc/fonts-dejavu-core/copyright")

# Only the modules that load and render those faces are registered, so that the linker leaves the others
# out: the driver of every other font format, the hinters (the program loads its glyphs unhinted) and the
# other renderers made up 270 kB of the 680 kB of WebAssembly code, which the engine reads through before
# every run.
prepare_freetype() {
    cat >include/freetype/config/ftmodule.h <<'MODULES'
FT_USE_MODULE( FT_Driver_ClassRec, tt_driver_class )
FT_USE_MODULE( FT_Module_Class, sfnt_module_class )
FT_USE_MODULE( FT_Renderer_Class, ft_smooth_renderer_class )
MODULES
}

# ISA-L's aliases of the portable functions declare three of them with other parameters than their
# definitions; a C linker lets that pass, but a WebAssembly call must match the callee's signature
# exactly, and wasm-opt rejects the program: the aliases are made to agree. Each substitution names one
# declaration or wrapper as released, in either layout (2.31 reformatted the file), and leaves a fixed one
# alone.
prepare_isal() {
    # adler32_base counted its length in 32 bits up to 2.30; its aliases are fixed only where it does.
    local adler32_32bit=0
    grep -Eq 'adler32_base\(.*uint32_t length' igzip/adler32_base.c && adler32_32bit=1
    ADLER32_32BIT=$adler32_32bit perl -0pi -e '
        $ENV{ADLER32_32BIT} and s/uint32_t\s+adler32_base\s*\(\s*uint32_t\s+init,\s*const\s+unsigned\s+char\s*\*\s*buf,\s*uint64_t\s+len\s*\);/uint32_t adler32_base(uint32_t adler32, uint8_t *start, uint32_t length);/;
        $ENV{ADLER32_32BIT} and s/return\s+adler32_base\s*\(\s*init,\s*buf,\s*len\s*\);/for (; len > UINT32_MAX; buf += UINT32_MAX, len -= UINT32_MAX)\n\t\tinit = adler32_base(init, (uint8_t *) buf, UINT32_MAX);\n\treturn adler32_base(init, (uint8_t *) buf, (uint32_t) len);/;
        s/void\s+set_long_icf_fg(_base)?\s*\(\s*uint8_t\s*\*\s*next_in,\s*uint8_t\s*\*\s*end_in,\s*struct\s+deflate_icf\s*\*\s*match_lookup,\s*struct\s+level_buf\s*\*\s*level_buf\s*\)/void set_long_icf_fg$1(uint8_t *next_in, uint64_t processed, uint64_t input_size,\n\t\t\t  struct deflate_icf *match_lookup)/g;
        s/set_long_icf_fg_base\s*\(\s*next_in,\s*end_in,\s*match_lookup,\s*level_buf\s*\);/set_long_icf_fg_base(next_in, processed, input_size, match_lookup);/;
        s/void\s+gen_icf_map_h1_base\s*\(/uint64_t gen_icf_map_h1_base(/;
        s/void\s+gen_icf_map_lh1\s*\(\s*struct\s+isal_zstream\s*\*\s*stream,\s*struct\s+deflate_icf\s*\*\s*matches_icf_lookup,\s*uint64_t\s+input_size\s*\)\s*\{\s*gen_icf_map_h1_base/uint64_t gen_icf_map_lh1(struct isal_zstream *stream,\n\t\t\t struct deflate_icf *matches_icf_lookup, uint32_t input_size)\n{\n\treturn gen_icf_map_h1_base/;
    ' igzip/igzip_base_aliases.c
    # Where a match ends, the portable code counts a word's trailing zero bytes with the processor's own
    # instruction on x86-64 and arm64 only, and elsewhere by a loop of shifts; WebAssembly has the
    # instruction (i64.ctz), and the deflate takes 12 % less time with it, its bytes the same
    # (bench/README.md).
    perl -0pi -e 's/#elif defined\(__x86_64__\) \|\| defined\(__aarch64__\)\n/#elif defined(__x86_64__) || defined(__aarch64__) || defined(__wasm__)\n/g' \
        igzip/huffman.h
    grep -q 'defined(__wasm__)' igzip/huffman.h
}

build_libraries
