#!/usr/bin/env bash
# Console report speed: the program's wall time for a 600-id path, against `cat` pushing the very same
# bytes through the same kind of sink (a pipe into a reader that discards them). The ratio is what
# counts; absolute times vary with the machine.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${RUNS:-5}
binary=${BINARY:-build/release/loopgraph}
if [ ! -x "$binary" ]; then
    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DAPP_TESTS=OFF >/dev/null
    cmake --build build/release >/dev/null
fi
binary=$(realpath "$binary")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Nodes 1..8 in a ring, 2 also linking back to 1; id 13 has no record. The path goes once round the
# ring and on (good loops, then reuses), then repeats a block that runs into 13 (missing links, missing
# nodes) and shuttles between 1 and 2 (reuses): every verdict occurs, and only a few loops are good.
{
    printf '1:2\n2:3,1\n3:4\n4:5\n5:6\n6:7\n7:8\n8:1\n'
    awk 'BEGIN { split("1,2,3,4,5,6,7,8,1,2", ids, ","); n = 10; split("3,4,13,1,2,1,2", block, ",")
                 while (n < 600) for (i = 1; i <= 7 && n < 600; i++) ids[++n] = block[i]
                 line = ids[1]; for (i = 2; i <= 600; i++) line = line "," ids[i]; print line }'
} > "$work/Data.txt"

cd "$work"
"$binary" > report.txt
bytes=$(stat -c %s report.txt)
rm -f graph.png

now() { date +%s%N; }
best() { sort -n | head -n 1; }
# What every run pays whatever its report: start-up, the fonts and the picture, measured on the
# shipped example, whose report is a few hundred bytes.
mkdir -p example
cp "$OLDPWD/examples/Data.txt" example/
program_times=() cat_times=() fixed_times=()
for _ in $(seq "$runs"); do
    start=$(now); "$binary" | cat > /dev/null; program_times+=($(( $(now) - start )))
    start=$(now); cat report.txt | cat > /dev/null; cat_times+=($(( $(now) - start )))
    start=$(now); (cd example && "$binary" | cat > /dev/null); fixed_times+=($(( $(now) - start )))
done
program=$(printf '%s\n' "${program_times[@]}" | best)
plain=$(printf '%s\n' "${cat_times[@]}" | best)
fixed=$(printf '%s\n' "${fixed_times[@]}" | best)
awk -v p="$program" -v c="$plain" -v f="$fixed" -v b="$bytes" -v r="$runs" 'BEGIN {
    printf "report: %.1f MB; best of %d runs\n", b / 1e6, r
    printf "loopgraph | cat:            %8.1f ms\n", p / 1e6
    printf "cat | cat:                  %8.1f ms\n", c / 1e6
    printf "ratio, whole run:           %8.2f\n", p / c
    printf "fixed cost (example run):   %8.1f ms\n", f / 1e6
    printf "ratio, report (run - fixed):%8.2f\n", (p - f) / c }'
