#!/usr/bin/env bash
# The bench matrix: one build's wall time over a baseline build's on every kind of input the program
# meets (a tiny file, long reports, big tables with a long path, many links, many loops), so that a
# change which pays on one shape and costs on another shows before it ships. A machine shared with
# other work swings absolute times, so the two builds run in pairs, taking turns to go first, and the
# ratio within each pair is what counts: the table gives their median, count and range. Each run is
# timed start to exit with its standard output in a pipe read to the end (measure_run). Before timing,
# both builds run once on each input and must print the same report, byte for byte, and draw the same
# graph.png, pixel for pixel (same_pixels: the compressed bytes may differ); the table says whether
# they do, and the script exits with status 1 when they do not. Each row gives the size of the data file
# beside the peaks, as memory follows the input.
#
#   BASELINE=path/to/loopgraph bash bench/matrix.sh       (or BASELINE_REV=git-revision, built once
#                                                           in build/baseline-REV)
#   BINARY=path/to/loopgraph   the build under test; by default build/release's, built here
#   CASES="ring100k ring1m"    a choice of: example report300 report1000 ring10k ring100k ring1m
#                              nodes20k loops1001 loops5005 complete200 (all by default)
#   ROUNDS=9  EXAMPLE_ROUNDS=31  MILLION_ROUNDS=3     pairs per case: the worked example runs for tens
#                              of milliseconds and wants many; the million-record table, seconds. With
#                              0 pairs, a case is only compared.
#   BUILD=build/release        where measure_run and same_pixels are built (-DAPP_BENCH=ON)
set -euo pipefail
# Paths given by the caller are taken from where the caller stands.
[ -z "${BINARY:-}" ] || BINARY=$(realpath "$BINARY")
[ -z "${BASELINE:-}" ] || BASELINE=$(realpath "$BASELINE")
cd "$(dirname "$0")/.."
all_cases="example report300 report1000 ring10k ring100k ring1m nodes20k loops1001 loops5005 complete200"
cases=${CASES:-$all_cases}
for case in $cases; do
    [[ " $all_cases " == *" $case "* ]] || { echo "unknown case $case; the cases: $all_cases" >&2; exit 2; }
done

source bench/common.sh
find_baseline
[ -n "$baseline" ] || { echo "give the baseline: BASELINE=path/to/loopgraph or BASELINE_REV=git-revision" >&2; exit 2; }
build=${BUILD:-build/release}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DAPP_TESTS=OFF -DAPP_BENCH=ON >/dev/null
cmake --build "$build" -j2 >/dev/null
build=$(realpath "$build")
binary=${BINARY:-$build/loopgraph}
[ -x "$binary" ] || { echo "no program at $binary" >&2; exit 2; }
measure=$build/bench/measure_run
same_pixels=$build/bench/same_pixels

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

case_data() {
    case $1 in
        example) cat examples/Data.txt ;;
        report300) report_data 300 ;;
        report1000) report_data 1000 ;;
        ring10k) ring_table_data 10000 ;;
        ring100k) ring_table_data 100000 ;;
        ring1m) ring_table_data 1000000 ;;
        nodes20k) nodes_data ;;
        loops1001) loops_data 47 35 ;;
        loops5005) loops_data 102 46 ;;
        complete200) loops_data 200 1 ;;
    esac
}
describe() {
    case $1 in
        example) echo "the worked example" ;;
        report300) echo "300-id path, 8 records" ;;
        report1000) echo "1,000-id path, 8 records" ;;
        ring10k) echo "10,000 records on a ring, 200-id path" ;;
        ring100k) echo "100,000 records on a ring, 200-id path" ;;
        ring1m) echo "1,000,000 records on a ring, 200-id path" ;;
        nodes20k) echo "20,000 records, 3 links each, 6-id path" ;;
        loops1001) echo "near-complete graph on 47 ids, path 1..47" ;;
        loops5005) echo "near-complete graph on 102 ids, path 1..102" ;;
        complete200) echo "complete graph on 200 ids, path 1..200" ;;
    esac
}
pairs_of() {
    case $1 in
        example) echo "${EXAMPLE_ROUNDS:-31}" ;;
        ring1m) echo "${MILLION_ROUNDS:-3}" ;;
        *) echo "${ROUNDS:-9}" ;;
    esac
}

# Runs both builds once in folders of their own and sets loops (the good ones), report (its bytes) and
# verdict. This is also the warm-up: the data file, both programs and the fonts are in the page cache
# before any timing.
compare() {
    local dir=$work/$1 side program
    for side in new old; do
        program=$binary
        [ "$side" = new ] || program=$baseline
        mkdir -p "$dir/$side"
        cp "$dir/Data.txt" "$dir/$side/"
        (cd "$dir/$side" && "$program" > report.txt) || { echo "$program failed on $1" >&2; exit 1; }
    done
    verdict=same
    if ! cmp -s "$dir/new/report.txt" "$dir/old/report.txt"; then
        verdict="REPORT DIFFERS"
    elif ! "$same_pixels" "$dir/new/graph.png" "$dir/old/graph.png" >/dev/null; then
        verdict="PIXELS DIFFER"
    fi
    loops=$(grep -c '^Is A Good Loop $' "$dir/new/report.txt" || true)
    report=$(stat -c %s "$dir/new/report.txt")
    rm -rf "$dir/new" "$dir/old"
}

# Times one run of a program on a case and sets the named variables to its wall time (ms) and peak (KiB).
timed() {  # case, program, wall variable, peak variable
    local result
    result=$(cd "$work/$1" && "$measure" 1 "$2") || { echo "$2 failed on $1" >&2; exit 1; }
    read -r "$3" _ "$4" <<< "$result"
}

ms() { awk -v t="$1" 'BEGIN { printf (t < 100 ? "%.1f ms" : t < 1000 ? "%.0f ms" : "%.2f s"), (t < 1000 ? t : t / 1000) }'; }
bytes() { awk -v b="$1" 'BEGIN { printf (b < 1e4 ? "%d B" : b < 1e6 ? "%.0f kB" : "%.1f MB"), (b < 1e4 ? b : b < 1e6 ? b / 1e3 : b / 1e6) }'; }

echo "this build: $binary"
echo "baseline:   $baseline"
echo "$(nproc) processors; load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
rows=() differs=0
for case in $cases; do
    mkdir -p "$work/$case"
    case_data "$case" > "$work/$case/Data.txt"
    compare "$case"
    [ "$verdict" = same ] || differs=1
    ratios=() new_walls=() old_walls=() new_peak=0 old_peak=0
    pairs=$(pairs_of "$case")
    if ((pairs == 0)); then echo "$case: $verdict"; continue; fi  # only compared
    for pair in $(seq "$pairs"); do
        if ((pair % 2)); then
            timed "$case" "$baseline" old_wall old_kib
            timed "$case" "$binary" new_wall new_kib
        else
            timed "$case" "$binary" new_wall new_kib
            timed "$case" "$baseline" old_wall old_kib
        fi
        ratios+=("$(awk -v n="$new_wall" -v o="$old_wall" 'BEGIN { printf "%.3f", n / o }')")
        new_walls+=("$new_wall") old_walls+=("$old_wall")
        new_peak=$((new_kib > new_peak ? new_kib : new_peak)) old_peak=$((old_kib > old_peak ? old_kib : old_peak))
    done
    sorted=$(printf '%s\n' "${ratios[@]}" | sort -g)
    ratio=$(median <<< "$sorted")
    echo "$case: $verdict; ratios ${ratios[*]}"
    rows+=("$(printf '| %-11s | %-43s | %8s | %6s | %8s | %-14s | %5d | %15.2f | %.2f–%.2f | %20s | %21s |' \
        "$case" "$(describe "$case")" "$(bytes "$(stat -c %s "$work/$case/Data.txt")")" "$loops" "$(bytes "$report")" \
        "$verdict" "$pairs" "$ratio" \
        "$(head -n 1 <<< "$sorted")" "$(tail -n 1 <<< "$sorted")" \
        "$(ms "$(printf '%s\n' "${new_walls[@]}" | median)") / $(ms "$(printf '%s\n' "${old_walls[@]}" | median)")" \
        "$(awk -v n="$new_peak" -v o="$old_peak" 'BEGIN { printf "%.1f / %.1f", n / 1024, o / 1024 }')")")
done
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
((${#rows[@]})) || exit "$differs"
echo
printf '| %-11s | %-43s | %8s | %6s | %8s | %-14s | %5s | %15s | %s | %20s | %21s |\n' case workload Data.txt loops \
    report output pairs "this / baseline" "min–max  " "wall, this / base" "peak MiB, this / base"
echo "|-------------|---------------------------------------------|---------:|-------:|---------:|----------------|------:|----------------:|-----------|---------------------:|----------------------:|"
printf '%s\n' "${rows[@]}"
exit "$differs"
