#!/usr/bin/env bash
# Builds a release with Debian's build flags and packs it as build/package/loopgraph_VERSION_ARCH.deb
# (run as root): for this machine's architecture, or, given arm64, cross-built for arm64
# (cmake/aarch64-linux-gnu.cmake, scripts/arm64-deps.sh). The manual page must render without a single
# warning, and lintian must find neither an error nor a warning. The package is reproducible: its files
# are stamped with SOURCE_DATE_EPOCH, which comes from scripts/release-time.sh unless the caller sets it.
# usage: package.sh [arm64]
set -euo pipefail
cd "$(dirname "$0")/.."
# Folders the install step creates, and the package's own members, take their mode from the umask.
umask 022
bash scripts/setup.sh dpkg-dev groff-base mandoc lintian
. scripts/ccache.sh

echo "== manual page"
warnings=$(groff -man -ww -z docs/loopgraph.1 2>&1) || true
[ -z "$warnings" ] || { echo "$warnings"; echo "groff warns about docs/loopgraph.1" >&2; exit 1; }
mandoc -Tlint -Wall docs/loopgraph.1

arch=${1:-$(dpkg --print-architecture)}
dir=build/deb
cross=()
if [ "$arch" != "$(dpkg --print-architecture)" ]; then
    [ "$arch" = arm64 ] || { echo "package.sh: no cross build for $arch" >&2; exit 2; }
    bash scripts/arm64-deps.sh
    dir=build/deb-arm64
    # dpkg-shlibdeps finds the unpacked ISA-L there, and the symbols file of its package beside it.
    cross=(-DCMAKE_TOOLCHAIN_FILE="$(pwd)/cmake/aarch64-linux-gnu.cmake" -DCPACK_DEBIAN_PACKAGE_ARCHITECTURE=arm64
           -DCPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS="$(pwd)/build/arm64-deps/isal/usr/lib/aarch64-linux-gnu")
fi
# dpkg-buildflags gives that architecture's flags, and dpkg-shlibdeps reads the program with its tools
# and looks for its libraries where they are installed.
export DEB_HOST_ARCH=$arch

echo "== release build ($arch)"
# The flags Debian builds its own packages with: the hardening lintian looks for (stack protector,
# fortified calls, read-only relocations bound at start).
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
# From nothing: objects left by an earlier build may have been compiled against other system headers
# (an updated libc6-dev, say), and would make this package differ from one built afresh.
rm -rf "$dir"
# No run path: the packaged program finds its libraries where Debian installs them, and a path into
# this build folder, even one removed at install, would leave its text, and its length, in the binary.
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DAPP_TESTS=OFF -DCMAKE_SKIP_RPATH=ON "${cross[@]}" \
    -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$dir/CMakeCache.txt")
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(bash scripts/release-time.sh "$version")}
export SOURCE_DATE_EPOCH
echo "SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH ($(date -u -d "@$SOURCE_DATE_EPOCH" '+%F %T UTC'))"
cmake --build "$dir" -j 2
deb=build/package/loopgraph_${version}_$arch.deb
rm -f "$deb"
cpack --config "$dir/CPackConfig.cmake" -G DEB -B "$(pwd)/build/package" >/dev/null
[ -f "$deb" ] || { echo "cpack did not write $deb" >&2; exit 1; }
dpkg-deb --field "$deb"

echo "== lintian"
lintian --fail-on error,warning --display-info "$deb"
echo "package: $deb"
