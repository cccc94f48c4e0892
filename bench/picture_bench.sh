#!/usr/bin/env bash
# Picture speed and memory of the release build, in three parts. Times are wall times of whole runs,
# start to exit, with standard output in a pipe that is read to its end; the machine may be shared, so
# every figure is a ratio taken within one round, and the median of the rounds is what counts.
#
#   1. On a graph whose path yields 1,001 good loops (a picture of 800 x 40,980): the whole run (the best
#      of 3) against a separate process that decodes the graph.png the run wrote and times only the
#      program's PNG encoder taking those pixels again, row by row from a band of 40 rows as the run
#      feeds them, into memory (png_bench, the best of 3 encodings). ROUNDS rounds. ENCODE_CASES adds
#      complete200 (the complete graph on 200 nodes, 800 x 788,980) or replaces the default, loops1001.
#   2. Peak resident memory at 5,005 and 10,000 good loops and on the complete graph on 200 nodes
#      (19,701 loops), one run each, and graph.png on the worked example and at 1,001 loops.
#   3. With a baseline, the worked example (EXAMPLE_ROUNDS, 31 by default: a run of a few tens of
#      milliseconds wants many pairs), a 600-id report, 20,000 node records with 3 links each, 1,001 good
#      loops and the complete graph on 200 nodes: this build against the baseline, ROUNDS rounds, the two
#      taking turns to go first. Part 2 then also
#      checks that both print the same report, byte for byte, and draw the same graph.png, pixel for
#      pixel (same_pixels: the compressed bytes may differ), and gives the file's size against the
#      baseline's.
#
#   ROUNDS=9 (default)  EXAMPLE_ROUNDS=31  BUILD=build/release  ENCODE_CASES=loops1001 (default)
#   BASELINE=path/to/loopgraph, or BASELINE_REV=git-revision to build one in build/baseline-REV
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${ROUNDS:-9}
build=${BUILD:-build/release}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DAPP_TESTS=OFF -DAPP_BENCH=ON >/dev/null
cmake --build "$build" -j2 >/dev/null
build=$(realpath "$build")
binary=$build/loopgraph
measure=$build/bench/measure_run
png_bench=$build/bench/png_bench
same_pixels=$build/bench/same_pixels

source bench/common.sh
find_baseline

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

make_case() {  # name, then the command that writes its Data.txt
    mkdir -p "$work/$1"
    "${@:2}" > "$work/$1/Data.txt"
}
make_case loops1001 loops_data 47 35
make_case loops5005 loops_data 102 46
make_case loops10000 loops_data 143 12
make_case complete200 loops_data 200 1
make_case example cat examples/Data.txt
make_case report600 report_data 600
make_case nodes20000 nodes_data

good_loops() { (cd "$work/$1" && "$binary" | grep -c '^Is A Good Loop $' || true); }
wall_ms() { (cd "$work/$1" && "$measure" "${3:-1}" "$2" | cut -d' ' -f1); }

echo "== 1. whole run / encoding its picture alone"
[ "$(good_loops loops1001)" -eq 1001 ] || { echo "the data does not yield 1,001 good loops" >&2; exit 1; }
for case in ${ENCODE_CASES:-loops1001}; do
    ratios=()
    for round in $(seq "$rounds"); do
        run=$(wall_ms "$case" "$binary" 3)
        encode=$("$png_bench" "$work/$case/graph.png" --benchmark_repetitions=3 --benchmark_format=csv \
            --benchmark_report_aggregates_only=true 2>/dev/null | awk -F, '$1 ~ /_min"?$/ { print $3 }')
        ratio=$(awk -v r="$run" -v e="$encode" 'BEGIN { printf "%.3f", r / e }')
        ratios+=("$ratio")
        printf '%s round %d: run %7.1f ms, encoding %7.1f ms, ratio %s\n' "$case" "$round" "$run" "$encode" "$ratio"
    done
    target=$(case $case in loops1001) echo 1.7 ;; complete200) echo 1.6 ;; *) echo none ;; esac)
    printf '%s median ratio: %s (target: at most %s)\n' "$case" "$(printf '%s\n' "${ratios[@]}" | median)" "$target"
done

echo "== 2. peak memory"
for case in example loops1001 loops5005 loops10000 complete200; do
    read -r wall _ peak_kib < <(cd "$work/$case" && "$measure" 1 "$binary")
    dir=$work/$case
    bytes=$(cd "$dir" && "$binary" | tee report.txt | wc -c)
    size=$(od -An -tu1 -j16 -N8 "$dir/graph.png" | awk '{ printf "%dx%d", $1*2^24+$2*2^16+$3*2^8+$4, $5*2^24+$6*2^16+$7*2^8+$8 }')
    same=""
    if [ -n "$baseline" ]; then
        mkdir -p "$dir/baseline"
        cp "$dir/Data.txt" "$dir/baseline/"
        (cd "$dir/baseline" && "$baseline" > report.txt)
        if cmp -s "$dir/report.txt" "$dir/baseline/report.txt" &&
            "$same_pixels" "$dir/graph.png" "$dir/baseline/graph.png" >/dev/null; then
            same=", report and pixels the same as the baseline's"
            same+=$(awk -v n="$(stat -c %s "$dir/graph.png")" -v o="$(stat -c %s "$dir/baseline/graph.png")" \
                'BEGIN { printf ", graph.png %.3f times its size", n / o }')
        else
            same=", DIFFERENT from the baseline"
        fi
    fi
    printf '%-12s %s good loops, picture %s, report %d bytes: peak %.1f MiB, %.2f s%s\n' "$case" \
        "$(grep -c '^Is A Good Loop $' "$dir/report.txt")" "$size" "$bytes" "$(echo "$peak_kib / 1024" | bc -l)" \
        "$(echo "$wall / 1000" | bc -l)" "$same"
done

[ -n "$baseline" ] || { echo "== 3. skipped: no BASELINE or BASELINE_REV"; exit 0; }
echo "== 3. this build / the baseline, paired rounds"
for case in example report600 nodes20000 loops1001 complete200; do
    ratios=()
    case_rounds=$rounds
    [ "$case" != example ] || case_rounds=${EXAMPLE_ROUNDS:-31}
    for round in $(seq "$case_rounds"); do
        if ((round % 2)); then
            old=$(wall_ms "$case" "$baseline"); new=$(wall_ms "$case" "$binary")
        else
            new=$(wall_ms "$case" "$binary"); old=$(wall_ms "$case" "$baseline")
        fi
        ratios+=("$(awk -v n="$new" -v o="$old" 'BEGIN { printf "%.3f", n / o }')")
    done
    printf '%-12s median %s over %d rounds (%s)\n' "$case" "$(printf '%s\n' "${ratios[@]}" | median)" "$case_rounds" "${ratios[*]}"
done
