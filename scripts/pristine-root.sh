# Sourced, from the project folder, by the scripts that try the project as a user of a bare system
# would (run as root): a pristine Debian root of one release, debootstrap's minbase and nothing else,
# and a throwaway copy of it to work in. The pristine root is made once a week and kept outside the
# checkout, in LOOPGRAPH_CACHE (~/.cache/loopgraph by default), so that a fresh clone finds it too:
# making one takes minutes. Nothing ever runs in it; only copies are used.
#
#   root_open SUITE    copies the pristine root of SUITE (bookworm, trixie) and sets sysroot to the copy:
#                      this machine's name servers, its Debian mirror for that release, /proc, /sys and
#                      /dev mounted. root_close, which also runs on exit, takes it down again: it ends
#                      whatever still runs in the copy, unmounts and removes it.
#   root_lend_ccache   lends the copy this machine's compiler cache (scripts/ccache.sh) as root's own.
#   inside COMMAND...  runs a command in the copy, with the bare environment of a root login.
#
# A signal (INT, TERM, HUP) ends the script that sourced this through its exit, so that the copy comes
# down: bash runs no EXIT trap on a signal it has no trap for, and a copy left mounted would take this
# machine's /dev and compiler cache with it when something cleans temporary folders.

loopgraph_cache=${LOOPGRAPH_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/loopgraph}

# Debian's archive as this machine reaches it.
debian_mirror() {
    local mirror
    mirror=$(awk '/^URIs:/{print $2; exit}' /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)
    [ -n "$mirror" ] || mirror=$(awk '/^deb /{print $2; exit}' /etc/apt/sources.list)
    echo "$mirror"
}

# Sets pristine to the pristine root of SUITE, made if it is missing or more than a week old: then it is
# what a new user installs now, not what was current then. The caller holds the root's lock.
pristine_root() {
    local suite=$1
    pristine=$loopgraph_cache/pristine-$suite
    [ -x "$pristine/bin/bash" ] && [ -n "$(find "$pristine.made" -mtime -7 2>/dev/null)" ] && return 0
    bash scripts/setup.sh debootstrap
    echo "== making the pristine $suite root $pristine"
    rm -rf --one-file-system "$pristine.tmp" "$pristine" "$pristine.made"
    local log=$loopgraph_cache/debootstrap-$suite.log
    debootstrap --variant=minbase "$suite" "$pristine.tmp" "$(debian_mirror)" >"$log" 2>&1 ||
        { tail -n 20 "$log"; return 1; }
    mv "$pristine.tmp" "$pristine"
    touch "$pristine.made"
}

root_mounts=()
root_work=
# Ends every process whose root directory is the copy: what `inside` started, and all it started.
root_end_processes() {
    local proc pids=()
    [ -n "${sysroot:-}" ] || return 0
    for proc in /proc/[0-9]*; do
        [ "$(readlink "$proc/root" 2>/dev/null)" = "$sysroot" ] && pids+=("${proc#/proc/}")
    done
    ((${#pids[@]})) || return 0
    kill -KILL "${pids[@]}" 2>/dev/null || true
    # Gone once their parents have reaped them; a mount is taken down lazily in any case.
    local tries
    for ((tries = 0; tries < 50; tries++)); do
        kill -0 "${pids[@]}" 2>/dev/null || break
        sleep 0.1
    done
}
root_close() {
    local i
    root_end_processes
    for ((i = ${#root_mounts[@]} - 1; i >= 0; i--)); do umount -l "${root_mounts[i]}" 2>/dev/null || true; done
    root_mounts=()
    if [ -n "$root_work" ]; then
        # The lent compiler cache is on the same file system as the copy, where --one-file-system would
        # not stop rm: never remove a copy that still has anything mounted in it.
        local target mounted=false
        while read -r target; do
            case "$target" in "$root_work"/*) mounted=true ;; esac
        done < <(findmnt -rn -o TARGET)
        if [ "$mounted" = true ]; then
            echo "$root_work still has mounts; left in place" >&2
        else
            rm -rf --one-file-system "$root_work"
        fi
    fi
    root_work=
}
trap root_close EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

root_open() {
    local suite=$1 m
    root_close
    # The copy, with its bind mounts, lives outside the checkout: a mount left behind by a killed run
    # must never be somewhere that cleaning the build folder would descend into.
    root_work=$(mktemp -d)
    sysroot=$root_work/root
    suite_open=$suite
    # One script at a time makes or copies a release's root: scripts that run side by side may both
    # want it, and one must not remake it while another copies it.
    mkdir -p "$loopgraph_cache"
    local lock
    exec {lock}>"$loopgraph_cache/pristine-$suite.lock"
    flock "$lock"
    pristine_root "$suite" || { exec {lock}>&-; return 1; }
    cp -a "$pristine" "$sysroot"
    exec {lock}>&-
    cp /etc/resolv.conf "$sysroot/etc/resolv.conf"
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
        # This machine's sources (with its security and update suites), its release's name made the root's.
        local here
        here=$(awk '/^Suites:/{print $2; exit}' /etc/apt/sources.list.d/debian.sources)
        sed "s/\b$here\b/$suite/g" /etc/apt/sources.list.d/debian.sources \
            >"$sysroot/etc/apt/sources.list.d/debian.sources"
        rm -f "$sysroot/etc/apt/sources.list"
    fi
    for m in proc sys dev dev/pts; do mount --bind "/$m" "$sysroot/$m"; root_mounts+=("$sysroot/$m"); done
}

root_lend_ccache() {
    local here cache
    cache=$(ccache -k cache_dir)
    here=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
    # The same release has the same compilers and the same ccache, whose entries it can use as they are;
    # another release gets a cache of its own beside this machine's, kept from run to run all the same.
    [ "$suite_open" = "$here" ] || cache=$cache-$suite_open
    mkdir -p "$cache" "$sysroot/root/.cache/ccache"
    mount --bind "$cache" "$sysroot/root/.cache/ccache"
    root_mounts+=("$sysroot/root/.cache/ccache")
}

# The command runs as a job that the script waits for, since bash takes a signal only once a command in
# the foreground has ended: a wait is cut short at once. Its standard input stays the caller's.
inside() {
    chroot "$sysroot" /usr/bin/env -i HOME=/root LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@" <&0 &
    wait "$!"
}
