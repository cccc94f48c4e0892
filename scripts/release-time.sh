#!/usr/bin/env bash
# Prints the time a release of version VERSION is stamped with, in seconds since 1970, for
# SOURCE_DATE_EPOCH: the date of that version's entry in packaging/debian/changelog, or, for a version
# the changelog does not name yet, the time of the last commit. Every file a package holds gets this
# time instead of the time it was built, so anyone who builds the same sources gets the same bytes.
# usage: release-time.sh VERSION
set -euo pipefail
cd "$(dirname "$0")/.."
version=${1:?usage: release-time.sh VERSION}
changelog=packaging/debian/changelog

# dpkg-parsechangelog falls back to a neighbouring entry when the version has none, so the entry's own
# version is checked.
entry=$(dpkg-parsechangelog -l "$changelog" --from "$version" --to "$version" -S Version 2>/dev/null || true)
if [ "$entry" = "$version" ]; then
    dpkg-parsechangelog -l "$changelog" --from "$version" --to "$version" -S Timestamp
elif command -v git >/dev/null && git rev-parse --git-dir >/dev/null 2>&1; then
    git log -1 --format=%ct
else
    echo "release-time.sh: $changelog has no entry for $version and this is no git checkout;" \
         "set SOURCE_DATE_EPOCH" >&2
    exit 1
fi
