#!/usr/bin/env bash
# A run in a pristine root that a signal ends leaves nothing behind: TERM, then INT, sent to
# scripts/fresh-test.sh while its command runs in the copy of the root, and then TERM sent to its whole
# process group (as CI's own limit sends it), must end it at once, through its exit, with nothing of the
# copy mounted (findmnt), no process left in it, and the copy removed. Run as root; .ci/run runs it in the
# roots' lane.
#
# usage: bash tests/scripts/signal_test.sh [SUITE]     (bookworm by default)
set -euo pipefail
cd "$(dirname "$0")/../.."
suite=${1:-bookworm}
# Job control, so that the script under test takes INT as a user's shell would pass it: a job that a shell
# without it starts in the background ignores INT, and bash cannot trap a signal ignored at its start.
set -m
log=$(mktemp)
trap 'rm -f "$log"' EXIT

fail() { echo "signal test ($suite, $1): $2" >&2; echo "== its output:" >&2; cat "$log" >&2; exit 1; }

for signal in TERM INT group-TERM; do
    : >"$log"
    bash scripts/fresh-test.sh "$suite" 'echo ready in the root; exec sleep 600' >"$log" 2>&1 &
    script=$!
    # The pristine root may be made first, which takes minutes once a week.
    for ((waited = 0; waited < 600; waited++)); do
        grep -q "^ready in the root" "$log" && break
        kill -0 "$script" 2>/dev/null || fail "$signal" "fresh-test.sh ended before its command ran"
        sleep 1
    done
    grep -q "^ready in the root" "$log" || fail "$signal" "the command never ran"
    copy=$(sed -n 's/^== on a pristine [a-z]* root \(.*\)\/root, commit .*/\1/p' "$log")
    [ -n "$copy" ] && [ -d "$copy" ] || fail "$signal" "no copy of the root named in the output"
    findmnt -rn -o TARGET | grep -q "^$copy/" || fail "$signal" "nothing is mounted in $copy while it runs"

    # A job of its own under job control, the script leads its process group.
    case $signal in
        group-*) kill "-${signal#group-}" -- "-$script" ;;
        *) kill "-$signal" "$script" ;;
    esac
    status=0
    timeout 60 tail --pid="$script" -f /dev/null || fail "$signal" "fresh-test.sh still runs 60 s after $signal"
    wait "$script" || status=$?
    [ "$status" -ne 0 ] || fail "$signal" "fresh-test.sh ended with status 0 after $signal"
    left=$(findmnt -rn -o TARGET | grep "^$copy/" || true)
    [ -z "$left" ] || fail "$signal" "still mounted after $signal: $left"
    for proc in /proc/[0-9]*; do
        [[ "$(readlink "$proc/root" 2>/dev/null)" != "$copy"/* ]] ||
            fail "$signal" "process ${proc#/proc/} still runs in the copy after $signal"
    done
    [ ! -e "$copy" ] || fail "$signal" "the copy $copy is still there after $signal"
    echo "signal test ($suite): $signal ended fresh-test.sh with status $status, nothing left mounted or running"
done
