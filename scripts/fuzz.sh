#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time (FUZZ_SECONDS, 60 by default),
# starting from the seeds in fuzz/corpus. New inputs go to a scratch corpus, not into the repo. The
# build treats warnings as errors: it is where the code meets clang in every test run.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-60}
# Debian's default clang and the fuzzer runtime of that same version, whatever the release's is.
bash scripts/setup.sh clang libclang-rt-dev
cmake -S . -B build/fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DAPP_FUZZ=ON -DAPP_TESTS=OFF -DAPP_WERROR=ON
cmake --build build/fuzz -j "$(nproc)"
mkdir -p build/fuzz/artifacts
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for target in build/fuzz/fuzz/*_fuzz; do
    name=$(basename "$target" _fuzz)
    mkdir -p "$scratch/$name"
    echo "== fuzzing $name for ${seconds}s"
    status=0
    "$target" -max_total_time="$seconds" -max_len=4096 -rss_limit_mb=4096 -print_final_stats=1 \
        -artifact_prefix=build/fuzz/artifacts/ "$scratch/$name" "fuzz/corpus/$name" > "$scratch/$name.log" 2>&1 ||
        status=$?
    grep -E '^(Done|stat::number_of_executed_units|stat::new_units_added)' "$scratch/$name.log" || true
    if [ "$status" -ne 0 ]; then
        tail -n 60 "$scratch/$name.log"
        echo "fuzzer $name failed; the input is in build/fuzz/artifacts/"
        exit 1
    fi
done
