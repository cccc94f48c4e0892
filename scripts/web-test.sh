#!/usr/bin/env bash
# Builds loopgraph for WebAssembly (scripts/web-build.sh) and tests it (run as root): the Node program
# through the end-to-end tests that the native program passes and against the native program on every
# workload of the bench matrix, then the page in three engines, headless and side by side: Debian's
# Chromium, Firefox ESR and WebKitGTK (under Xvfb). Each part's time is printed.
#
# Nothing here waits for CI's own limit: each page test runs under a watchdog (tests/web/watchdog.py),
# each engine's tests as a whole under a limit of their own, and the whole script under one more; past
# that, every engine's log so far is printed and the script fails.
#
# usage: web-test.sh            LOOPGRAPH_ENGINES=firefox,webkit web-test.sh   only those engines' page tests
#        LOOPGRAPH_WEB_TEST_LIMIT=seconds (3600)   LOOPGRAPH_ENGINE_LIMIT=seconds (1500)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
limit=${LOOPGRAPH_WEB_TEST_LIMIT:-3600}
if [ -z "${LOOPGRAPH_WEB_TEST_LIMITED:-}" ]; then
    # The script once more, under the limit. timeout sends TERM to the script's whole process group, a group
    # of timeout's own; each engine's tests have a group of their own again, which the script ends on its
    # way out. A signal that this script gets goes on to timeout, which passes it to its group.
    status=0
    LOOPGRAPH_WEB_TEST_LIMITED=1 timeout --kill-after=60 "$limit" bash "$0" "$@" &
    limited=$!
    trap 'kill -TERM "$limited" 2>/dev/null || true' TERM INT HUP
    wait "$limited" || status=$?
    # A signal cuts the wait short: the script still ends its run first.
    while kill -0 "$limited" 2>/dev/null; do wait "$limited" || status=$?; done
    if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
        echo "web-test: ran past its limit of $limit s; the page's tests so far, engine by engine:"
        for log in build/web-test/*.log; do
            [ -e "$log" ] || continue
            echo "== $log"
            cat "$log"
        done
    fi
    exit "$status"
fi
. scripts/ccache.sh
# The page's tests are imported as a module, whose bytecode Python would otherwise cache in the tree.
export PYTHONDONTWRITEBYTECODE=1
start=$SECONDS
took() { echo "web-test: $1 took $((SECONDS - start)) s"; start=$SECONDS; }

# Google Benchmark only because bench/matrix.sh builds its tools, same_pixels among them, with the bench.
# The page's engines and their drivers: chromium-driver and webkit2gtk-driver through python3-selenium,
# Firefox through WebDriver BiDi over python3-websocket.
bash scripts/setup.sh chromium chromium-driver python3-selenium firefox-esr webkit2gtk-driver xvfb \
    python3-websocket libbenchmark-dev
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

echo "== end-to-end tests: the Node program, and the WebAssembly's checksums against zlib's"
# What only a system's own set-up can show is left out: a missing or broken font through fontconfig
# (the Node program ships its faces, and NodeBuild tests it without them), the widened Linux pipe and an
# address-space limit, which V8's reservations exceed before any program starts.
not_for_node=PictureFault.NoFontLeavesLinksAndTheFirstDisc:PictureFault.TextThatCannotBeDrawnStopsTheRunWithAWholeFile
not_for_node+=:PictureFault.BrokenFontFileEndsCleanly:Run.StandardOutputPipeIsWidened
not_for_node+=:Picture.ATallOneFitsInTheMemoryOfASmallOne
LOOPGRAPH_PROGRAM=$root/build/node/loopgraph LOOPGRAPH_WEB_CHECKSUMS=$root/build/wasm/loopgraph-checksums.js \
    build/test-plain/loopgraph_tests --gtest_filter="Run.*:Picture.*:PictureFault.*:NodeBuild.*:Checksums.*:-$not_for_node" \
    --gtest_brief=1
took "the end-to-end tests"

echo "== the bench matrix: the Node program against the native one, output only"
BINARY=build/node/loopgraph BASELINE=build/test-plain/loopgraph ROUNDS=0 EXAMPLE_ROUNDS=0 MILLION_ROUNDS=0 \
    bash bench/matrix.sh
took "the matrix comparison"

echo "== axe-core and Lighthouse, for the page's tests"
# Node and npm from Debian where the system has none of its own; axe-core and Lighthouse at the lock
# file's versions, into build/ and never globally.
command -v node >/dev/null && command -v npm >/dev/null || bash scripts/setup.sh nodejs npm
mkdir -p build/web-test-npm
cp tests/web/package.json tests/web/package-lock.json build/web-test-npm/
npm ci --prefix build/web-test-npm --no-audit --no-fund
took "installing axe-core and Lighthouse"

echo "== what the page shows of a report, a link and a diagnostic, its UTF-8 decision and its PNG reading, under Node"
LOOPGRAPH_NATIVE=$root/build/test-plain/loopgraph node --test tests/web/views.test.mjs
took "the page's views"

echo "== the page's program as a session, against the native program, under Node"
LOOPGRAPH_NATIVE=$root/build/test-plain/loopgraph node --test tests/web/session.test.mjs
took "the session"

echo "== any graph.png through the page's index of its rows, against libspng, under Node"
LOOPGRAPH_NATIVE=$root/build/test-plain/loopgraph node --test tests/web/png-index.test.mjs
took "the PNG index under Node"

# Each engine's tests in a process of their own, all at once: most of a test's time is the browser's start
# and the waits for a page, so two cores carry three engines. Each log is printed whole once all have
# ended, in the engines' order, so that they never interleave.
echo "== the page tests' watchdog: tests made to hang fail within their limits, with their stacks"
/usr/bin/python3 -m unittest -v tests/web/watchdog_test.py
took "the watchdog's own test"
echo "== the marks of a known failure: each accepts only the bound it names, in the engine it names"
/usr/bin/python3 -m unittest -v tests/web/marks_test.py
took "the marks' own test"

engines=${LOOPGRAPH_ENGINES:-chromium,firefox,webkit}
engine_limit=${LOOPGRAPH_ENGINE_LIMIT:-1500}
echo "== the page in headless ${engines//,/, }"
mkdir -p build/web-test
rm -f build/web-test/*.log
pids=()
for engine in ${engines//,/ }; do
    (
        engine_start=$SECONDS
        status=0
        # timeout puts the tests, their browsers and drivers in a process group of its own, which goes
        # whole once they end, however they ended (a process that its watchdog ended leaves its browser):
        # nothing of one engine's run outlives it.
        LOOPGRAPH_ENGINES=$engine LOOPGRAPH_NATIVE=$root/build/test-plain/loopgraph \
            timeout --kill-after=30 "$engine_limit" /usr/bin/python3 -m unittest -v tests/web/page_test.py &
        group=$!
        trap 'kill -TERM -- -"$group" 2>/dev/null; exit 143' TERM INT
        wait "$group" || status=$?
        kill -KILL -- -"$group" 2>/dev/null || true
        [ "$status" -ne 124 ] || echo "web-test: the page's tests in $engine ran past their limit of $engine_limit s"
        echo "web-test: the page's tests in $engine took $((SECONDS - engine_start)) s"
        exit $status
    ) >"build/web-test/$engine.log" 2>&1 </dev/null &
    pids+=($!)
done
failed=()
i=0
for engine in ${engines//,/ }; do
    wait "${pids[i]}" || failed+=("$engine")
    i=$((i + 1))
done
for engine in ${engines//,/ }; do
    echo "== the page in $engine (build/web-test/$engine.log)"
    cat "build/web-test/$engine.log"
done
took "the page's tests"
if ((${#failed[@]})); then
    echo "web-test: the page's tests failed in ${failed[*]}"
    exit 1
fi

echo "== Lighthouse: accessibility, best practices and SEO"
/usr/bin/python3 -m unittest -v tests/web/lighthouse_test.py
took "Lighthouse"
