# What the benchmark scripts share; sourced, from the project root. Their builds compile through the
# compiler cache, as every build does.
. scripts/ccache.sh

# Sets baseline to an absolute path: BASELINE as given, or a release build of BASELINE_REV made once in
# build/baseline-REV; empty when neither is set.
find_baseline() {
    baseline=${BASELINE:-}
    if [ -z "$baseline" ] && [ -n "${BASELINE_REV:-}" ]; then
        local rev tree
        rev=$(git rev-parse --short "$BASELINE_REV")
        baseline=$(pwd)/build/baseline-$rev/loopgraph
        if [ ! -x "$baseline" ]; then
            echo "building the baseline $rev"
            tree=$(mktemp -d)
            git worktree add --detach "$tree" "$rev" >/dev/null 2>&1
            cmake -S "$tree" -B "build/baseline-$rev" -G Ninja -DCMAKE_BUILD_TYPE=Release -DAPP_TESTS=OFF >/dev/null
            cmake --build "build/baseline-$rev" -j2 >/dev/null
            git worktree remove --force "$tree"
        fi
    fi
    [ -z "$baseline" ] || baseline=$(realpath "$baseline")
}

# Path 1..n through nodes that each link to all the others, except that node n links back only to the
# ids from first_back on: every stretch is a good loop but those that end at n and start below
# first_back, so (n - 1)(n - 2) / 2 - (first_back - 1) of them.
loops_data() {
    awk -v n="$1" -v back="$2" 'BEGIN {
        for (i = 1; i <= n; i++) {
            line = i ":"; sep = ""
            for (j = (i == n ? back : 1); j <= n; j++) if (j != i) { line = line sep j; sep = "," }
            print line
        }
        line = 1; for (i = 2; i <= n; i++) line = line "," i; print line }'
}

# Node 1..8 in a ring, 2 also linking back to 1; id 13 has no record. The path of n ids goes once round
# the ring and on (good loops, then reuses), then repeats a block that runs into 13 (missing links,
# missing nodes) and shuttles between 1 and 2 (reuses): every verdict occurs, only a few loops are good,
# and the report grows as n^3/6 ids (300: 14 MB, 1,000: 392 MB).
report_data() {
    printf '1:2\n2:3,1\n3:4\n4:5\n5:6\n6:7\n7:8\n8:1\n'
    awk -v N="$1" 'BEGIN { split("1,2,3,4,5,6,7,8,1,2", ids, ","); n = 10; split("3,4,13,1,2,1,2", block, ",")
                 while (n < N) for (i = 1; i <= 7 && n < N; i++) ids[++n] = block[i]
                 line = ids[1]; for (i = 2; i <= N; i++) line = line "," ids[i]; print line }'
}

# Node i links to its next, its seventh-next and to 7i (mod 20,000): 60,000 lines criss-cross the
# circle. The path runs along the ring, so it has no good loop and the report stays tiny.
nodes_data() {
    awk 'BEGIN { n = 20000
                 for (i = 1; i <= n; i++) printf "%d:%d,%d,%d\n", i, i % n + 1, (i + 6) % n + 1, (i * 7) % n + 1
                 print "1,2,3,4,5,6" }'
}

# A big table with a long path through it: records 1..n, each linking to the next id (a ring), and a
# path of 200 distinct ids spread over the table. Each path id also links to the next one, so every
# stretch walks to its end, and 11 link back 24 to 34 places, closing 11 good loops of 25 to 35 ids.
# Neighbouring loops share 9 to 18 ids: an id that several loops hold has its marks and label drawn over
# one another among thousands of ring discs, which is where covering work can cost more than it saves.
# The places come from the Park-Miller generator, whose products stay below 2^53: exact in the doubles
# of every awk (mawk's rand and gawk's differ), so the file is the same on any machine. No two path ids
# are neighbours on the ring, so the ring closes no loop of its own.
ring_table_data() {
    awk -v n="$1" 'BEGIN {
        x = 12345
        while (count < 200) {
            x = (x * 16807) % 2147483647
            id = 1 + x % n
            if (id in used || (id % n + 1) in used || ((id + n - 2) % n + 1) in used) continue
            used[id] = 1; path[++count] = id
        }
        for (k = 1; k < 200; k++) extra[path[k]] = "," path[k + 1]
        for (j = 0; j <= 10; j++) { k = 1 + 16 * j; extra[path[k + 24 + j]] = extra[path[k + 24 + j]] "," path[k] }
        for (i = 1; i <= n; i++) printf "%d:%d%s\n", i, i % n + 1, (i in extra) ? extra[i] : ""
        line = path[1]; for (k = 2; k <= 200; k++) line = line "," path[k]; print line }'
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
