# The one recipe for the libraries that a foreign build compiles itself from Debian's source packages,
# FreeType and ISA-L, and for WebAssembly libdeflate: fetched (scripts/debian-source.sh), built and laid out in a prefix as Debian's -dev
# packages lay them out, with the licences of all that the program carries inside it. Sourced, from the
# project folder, by scripts/windows-deps.sh and scripts/web-deps.sh, which say only what differs for
# their target, then call build_libraries:
#   target          the name of the target, for what the build prints
#   prefix          where the libraries go; its parent folder keeps their builds
#   toolchain       the commands that compile them, by whose identity a stamp knows them
#   freetype_cmake  the command that configures FreeType (cmake, or emcmake cmake) and the target's options
#   isal_make       the variables of ISA-L's own Makefile.unx: arch, compiler, assembler, archiver
#   licences        name:copyright-file of what else goes into the program (the toolchain's runtimes)
#   libdeflate_cc   where a target takes libdeflate's CRC-32 too (WebAssembly): the command that compiles it,
#   libdeflate_ar   and the one that archives it
# and, where a target needs them, the functions prepare_freetype and prepare_isal, run in a fresh copy of
# the source before it is built.
root=$(pwd)
sources=$root/build/debian-src
source scripts/debian-source.sh
. scripts/ccache.sh

# The versions to build, in order of preference: the first that can be had wins (after them, any other
# that the archive lists, scripts/debian-source.sh).
# FreeType: the one the Linux build links, so that every build rasterises glyphs alike; then Debian 12's
# releases, newest first, for a mirror that no longer serves the installed one.
freetype_versions=("$(linux_version libfreetype6)" 2.12.1+dfsg-5+deb12u4 2.12.1+dfsg-5+deb12u3 2.12.1+dfsg-5)
# ISA-L: the one the Linux build links, so that every build deflates with the same code; then Debian 12's.
isal_versions=("$(linux_version libisal2)" 2.30.0-5)
# libdeflate: the one on this system, where there is one (a library of other programs' here), then
# Debian 12's.
libdeflate_versions=("$(linux_version libdeflate0)" 1.14-1)

# usage: stamped STAMP FUNCTION [INPUT...]   runs FUNCTION unless STAMP holds the hash of what it would run
# from: its own text and every input given (the prefix, which its files name, a version, the target's
# settings, the toolchain's identity).
# A change to any of them builds anew; nothing else does, so a second run only checks.
stamped() {
    local stamp=$1 function=$2 hash
    shift 2
    hash=$({ declare -f "$function"; printf '%s\n' "$@"; } | sha256sum | cut -d' ' -f1)
    [ "$(cat "$stamp" 2>/dev/null)" = "$hash" ] && return 0
    rm -f "$stamp"
    "$function"
    echo "$hash" >"$stamp"
}

# A build starts from a pristine copy of the source: a target's preparation edits it, and ISA-L's makefile
# builds inside it.
fresh_copy() {
    rm -rf "$2"
    mkdir -p "$(dirname "$2")"
    cp -a "$1" "$2"
}

build_freetype() {
    echo "Building FreeType $freetype_version for $target"
    local source=$builds/freetype-source
    fresh_copy "$freetype_dir" "$source"
    ! declare -F prepare_freetype >/dev/null || (cd "$source" && prepare_freetype)
    rm -rf "$builds/freetype"
    # Only what the target asks for; never the optional libraries, nor HarfBuzz's shaping.
    "${freetype_cmake[@]}" -S "$source" -B "$builds/freetype" -G Ninja -Wno-dev \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF \
        -DFT_DISABLE_PNG=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_BROTLI=ON -DFT_DISABLE_HARFBUZZ=ON >/dev/null
    cmake --build "$builds/freetype" -j 2 >/dev/null
    cmake --install "$builds/freetype" >/dev/null
}

build_isal() {
    echo "Building ISA-L $isal_version for $target"
    local source=$builds/libisal header
    fresh_copy "$isal_dir" "$source"
    ! declare -F prepare_isal >/dev/null || (cd "$source" && prepare_isal)
    # Upstream's own makefile. Only its tools would use threads, and its probe for them fails noisily.
    make -C "$source" -f Makefile.unx "${isal_make[@]}" have_threads=n -j 2 lib >/dev/null
    rm -f "$source/isa-l.h"
    make -C "$source" -f Makefile.unx "${isal_make[@]}" have_threads=n isa-l.h >/dev/null
    # Laid out as Debian's libisal-dev: isa-l.h includes the headers of every unit from isa-l/, beside two
    # more that 2.30 installs and later releases no longer have.
    rm -rf "$prefix/include/isa-l" "$prefix/include/isa-l.h"
    mkdir -p "$prefix/include/isa-l" "$prefix/lib"
    cp "$source/isa-l.h" "$prefix/include/isa-l.h"
    for header in $(sed -n 's/^#include <isa-l\/\(.*\)>$/\1/p' "$source/isa-l.h"); do
        cp "$source/include/$header" "$prefix/include/isa-l/$header"
    done
    for header in types.h test.h; do
        [ ! -e "$source/include/$header" ] || cp "$source/include/$header" "$prefix/include/isa-l/$header"
    done
    cp "$source/bin/isa-l.a" "$prefix/lib/libisal.a"
}

# libdeflate moved from a Makefile (Debian 12's 1.14) to CMake (1.15 on); both compile the sources of lib/
# as they stand (each processor's own folder holds nothing for another), so the recipe does the same with
# the target's compiler, whichever release it has.
build_libdeflate() {
    echo "Building libdeflate $libdeflate_version for $target"
    local source=$builds/libdeflate file
    fresh_copy "$libdeflate_dir" "$source"
    rm -rf "$source/objects"
    mkdir -p "$source/objects"
    for file in "$source"/lib/*.c; do
        "${libdeflate_cc[@]}" -O2 -I"$source" -c "$file" -o "$source/objects/$(basename "$file" .c).o"
    done
    mkdir -p "$prefix/include" "$prefix/lib"
    rm -f "$prefix/lib/libdeflate.a"
    "${libdeflate_ar[@]}" rcs "$prefix/lib/libdeflate.a" "$source"/objects/*.o
    cp "$source/libdeflate.h" "$prefix/include/libdeflate.h"
}

build_libraries() {
    builds=$(dirname "$prefix")/build
    local tools toolchain_files
    tools=$(tool_identity "${toolchain[@]}")
    # A toolchain file that the configuration names is part of it too.
    toolchain_files=$(printf '%s\n' "${freetype_cmake[@]}" | sed -n 's/^-DCMAKE_TOOLCHAIN_FILE=//p' | xargs -r cat)
    mkdir -p "$prefix"
    # Stamps named by hand, of recipes before this one.
    rm -f "$prefix"/.freetype-* "$prefix"/.libisal-*

    fetch_source freetype "${freetype_versions[@]}"
    freetype_version=$src_version freetype_dir=$src_dir
    stamped "$prefix/.freetype" build_freetype "$prefix" "$freetype_version" \
        "$(declare -f fresh_copy prepare_freetype)" "$(declare -p freetype_cmake)" "$tools" "$toolchain_files"
    fetch_source libisal "${isal_versions[@]}"
    isal_version=$src_version isal_dir=$src_dir
    stamped "$prefix/.libisal" build_isal "$prefix" "$isal_version" "$(declare -f fresh_copy prepare_isal)" \
        "$(declare -p isal_make)" "$tools"
    local more_licences=()
    if [ -n "${libdeflate_cc:-}" ]; then
        fetch_source libdeflate "${libdeflate_versions[@]}"
        libdeflate_version=$src_version libdeflate_dir=$src_dir
        stamped "$prefix/.libdeflate" build_libdeflate "$prefix" "$libdeflate_version" "$(declare -f fresh_copy)" \
            "$(declare -p libdeflate_cc libdeflate_ar)" "$tools"
        more_licences=("libdeflate:$libdeflate_dir/debian/copyright")
    fi

    # The program carries these libraries inside it, so their licences go wherever it goes: Debian's
    # copyright file of each, for the folder of licences that ships beside it.
    local licences_dir=$prefix/share/licenses entry
    rm -rf "$licences_dir"
    for entry in "freetype:$freetype_dir/debian/copyright" "isa-l:$isal_dir/debian/copyright" "${more_licences[@]}" \
        "${licences[@]}"; do
        mkdir -p "$licences_dir/${entry%%:*}"
        cp "${entry#*:}" "$licences_dir/${entry%%:*}/copyright"
    done
}
