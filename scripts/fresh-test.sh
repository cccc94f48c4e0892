#!/usr/bin/env bash
# Tries the project as a new user of a bare Debian system would (run as root): clones this checkout's
# last commit into a copy of the pristine SUITE root (scripts/pristine-root.sh: bookworm for Debian 12,
# trixie for Debian 13) at /root/project and runs COMMAND there, by default the README's two commands,
# which must install all they need themselves, and which must leave nothing in the clone that git status
# shows. Uncommitted changes are not in the clone. The copy
# borrows this machine's compiler cache (ccache, which the commands install for themselves), so the
# same compiler does not compile the same sources twice.
# usage: fresh-test.sh SUITE [COMMAND]
set -euo pipefail
cd "$(dirname "$0")/.."
suite=${1:?usage: fresh-test.sh SUITE [COMMAND]}
command=${2:-bash scripts/run-example.sh && bash scripts/test.sh}
bash scripts/setup.sh git
. scripts/pristine-root.sh

root_open "$suite"
root_lend_ccache
git clone -q "$(pwd)" "$sysroot/root/project"
echo "== on a pristine $suite root $sysroot, commit $(git rev-parse --short HEAD): $command"
start=$SECONDS
status=0
inside bash -lc "cd /root/project && $command" </dev/null || status=$?
[ "$status" -eq 0 ] || { echo "fresh test ($suite): exit status $status" >&2; exit "$status"; }
# What the commands write stays out of the tree: the clone is as clean as it was cloned.
left=$(git -C "$sysroot/root/project" status --porcelain)
[ -z "$left" ] || { echo "fresh test ($suite): $command left in the clone:" >&2; echo "$left" >&2; exit 1; }
echo "fresh test ($suite): $command: passed in $((SECONDS - start)) s"
