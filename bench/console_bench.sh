#!/usr/bin/env bash
# Console report speed: the program's wall time for a long path (IDS ids, 1,000 by default: a report of
# about 390 MB), against `cat` pushing the very same bytes through the same kind of sink (a pipe into
# `cat > /dev/null`). Runs go in pairs, program then cat, RUNS pairs (15 by default); the median of the
# per-pair ratios is what counts, since absolute times vary with the machine. The bytes that went through
# the pipe are checked against the report first, and against BASELINE's report when one is given.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${RUNS:-15}
ids=${IDS:-1000}
binary=${BINARY:-build/release/loopgraph}
if [ ! -x "$binary" ]; then
    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DAPP_TESTS=OFF >/dev/null
    cmake --build build/release >/dev/null
fi
binary=$(realpath "$binary")
baseline=${BASELINE:+$(realpath "$BASELINE")}
source bench/common.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

report_data "$ids" > "$work/Data.txt"

cd "$work"
"$binary" > report.txt
bytes=$(stat -c %s report.txt)
"$binary" | cmp -s - report.txt || { echo "the report through a pipe differs from the report in a file" >&2; exit 1; }
if [ -n "$baseline" ]; then
    mkdir baseline && cp Data.txt baseline/
    (cd baseline && "$baseline" > report.txt)
    cmp -s report.txt baseline/report.txt || { echo "the report differs from the baseline's" >&2; exit 1; }
    rm -rf baseline
fi
rm -f graph.png

now() { date +%s%N; }
# What every run pays whatever its report: start-up, the fonts and the picture, measured on the
# shipped example, whose report is a few hundred bytes.
mkdir -p example
cp "$OLDPWD/examples/Data.txt" example/
ratios=() program_times=() cat_times=() fixed_times=()
for _ in $(seq "$runs"); do
    start=$(now); "$binary" | cat > /dev/null; program=$(( $(now) - start ))
    start=$(now); cat report.txt | cat > /dev/null; plain=$(( $(now) - start ))
    start=$(now); (cd example && "$binary" | cat > /dev/null); fixed_times+=($(( $(now) - start )))
    program_times+=("$program") cat_times+=("$plain")
    ratios+=("$(awk -v p="$program" -v c="$plain" 'BEGIN { printf "%.3f", p / c }')")
done
awk -v p="$(printf '%s\n' "${program_times[@]}" | median)" -v c="$(printf '%s\n' "${cat_times[@]}" | median)" \
    -v f="$(printf '%s\n' "${fixed_times[@]}" | median)" -v r="$(printf '%s\n' "${ratios[@]}" | median)" \
    -v b="$bytes" -v n="$runs" -v ids="$ids" 'BEGIN {
    printf "report of a %d-id path: %.1f MB; medians of %d pairs\n", ids, b / 1e6, n
    printf "loopgraph | cat:            %8.1f ms\n", p / 1e6
    printf "cat | cat:                  %8.1f ms\n", c / 1e6
    printf "fixed cost (example run):   %8.1f ms\n", f / 1e6
    printf "ratio, whole run / cat:     %8.3f (median of the pairs)\n", r }'
