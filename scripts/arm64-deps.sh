#!/usr/bin/env bash
# Installs what an arm64 build needs (run as root): Debian's cross compiler, qemu-user, and the arm64
# libraries the program and its tests link. FreeType, fontconfig, libspng and GoogleTest install beside
# the build machine's own through multiarch. Debian's arm64 ISA-L cannot: installing it removes the
# amd64 one that every native build links. So it is downloaded and unpacked into build/arm64-deps/isal
# instead, with the control files of its library package, from which dpkg-shlibdeps learns what a
# program that links it depends on. No apt-get run here may remove a package.
set -euo pipefail
cd "$(dirname "$0")/.."
export DEBIAN_FRONTEND=noninteractive
# Only for its stamps, which follow what the unpacking is made of.
source scripts/library-recipe.sh

if ! dpkg --print-foreign-architectures | grep -qx arm64; then
    echo "Adding the arm64 architecture"
    dpkg --add-architecture arm64
    apt-get update -qq
fi
bash scripts/setup.sh crossbuild-essential-arm64 qemu-user-static \
    libstdc++6:arm64 libfreetype-dev:arm64 libfontconfig-dev:arm64 libspng-dev:arm64 zlib1g-dev:arm64 \
    libgtest-dev:arm64

isal=$root/build/arm64-deps/isal
version=$(apt-cache show --no-all-versions libisal2:arm64 | sed -n 's/^Version: //p')
[ -n "$version" ] || { apt-get update -qq; version=$(apt-cache show --no-all-versions libisal2:arm64 | sed -n 's/^Version: //p'); }
unpack_isal() {
    echo "Unpacking the arm64 ISA-L $version into $isal"
    local debs=$root/build/arm64-deps/debs
    rm -rf "$isal" "$debs"
    mkdir -p "$isal" "$debs"
    # Downloaded as root: apt's own user may not enter the build folder.
    (cd "$debs" && apt-get download -qq -o APT::Sandbox::User=root \
        "libisal2:arm64=$version" "libisal-dev:arm64=$version")
    dpkg-deb -x "$debs"/libisal2_*_arm64.deb "$isal"
    dpkg-deb -x "$debs"/libisal-dev_*_arm64.deb "$isal"
    dpkg-deb -e "$debs"/libisal2_*_arm64.deb "$isal/DEBIAN"
}
stamped "$isal/.libisal" unpack_isal "$version"
