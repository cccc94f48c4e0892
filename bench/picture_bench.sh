#!/usr/bin/env bash
# Picture speed: wall time, processor time and peak memory of whole runs, and how much of a run the
# PNG encoding alone accounts for. Three data files: the shipped example, 20,000 node records with 3
# links each under a short path, and a graph whose path yields exactly 1,000 good loops (a canvas of
# 800 x 40,940). The machine may be shared, so the processor time (user + system) is the steadier
# figure; both are the best of RUNS runs.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${RUNS:-5}
build=${BUILD:-build/release}
if [ ! -x "$build/bench/png_bench" ] || [ ! -x "$build/bench/measure_run" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DAPP_TESTS=OFF -DAPP_BENCH=ON >/dev/null
fi
cmake --build "$build" -j2 >/dev/null
build=$(realpath "$build")
examples=$(realpath examples)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir "$work/example" "$work/nodes" "$work/loops"
cp "$examples/Data.txt" "$work/example/Data.txt"

# Node i links to its next, its seventh-next and to 7i (mod 20,000): 60,000 lines criss-cross the
# circle. The path runs along the ring, so it has no good loop and the report stays tiny.
awk 'BEGIN { n = 20000
             for (i = 1; i <= n; i++) printf "%d:%d,%d,%d\n", i, i % n + 1, (i + 6) % n + 1, (i * 7) % n + 1
             print "1,2,3,4,5,6" }' > "$work/nodes/Data.txt"

# Nodes 1..47 each link to all the others, and the path visits them in order: every candidate is a
# good loop, (45 x 46) / 2 = 1,035 of them, except where node 47 cannot close back to the start.
# It links back only to 36..46, which fails the 35 candidates that start at 1..35 and end at 47.
awk 'BEGIN { n = 47
             for (i = 1; i < n; i++) {
                 line = i ":"; sep = ""
                 for (j = 1; j <= n; j++) if (j != i) { line = line sep j; sep = "," }
                 print line
             }
             line = n ":36"; for (j = 37; j < n; j++) line = line "," j; print line
             line = 1; for (i = 2; i <= n; i++) line = line "," i; print line }' > "$work/loops/Data.txt"

good=$(cd "$work/loops" && "$build/loopgraph" | grep -c '^Is A Good Loop $' || true)
[ "$good" -eq 1000 ] || { echo "the loops file yields $good good loops, not 1000" >&2; exit 1; }

printf 'best of %d runs; times in ms, peak resident memory in MiB\n' "$runs"
printf '%-8s %-10s %9s %9s %8s %9s %9s %9s %8s %8s\n' case canvas run_wall run_cpu peak_MiB png_wall png_cpu \
    png_share ratio ratio_wall
for case in example nodes loops; do
    cd "$work/$case"
    read -r wall cpu peak_kib < <("$build/bench/measure_run" "$runs" "$build/loopgraph")
    size=$(od -An -tu1 -j16 -N8 graph.png | awk '{ printf "%dx%d", $1*2^24+$2*2^16+$3*2^8+$4, $5*2^24+$6*2^16+$7*2^8+$8 }')
    # The encoder alone, on the very picture this run drew, written beside it like the run writes it.
    read -r png_wall png_cpu < <("$build/bench/png_bench" graph.png again.png --benchmark_repetitions="$runs" \
        --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null |
        awk -F, '$1 ~ /_min"?$/ { print $3, $4 }')
    awk -v c="$case" -v s="$size" -v w="$wall" -v u="$cpu" -v k="$peak_kib" -v pw="$png_wall" -v pu="$png_cpu" 'BEGIN {
        printf "%-8s %-10s %9.1f %9.1f %8.1f %9.1f %9.1f %8.0f%% %8.2f %8.2f\n", c, s, w, u, k / 1024, pw, pu,
               100 * pu / u, u / pu, w / pw }'
done
# ratio = run_cpu / png_cpu, the whole run over encoding its PNG alone; png_share is its inverse.
awk 'BEGIN { printf "targets on loops: ratio <= 1.50; peak < %.1f MiB (32 MiB + the 800 x 40940 x 3 byte canvas)\n",
             32 + 800 * 40940 * 3 / 1048576 }'
