#!/usr/bin/env bash
# Builds the Debian package twice, in two folders at two different times, and fails unless the two are
# byte-identical (scripts/package-twice.sh). Then tries it where it matters: on a pristine Debian 12
# (minbase) root, as a user of a bare system would (run as root). apt-get installs it with what it
# depends on; it runs on the worked example and must print examples/expected-output.txt byte for byte and draw an
# 800 x 1060 graph.png; man finds its page; a purge must leave nothing of it behind.
# The pristine root is made once with debootstrap, kept in build/pristine-bookworm and copied for
# every run, so a second run does not download the base system again.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/package-twice.sh
bash scripts/setup.sh debootstrap python3
export DEBIAN_FRONTEND=noninteractive

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/deb/CMakeCache.txt)
deb_name=loopgraph_${version}_$(dpkg --print-architecture).deb
# Debian's archive as this machine reaches it.
mirror=$(awk '/^URIs:/{print $2; exit}' /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)
[ -n "$mirror" ] || mirror=$(awk '/^deb /{print $2; exit}' /etc/apt/sources.list)

pristine=$(pwd)/build/pristine-bookworm
if [ ! -x "$pristine/bin/bash" ]; then
    echo "== making the pristine root $pristine (once)"
    rm -rf "$pristine.tmp"
    debootstrap --variant=minbase bookworm "$pristine.tmp" "$mirror" >build/debootstrap.log 2>&1 ||
        { tail -n 20 build/debootstrap.log; exit 1; }
    mv "$pristine.tmp" "$pristine"
fi

# The copy, with its bind mounts, lives outside the checkout: a mount left behind by a killed run
# must never be somewhere that cleaning the build folder would descend into.
work=$(mktemp -d)
sysroot=$work/root
mounted=()
cleanup() {
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[i]}" 2>/dev/null || true; done
    rm -rf --one-file-system "$work"
}
trap cleanup EXIT
cp -a "$pristine" "$sysroot"
cp /etc/resolv.conf "$sysroot/etc/resolv.conf"
if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    cp /etc/apt/sources.list.d/debian.sources "$sysroot/etc/apt/sources.list.d/"
    rm -f "$sysroot/etc/apt/sources.list"
fi
for m in proc sys dev dev/pts; do mount --bind "/$m" "$sysroot/$m"; mounted+=("$sysroot/$m"); done

inside() {
    chroot "$sysroot" /usr/bin/env -i HOME=/root LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@"
}
fail() { echo "package test: $*" >&2; exit 1; }

echo "== installing $deb_name"
cp "build/package/$deb_name" "$sysroot/tmp/"
inside apt-get update -qq
inside apt-get install -y -qq --no-install-recommends man-db >/dev/null  # only to look the page up
inside sh -c "cd /tmp && apt-get install -y -qq ./$deb_name" >"$work/install.log" 2>&1 ||
    { cat "$work/install.log"; fail "apt-get install failed"; }
[ "$(inside sh -c 'command -v loopgraph')" = /usr/bin/loopgraph ] || fail "loopgraph is not on PATH"

echo "== the worked example"
mkdir "$sysroot/tmp/example"
cp examples/Data.txt "$sysroot/tmp/example/Data.txt"
status=0
inside sh -c 'cd /tmp/example && exec loopgraph' >"$work/stdout" 2>"$work/stderr" || status=$?
[ "$status" -eq 0 ] || { cat "$work/stderr"; fail "exit status $status"; }
[ ! -s "$work/stderr" ] || { cat "$work/stderr"; fail "something on standard error"; }
cmp "$work/stdout" examples/expected-output.txt || fail "standard output differs from examples/expected-output.txt"
python3 scripts/check-png.py "$sysroot/tmp/example/graph.png" 800 1060

echo "== manual page"
page=$(inside man -w loopgraph) || fail "man -w does not find loopgraph"
[ "$page" = /usr/share/man/man1/loopgraph.1.gz ] || fail "man -w finds $page"
inside sh -c 'MANWIDTH=80 man -P cat loopgraph 2>&1 >/dev/null' >"$work/man-warnings"
[ ! -s "$work/man-warnings" ] || { cat "$work/man-warnings"; fail "the installed page does not render cleanly"; }

echo "== purge"
inside dpkg-query -L loopgraph >"$work/files"
inside apt-get purge -y -qq loopgraph >/dev/null
leftovers=()
while read -r -u 3 path; do
    [ -n "$path" ] && [ "$path" != /. ] || continue
    [ -e "$sysroot$path" ] || [ -L "$sysroot$path" ] || continue
    # A folder that other packages share stays, as it should.
    [ -d "$sysroot$path" ] && inside dpkg-query -S "$path" >/dev/null 2>&1 </dev/null && continue
    leftovers+=("$path")
done 3<"$work/files"
((${#leftovers[@]} == 0)) || fail "left behind: ${leftovers[*]}"
if inside dpkg-query -S loopgraph 2>/dev/null; then fail "dpkg still knows files named loopgraph"; fi
if inside dpkg-query -s loopgraph >/dev/null 2>&1; then fail "dpkg still knows the package"; fi
if inside man -w loopgraph >/dev/null 2>&1; then fail "man still finds a page"; fi
echo "package test: $deb_name installs, runs the worked example, has its page, and purges clean" \
     "($(wc -l <"$work/files") paths)"
