#!/usr/bin/env bash
# Runs the release build RUNS times on the worked example and CHUNKED_RUNS times on a graph whose path
# yields 1,001 good loops (a picture of seven IDAT chunks), every run a new process in the same folder,
# and fails unless all the runs of a picture wrote the same graph.png, byte for byte. Address space
# randomisation must be on, as it is for users: where the program's memory lies is what varies.
#
#   RUNS=1000 (default)  CHUNKED_RUNS=RUNS (0 skips that picture)  BUILD=build/release  BINARY=path/to/loopgraph (instead of building)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${RUNS:-1000}
chunked_runs=${CHUNKED_RUNS:-$runs}
if [ -n "${BINARY:-}" ]; then
    binary=$(realpath "$BINARY")
else
    build=${BUILD:-build/release}
    . scripts/ccache.sh
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DAPP_TESTS=OFF >/dev/null
    cmake --build "$build" -j2 >/dev/null
    binary=$(realpath "$build/loopgraph")
fi
randomisation=$(cat /proc/sys/kernel/randomize_va_space 2>/dev/null || echo 0)
if [ "$randomisation" = 0 ]; then
    echo "address space randomisation is off (kernel.randomize_va_space = 0): the runs would prove nothing" >&2
    exit 1
fi

source bench/common.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# name, runs (none skips the picture), then the command that writes its Data.txt. Prints how many runs
# wrote each checksum.
check() {
    local name=$1 count=$2 dir=$work/$1 i
    [ "$count" -gt 0 ] || return 0
    mkdir -p "$dir"
    "${@:3}" >"$dir/Data.txt"
    for ((i = 0; i < count; i++)); do
        (cd "$dir" && "$binary" >/dev/null)
        sha256sum <"$dir/graph.png"
    done | sort | uniq -c >"$work/$name.sums"
    local kinds
    kinds=$(wc -l <"$work/$name.sums")
    echo "$name: $count runs, $kinds checksum(s), graph.png of $(stat -c %s "$dir/graph.png") bytes"
    sed 's/  -$//; s/^/    /' "$work/$name.sums"
    [ "$kinds" -eq 1 ]
}

status=0
check example "$runs" cat examples/Data.txt || status=1
check loops1001 "$chunked_runs" loops_data 47 35 || status=1
[ "$status" -eq 0 ] || echo "some picture came out in more than one way" >&2
exit "$status"
