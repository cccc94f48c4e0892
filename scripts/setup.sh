#!/usr/bin/env bash
# Installs whatever of the build and test dependencies, and of the packages named as arguments, this
# Debian machine (12 or 13) lacks (run as root). Every script installs what it needs through this one.
set -euo pipefail

# ccache for every build (scripts/ccache.sh); libisal-dev for the picture's deflate; libspng-dev (with zlib1g-dev) and pngcheck only read the
# picture back in the tests.
packages=(cmake ninja-build g++ pkg-config ccache libgtest-dev
          libfontconfig-dev libfreetype-dev fonts-dejavu-core libisal-dev
          libspng-dev zlib1g-dev pngcheck "$@")
missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    # Never at the cost of a package already there: an arm64 library that cannot sit beside its amd64
    # twin would take the twin, and what links it, away.
    apt-get install -y -qq --no-install-recommends --no-remove "${missing[@]}"
fi
