#!/usr/bin/env bash
# Builds the Debian package twice, in two folders at two different times, and fails unless the two are
# byte-identical (scripts/package-twice.sh). Then tries it where it matters, on pristine (minbase)
# roots of Debian 12 and Debian 13 (scripts/pristine-root.sh), as a user of a bare system would (run as
# root): apt-get installs it with what it depends on; it runs on the worked example and must print
# examples/expected-output.txt byte for byte and draw an 800 x 1060 graph.png; man finds its page; a
# purge must leave nothing of it behind. Last, the package is built again on Debian 13 itself, from a
# clone of the last commit (scripts/fresh-test.sh), where that release's lintian must pass it too.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/package-twice.sh
bash scripts/setup.sh python3
. scripts/pristine-root.sh
export DEBIAN_FRONTEND=noninteractive

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/deb/CMakeCache.txt)
deb_name=loopgraph_${version}_$(dpkg --print-architecture).deb
suite=
fail() { echo "package test${suite:+ on $suite}: $*" >&2; exit 1; }

# usage: try_on SUITE
try_on() {
    suite=$1
    root_open "$suite"
    echo "== installing $deb_name on a pristine $suite root"
    cp "build/package/$deb_name" "$sysroot/tmp/"
    inside apt-get update -qq
    inside apt-get install -y -qq --no-install-recommends man-db >/dev/null  # only to look the page up
    inside sh -c "cd /tmp && apt-get install -y -qq ./$deb_name" >"$root_work/install.log" 2>&1 ||
        { cat "$root_work/install.log"; fail "apt-get install failed"; }
    [ "$(inside sh -c 'command -v loopgraph')" = /usr/bin/loopgraph ] || fail "loopgraph is not on PATH"

    echo "== the worked example"
    mkdir "$sysroot/tmp/example"
    cp examples/Data.txt "$sysroot/tmp/example/Data.txt"
    status=0
    inside sh -c 'cd /tmp/example && exec loopgraph' >"$root_work/stdout" 2>"$root_work/stderr" || status=$?
    [ "$status" -eq 0 ] || { cat "$root_work/stderr"; fail "exit status $status"; }
    [ ! -s "$root_work/stderr" ] || { cat "$root_work/stderr"; fail "something on standard error"; }
    cmp "$root_work/stdout" examples/expected-output.txt ||
        fail "standard output differs from examples/expected-output.txt"
    python3 scripts/check-png.py "$sysroot/tmp/example/graph.png" 800 1060

    echo "== manual page"
    page=$(inside man -w loopgraph) || fail "man -w does not find loopgraph"
    [ "$page" = /usr/share/man/man1/loopgraph.1.gz ] || fail "man -w finds $page"
    inside sh -c 'MANWIDTH=80 man -P cat loopgraph 2>&1 >/dev/null' >"$root_work/man-warnings"
    [ ! -s "$root_work/man-warnings" ] ||
        { cat "$root_work/man-warnings"; fail "the installed page does not render cleanly"; }

    echo "== purge"
    inside dpkg-query -L loopgraph >"$root_work/files"
    inside apt-get purge -y -qq loopgraph >/dev/null
    leftovers=()
    while read -r -u 3 path; do
        [ -n "$path" ] && [ "$path" != /. ] || continue
        [ -e "$sysroot$path" ] || [ -L "$sysroot$path" ] || continue
        # A folder that other packages share stays, as it should.
        [ -d "$sysroot$path" ] && inside dpkg-query -S "$path" >/dev/null 2>&1 </dev/null && continue
        leftovers+=("$path")
    done 3<"$root_work/files"
    ((${#leftovers[@]} == 0)) || fail "left behind: ${leftovers[*]}"
    if inside dpkg-query -S loopgraph 2>/dev/null; then fail "dpkg still knows files named loopgraph"; fi
    if inside dpkg-query -s loopgraph >/dev/null 2>&1; then fail "dpkg still knows the package"; fi
    if inside man -w loopgraph >/dev/null 2>&1; then fail "man still finds a page"; fi
    echo "package test: $deb_name installs on $suite, runs the worked example, has its page, and purges clean" \
         "($(wc -l <"$root_work/files") paths)"
    root_close
    suite=
}

try_on bookworm
try_on trixie
bash scripts/fresh-test.sh trixie 'bash scripts/package.sh'
