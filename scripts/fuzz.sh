#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time (FUZZ_SECONDS, 60 by default),
# starting from the seeds in fuzz/corpus, FUZZ_JOBS targets at a time (one per core by default: each
# runs on one). New inputs go to a scratch corpus, not into the repo. The build treats warnings as
# errors: it is where the code meets clang in every test run.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-60}
parallel=${FUZZ_JOBS:-$(nproc)}
# Debian's default clang and the fuzzer runtime of that same version, whatever the release's is.
bash scripts/setup.sh clang libclang-rt-dev
. scripts/ccache.sh
cmake -S . -B build/fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DAPP_FUZZ=ON -DAPP_TESTS=OFF -DAPP_WERROR=ON
cmake --build build/fuzz -j "$(nproc)"
mkdir -p build/fuzz/artifacts
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Runs one target into its own log, and keeps its exit status beside it.
fuzz_one() {
    local target=$1 name status=0
    name=$(basename "$target" _fuzz)
    mkdir -p "$scratch/$name"
    "$target" -max_total_time="$seconds" -max_len=4096 -rss_limit_mb=4096 -print_final_stats=1 \
        -artifact_prefix=build/fuzz/artifacts/ "$scratch/$name" "fuzz/corpus/$name" > "$scratch/$name.log" 2>&1 ||
        status=$?
    echo "$status" > "$scratch/$name.status"
}

targets=(build/fuzz/fuzz/*_fuzz)
echo "== fuzzing ${#targets[@]} targets for ${seconds}s each, $parallel at a time"
for target in "${targets[@]}"; do
    while (($(jobs -rp | wc -l) >= parallel)); do wait -n || true; done
    fuzz_one "$target" &
done
wait
# Each target's summary in turn, whatever order they ended in.
failed=()
for target in "${targets[@]}"; do
    name=$(basename "$target" _fuzz)
    echo "== fuzzed $name for ${seconds}s"
    grep -E '^(Done|stat::number_of_executed_units|stat::new_units_added)' "$scratch/$name.log" || true
    if [ "$(cat "$scratch/$name.status")" -ne 0 ]; then
        tail -n 60 "$scratch/$name.log"
        failed+=("$name")
    fi
done
if ((${#failed[@]})); then
    echo "fuzzer ${failed[*]} failed; the input is in build/fuzz/artifacts/"
    exit 1
fi
