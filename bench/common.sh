# What the benchmark scripts share; sourced, from the project root.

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
