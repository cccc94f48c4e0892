# Fetches Debian's source packages of the libraries that a cross build compiles itself; sourced by
# scripts/library-recipe.sh (run as root), which sets sources, the folder that keeps them for every target.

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

# What apt-get source does when a mirror serves a version's tarballs but not its .dsc: the upstream
# tarball, Debian's folder over it, and Debian's patches in the order of their series. apt has checked
# each tarball against the archive's index as it fetched it.
unpack_without_dsc() {
    local into=$1 orig debian dir patch_name
    orig=$(find "$into" -maxdepth 1 -name '*.orig.tar.*' ! -name '*.asc' ! -name '*.orig-*' | head -n1)
    debian=$(find "$into" -maxdepth 1 -name '*.debian.tar.*' | head -n1)
    [ -n "$orig" ] && [ -n "$debian" ] || return 1
    dir=$into/source
    mkdir -p "$dir"
    tar -xf "$orig" -C "$dir" --strip-components=1
    tar -xf "$debian" -C "$dir"
    [ -f "$dir/debian/patches/series" ] || return 0
    while read -r patch_name _; do
        case $patch_name in '' | '#'*) continue ;; esac
        patch -d "$dir" -p1 --batch --quiet <"$dir/debian/patches/$patch_name" || return 1
    done <"$dir/debian/patches/series"
}

# Unpacks the first of the given versions that the archive still serves, with Debian's patches applied,
# into $sources; sets src_version and src_dir.
sources_refreshed=false
get_source() {
    local package=$1 version=$2 into=$sources/$package-$2
    src_dir=$(find "$into" -mindepth 1 -maxdepth 1 -type d 2>/dev/null | head -n1)
    [ -n "$src_dir" ] && return 0
    rm -rf "$into"
    mkdir -p "$into"
    if ! (cd "$into" && apt-get source -qq "$package=$version" >/dev/null 2>&1); then
        find "$into" -mindepth 1 -maxdepth 1 -type d -exec rm -rf {} +
        unpack_without_dsc "$into" || return 1
    fi
    src_dir=$(find "$into" -mindepth 1 -maxdepth 1 -type d | head -n1)
}
# Sets src_version and src_dir to the first of the given versions that can be had: from an earlier run,
# or from the archive once deb-src lines are there and apt knows them.
try_versions() {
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
        echo "source $package=$version is not in the archive, trying another" >&2
        rm -rf "$sources/$package-$version"
    done
    return 1
}

# The versions given, else any other that the archive lists, newest first: a mirror may lack the very
# version installed, and a security update seldom changes what the build relies on.
fetch_source() {
    local package=$1
    shift
    try_versions "$package" "$@" && return 0
    try_versions "$package" $(apt-cache showsrc "$package" 2>/dev/null | sed -n 's/^Version: //p' | sort -rVu) &&
        return 0
    echo "no source of $package could be fetched" >&2
    exit 1
}
