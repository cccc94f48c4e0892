#!/usr/bin/env bash
# Runs a built loopgraph under valgrind's memcheck in a scratch folder: once on the shipped example,
# and once without any font, so that the stop of the picture phase frees what it took too.
# fontconfig keeps its caches to the end of the process ("still reachable"); only lost blocks count.
set -euo pipefail
cd "$(dirname "$0")/.."
binary=$(realpath "${1:-build/test-plain/loopgraph}")
bash scripts/setup.sh valgrind
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp examples/Data.txt "$scratch/Data.txt"
cat > "$scratch/no-fonts.conf" <<CONF
<?xml version="1.0"?>
<fontconfig><cachedir>$scratch/fontconfig-cache</cachedir></fontconfig>
CONF
memcheck=(valgrind -q --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite,indirect)
cd "$scratch"

status=0
"${memcheck[@]}" "$binary" > out.txt || status=$?
[ "$status" -eq 0 ] || { echo "memcheck on the example: status $status"; exit 1; }
grep -qx 'Job done...' out.txt || { echo "memcheck on the example: the run did not complete"; exit 1; }

status=0
FONTCONFIG_FILE="$scratch/no-fonts.conf" "${memcheck[@]}" "$binary" > out.txt 2> err.txt || status=$?
# 101 is the program's own stop; 1 would be memcheck's verdict.
[ "$status" -eq 101 ] || { cat err.txt; echo "memcheck without fonts: status $status"; exit 1; }
grep -q '^Failed to draw graph' err.txt || { cat err.txt; echo "memcheck without fonts: no stop message"; exit 1; }
echo "memcheck: no errors, nothing lost"
