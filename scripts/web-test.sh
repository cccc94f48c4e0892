#!/usr/bin/env bash
# Builds loopgraph for WebAssembly (scripts/web-build.sh) and tests it (run as root): the Node program
# through the end-to-end tests that the native program passes and against the native program on every
# workload of the bench matrix, then the page in Debian's headless Chromium. Each part's time is printed.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
. scripts/ccache.sh
# The page's tests are imported as a module, whose bytecode Python would otherwise cache in the tree.
export PYTHONDONTWRITEBYTECODE=1
start=$SECONDS
took() { echo "web-test: $1 took $((SECONDS - start)) s"; start=$SECONDS; }

# Google Benchmark only because bench/matrix.sh builds its tools, same_pixels among them, with the bench.
bash scripts/setup.sh chromium chromium-driver python3-selenium libbenchmark-dev
# chromedriver reaches the browser it starts by the name localhost, which a bare Debian root made by
# debootstrap cannot resolve: it has no /etc/hosts at all. Any installed system names it there.
getent hosts localhost >/dev/null || echo "127.0.0.1 localhost" >>/etc/hosts
bash scripts/web-build.sh
took "building the WebAssembly"

# The native side: the plain build that scripts/test.sh makes, for the tests and to compare with.
cmake -S . -B build/test-plain -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DAPP_WERROR=ON -DAPP_SANITIZE=OFF \
    >/dev/null
cmake --build build/test-plain -j 2 --target loopgraph loopgraph_tests
took "building the native tests"

echo "== end-to-end tests: the Node program"
# What only a system's own set-up can show is left out: a missing or broken font through fontconfig
# (the Node program ships its faces, and NodeBuild tests it without them), the widened Linux pipe and an
# address-space limit, which V8's reservations exceed before any program starts.
not_for_node=PictureFault.NoFontLeavesLinksAndTheFirstDisc:PictureFault.TextThatCannotBeDrawnStopsTheRunWithAWholeFile
not_for_node+=:PictureFault.BrokenFontFileEndsCleanly:Run.StandardOutputPipeIsWidened
not_for_node+=:Picture.ATallOneFitsInTheMemoryOfASmallOne
LOOPGRAPH_PROGRAM=$root/build/node/loopgraph build/test-plain/loopgraph_tests \
    --gtest_filter="Run.*:Picture.*:PictureFault.*:NodeBuild.*:-$not_for_node" --gtest_brief=1
took "the end-to-end tests"

echo "== the bench matrix: the Node program against the native one, output only"
BINARY=build/node/loopgraph BASELINE=build/test-plain/loopgraph ROUNDS=0 EXAMPLE_ROUNDS=0 MILLION_ROUNDS=0 \
    bash bench/matrix.sh
took "the matrix comparison"

echo "== the page in headless Chromium"
LOOPGRAPH_NATIVE=$root/build/test-plain/loopgraph /usr/bin/python3 -m unittest -v tests/web/page_test.py
took "the page's tests"
