#!/usr/bin/env bash
# What drawing text costs a run of the release build, in two parts.
#
#   1. Instructions, counted by valgrind's callgrind, which a busy machine does not disturb: the whole
#      run, the chart (draw_chart: links, node marks with their labels, loops, and the font lookup on first
#      use) and the rows below it (PictureRows::next: each line's band filled and drawn), on the worked
#      example and on a path with 1,001 good loops (a picture of 800 x 40,980). Functions called from
#      another source file, so that no inlining hides them. With a baseline, its counts too, and this
#      build's over its.
#   2. perf's shares of the CPU samples of one run on the complete graph on 200 nodes (19,701 loops, a
#      picture of 800 x 788,980): by library, then this program's hottest functions. PERF=0 skips it.
#
#   BUILD=build/release   BASELINE=path/to/loopgraph, or BASELINE_REV=git-revision to build one in
#   build/baseline-REV (as picture_bench.sh does)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh valgrind linux-perf
build=${BUILD:-build/release}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DAPP_TESTS=OFF >/dev/null
cmake --build "$build" -j2 >/dev/null
binary=$(realpath "$build/loopgraph")

source bench/common.sh
find_baseline

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/example" "$work/loops1001" "$work/complete200"
cp examples/Data.txt "$work/example/"
loops_data 47 35 > "$work/loops1001/Data.txt"
loops_data 200 1 > "$work/complete200/Data.txt"

# Inclusive instructions of the whole run, the chart and the text rows, from a callgrind profile.
counts() {
    callgrind_annotate --inclusive=yes "$1" 2>/dev/null | awk '
        function number(text) { gsub(",", "", text); return text + 0 }
        /PROGRAM TOTALS/ { total = number($1) }
        / [^ ]*:picture::draw_chart\(/ && !chart { chart = number($1) }
        / [^ ]*:picture::PictureRows::next\(/ && !rows { rows = number($1) }
        END { printf "%.0f %.0f %.0f\n", total, chart, rows }'
}
profile() {  # case, binary, name
    (cd "$work/$1" && valgrind --tool=callgrind --callgrind-out-file="$work/$1.$3.out" "$2" >/dev/null 2>&1)
    counts "$work/$1.$3.out"
}

echo "== 1. instructions (callgrind)       whole run          chart      text rows"
for case in example loops1001; do
    read -r total chart rows < <(profile "$case" "$binary" new)
    printf '%-10s this build %15s %14s %14s\n' "$case" "$total" "$chart" "$rows"
    if [ -n "$baseline" ]; then
        read -r old_total old_chart old_rows < <(profile "$case" "$baseline" old)
        printf '%-10s baseline   %15s %14s %14s\n' "" "$old_total" "$old_chart" "$old_rows"
        awk -v a="$total" -v b="$old_total" -v c="$chart" -v d="$old_chart" -v e="$rows" -v f="$old_rows" \
            'BEGIN { printf "%-10s new / old  %15.3f %14.3f %14.3f\n", "", a / b, c / d, e / f }'
    fi
done

[ "${PERF:-1}" != 0 ] || exit 0
echo "== 2. perf: shares of the samples of one run on the complete graph on 200 nodes"
(cd "$work/complete200" && perf record -q -o "$work/perf.data" "$binary" >/dev/null 2>&1)
perf report -i "$work/perf.data" --no-children --sort dso 2>/dev/null | grep -E '^ +[0-9]' | head -6
echo "-- this program's hottest functions"
perf report -i "$work/perf.data" --no-children --sort symbol --dsos loopgraph 2>/dev/null |
    grep -E '^ +[0-9]' | head -12 | cut -c1-110
