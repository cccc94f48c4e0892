# Sourced, from the project folder, by every script that compiles: each compile goes through ccache,
# which scripts/setup.sh installs. The cache lives outside the checkout, where ccache keeps it for this
# user (~/.cache/ccache, or CCACHE_DIR), so a fresh clone on the same machine finds what an earlier one
# compiled, and scripts/fresh-test.sh lends it to the pristine roots.
#
# No path of the checkout gets into what ccache hashes, so clones in other folders share entries:
# paths under the project folder are hashed relative to it (base_dir), and CMakeLists.txt maps the
# folder out of the debug information (-ffile-prefix-map), which then keeps the working folder out of
# the hash too. The cache hands the compiler those paths relative to the build folder, which
# CMakeLists.txt maps to the same place. What ccache hands back is the object that compiling here would
# write, byte for byte: scripts/package-twice.sh builds one of its two packages without the cache at all
# and compares. ccache leaves the prefix maps out of what it hashes, so a change to them wants the cache
# emptied once (ccache -C).

export CCACHE_BASEDIR
CCACHE_BASEDIR=$(pwd)
# The compiler is known by its bytes, not by when it was installed: a pristine root's copy of the same
# compiler package is the same compiler.
export CCACHE_COMPILERCHECK=content
# CMake reads these when it first configures a build folder.
export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache

# usage: tool_identity COMMAND...   what the compiler cache, or a build's stamp, knows a tool by: the
# bytes of the file it runs, and the version of the Debian package that holds that file (for a script
# such as emcc, whose own bytes say nothing of the compiler it drives).
tool_identity() {
    local tool file package
    for tool in "$@"; do
        file=$(readlink -f "$(command -v "$tool")")
        package=$(dpkg-query -S "$file" 2>/dev/null | cut -d: -f1 | head -n1) || true
        echo "$tool $(sha256sum <"$file" | cut -d' ' -f1) ${package:+$package $(dpkg-query -W -f='${Version}' "$package")}"
    done
}

# emcc is a script that drives clang: the cache knows it by emscripten's package and clang's bytes. And
# each emcc starts Python anew, so the cache learns what a compile included from the dependency file that
# the compile writes (-MD) rather than from running emcc once more to preprocess: a miss costs one emcc,
# not two. Called by the scripts that compile with emcc, for every compile they run.
ccache_for_emscripten() {
    export CCACHE_COMPILERCHECK CCACHE_DEPEND=true
    CCACHE_COMPILERCHECK=string:$(tool_identity emcc "$(em-config LLVM_ROOT)/clang" | sha256sum | cut -d' ' -f1)
}
