# Fetches Debian's source packages of the libraries that a cross build compiles itself; sourced by the
# scripts that build them (run as root). The caller sets deps, the folder whose src/ keeps the sources.

# Source packages come from the same Debian suites as the binary ones.
enable_deb_src() {
    local list=/etc/apt/sources.list.d/loopgraph-deb-src.sources
    [ -e "$list" ] && return 1
    local file
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -e "$file" ] || continue
        grep -q '^URIs:.*debian' "$file" || continue
        grep -q '^Types:.*deb-src' "$file" && continue
        sed 's/^Types: *deb *$/Types: deb-src/' "$file" >>"$list"
        echo >>"$list"
    done
    if [ -f /etc/apt/sources.list ]; then
        grep -E '^deb [^#]*debian' /etc/apt/sources.list | sed 's/^deb /deb-src /' \
            >/etc/apt/sources.list.d/loopgraph-deb-src.list || true
    fi
    touch "$list"
}

# The version of a library the Linux build links: the native one's, as other architectures may be
# installed too.
linux_version() {
    dpkg-query -W -f='${source:Version}' "$1:$(dpkg --print-architecture)" 2>/dev/null || true
}

# Unpacks the first of the given versions that the archive still serves, with Debian's patches applied,
# into $deps/src; sets src_version and src_dir.
sources_refreshed=false
get_source() {
    local package=$1 version=$2 into=$deps/src/$package-$2
    src_dir=$(find "$into" -mindepth 1 -maxdepth 1 -type d 2>/dev/null | head -n1)
    [ -n "$src_dir" ] && return 0
    rm -rf "$into"
    mkdir -p "$into"
    (cd "$into" && apt-get source -qq "$package=$version" >/dev/null 2>&1) || return 1
    src_dir=$(find "$into" -mindepth 1 -maxdepth 1 -type d | head -n1)
}
fetch_source() {
    local package=$1 version
    shift
    for version in "$@"; do
        [ -n "$version" ] || continue
        src_version=$version
        get_source "$package" "$version" && return 0
        if [ "$sources_refreshed" = false ]; then
            enable_deb_src || true
            apt-get update -qq
            sources_refreshed=true
            get_source "$package" "$version" && return 0
        fi
        echo "source $package=$version is not in the archive, trying an older one" >&2
        rm -rf "$deps/src/$package-$version"
    done
    echo "no source of $package could be fetched" >&2
    exit 1
}
