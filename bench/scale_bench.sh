#!/usr/bin/env bash
# Limits of scale: wall time, peak memory and report size of the release build on three large data
# files, each run once in a scratch folder with standard output piped into `wc -c`.
#   million  1,000,000 node records on a ring, a four-id path: reading, layout and a million marks
#   path     a path of 1,500 distinct ids round a ring: the report of about n^3/6 ids
#   loops    a path of 143 ids through a complete graph, 11 closing links removed: 10,000 good loops,
#            so a picture of 800 x 400,940 pixels (962 MB of pixels, streamed into graph.png)
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/ccache.sh
binary=${BINARY:-build/release/loopgraph}
if [ ! -x "$binary" ]; then
    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DAPP_TESTS=OFF >/dev/null
    cmake --build build/release >/dev/null
fi
binary=$(realpath "$binary")
[ -x /usr/bin/time ] || { DEBIAN_FRONTEND=noninteractive apt-get install -y -qq time >/dev/null; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

make_million() { awk 'BEGIN { n = 1000000; for (i = 1; i <= n; i++) printf "%d:%d,%d\n", i, i % n + 1, (i + 1) % n + 1
                              print "1,2,3,1" }'; }
make_path() { awk 'BEGIN { n = 1500; for (i = 1; i <= n; i++) printf "%d:%d\n", i, i % n + 1
                           for (i = 1; i < n; i++) printf "%d,", i; print n }'; }
make_loops() { awk 'BEGIN { n = 143; for (i = 1; i <= n; i++) { line = i ":"; sep = ""
                                for (j = 1; j <= n; j++) if (j != i && !(i == n && j <= 11)) { line = line sep j; sep = "," }
                                print line }
                            line = 1; for (i = 2; i <= n; i++) line = line "," i; print line }'; }

for name in million path loops; do
    mkdir "$work/$name"
    "make_$name" > "$work/$name/Data.txt"
    (
        cd "$work/$name"
        status=0
        /usr/bin/time -f '%e %M' -o time.txt "$binary" | wc -c > bytes.txt || status=$?
        read -r seconds peak_kb < <(tail -n 1 time.txt)
        printf '%-8s exit %d  %7s s  peak %5d MB  report %11d bytes\n' "$name" "$status" "$seconds" \
               $((peak_kb / 1024)) "$(cat bytes.txt)"
    )
done
