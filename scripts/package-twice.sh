#!/usr/bin/env bash
# Builds the Debian package twice and fails unless the two .debs are byte-identical (run as root): once
# here with scripts/package.sh, then from a fresh copy of the sources in another folder, later, under
# another umask and time zone. When they differ, diffoscope shows where. Prints both checksums; the
# package of the first build is the one to test further.
# usage: package-twice.sh [ARGUMENTS OF package.sh]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
bash scripts/setup.sh diffoscope-minimal
work=$root/build/package-twice
rm -rf --one-file-system "$work"
mkdir -p "$work"

# The path of the package a run of package.sh wrote, from its last line.
built() { sed -n 's/^package: //p' "$1" | tail -n 1; }

bash scripts/package.sh "$@" | tee "$work/first.log"
first=$root/$(built "$work/first.log")

# A path of another length and depth, files that carry the time of copying, nothing built yet. And
# no compiler cache at all: the first build may have had every object from it, compiled in another
# checkout at another time, and this one runs the compiler itself, on the paths as CMake gives them, so
# that the comparison holds a package made with the cache against one made without it.
again=$work/second/loopgraph
mkdir -p "$again"
tar -C "$root" --exclude=./build --exclude=./out -cf - . | tar -C "$again" -xmf -
echo "== the package again, in $again, compiled without the compiler cache"
(cd "$again" && umask 002 && TZ=XYZ-14 CCACHE_DISABLE=1 bash scripts/package.sh "$@") >"$work/second.log" 2>&1 ||
    { tail -n 30 "$work/second.log"; echo "the second build failed" >&2; exit 1; }
second=$again/$(built "$work/second.log")

if ! cmp -s "$first" "$second"; then
    diffoscope --text "$work/diffoscope.txt" "$first" "$second" >/dev/null 2>&1 || true
    head -n 200 "$work/diffoscope.txt"
    echo "$first and $second differ (diffoscope's whole report: $work/diffoscope.txt)" >&2
    exit 1
fi
echo "reproducible: two builds of $(basename "$first") are byte-identical"
sha256sum "$first" "$second"
