# Sourced, from the project folder, by the scripts that try the project as a user of a bare system
# would (run as root): a pristine Debian root of one release, debootstrap's minbase and nothing else,
# made once and kept in build/pristine-SUITE, and a throwaway copy of it to work in.
#
#   root_open SUITE    copies the pristine root of SUITE (bookworm, trixie) and sets sysroot to the copy:
#                      this machine's name servers, its Debian mirror for that release, /proc, /sys and
#                      /dev mounted. root_close, which also runs on exit, takes it down again.
#   inside COMMAND...  runs a command in the copy, with the bare environment of a root login.

# Debian's archive as this machine reaches it.
debian_mirror() {
    local mirror
    mirror=$(awk '/^URIs:/{print $2; exit}' /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)
    [ -n "$mirror" ] || mirror=$(awk '/^deb /{print $2; exit}' /etc/apt/sources.list)
    echo "$mirror"
}

pristine_root() {
    local suite=$1
    pristine=$(pwd)/build/pristine-$suite
    [ -x "$pristine/bin/bash" ] && return 0
    bash scripts/setup.sh debootstrap
    echo "== making the pristine $suite root $pristine (once)"
    rm -rf "$pristine.tmp"
    mkdir -p build
    local log=build/debootstrap-$suite.log
    debootstrap --variant=minbase "$suite" "$pristine.tmp" "$(debian_mirror)" >"$log" 2>&1 ||
        { tail -n 20 "$log"; return 1; }
    mv "$pristine.tmp" "$pristine"
}

root_mounts=()
root_work=
root_close() {
    local i
    for ((i = ${#root_mounts[@]} - 1; i >= 0; i--)); do umount -l "${root_mounts[i]}" 2>/dev/null || true; done
    root_mounts=()
    [ -z "$root_work" ] || rm -rf --one-file-system "$root_work"
    root_work=
}
trap root_close EXIT

root_open() {
    local suite=$1 m
    root_close
    pristine_root "$suite"
    # The copy, with its bind mounts, lives outside the checkout: a mount left behind by a killed run
    # must never be somewhere that cleaning the build folder would descend into.
    root_work=$(mktemp -d)
    sysroot=$root_work/root
    cp -a "$pristine" "$sysroot"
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

inside() {
    chroot "$sysroot" /usr/bin/env -i HOME=/root LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@"
}
