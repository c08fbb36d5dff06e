#!/usr/bin/env bash
# Builds, once per machine, the 32-bit Windows guest that runs the shipped PE32:
# a small Debian amd64 system whose stock kernel runs 32-bit code, with 32-bit
# Wine and a ready 32-bit prefix, booted later by boot.sh under qemu.
#
# This machine's own kernel cannot run 32-bit code; the guest's can, even under
# qemu's software emulation. Nothing 32-bit is added to this machine.
#
# The result is cached in $STARTLOG_GUEST_CACHE (default
# ${XDG_CACHE_HOME:-$HOME/.cache}/startlog), in a folder named by a hash of
# this recipe, so a change to the recipe builds a new guest and nothing stale
# is used. Prints that folder on stdout; progress goes to stderr.
# Needs root (debootstrap, chroot), about 6 GiB of disk and 2.5 GiB of memory.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
suite=bookworm
guest_packages=(linux-image-amd64 wine wine32:i386 python3 e2fsprogs)

say() { printf 'guest image: %s\n' "$*" >&2; }
fail() { say "$*"; exit 1; }
seconds_since() { echo $(( $(date +%s) - $1 )); }

recipe_key() {
  cat "$here/image.sh" "$here/init.sh" "$here/prepare-prefix.sh" | sha256sum | cut -c1-16
}

cache=${STARTLOG_GUEST_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/startlog}
guest=$cache/guest-$(recipe_key)
if [ -f "$guest/ready" ]; then
  echo "$guest"
  exit 0
fi

[ "$(id -u)" -eq 0 ] || fail "building the guest needs root (debootstrap and chroot); run as root once, later runs reuse $guest"
for tool in debootstrap qemu-system-x86_64 mkfs.ext4 flock; do
  command -v "$tool" >/dev/null || fail "$tool is missing: run scripts/install-deps.sh"
done
mkdir -p "$cache"

# One build at a time; a second caller waits for the first and then uses its guest.
exec 9>"$cache/lock"
flock 9
if [ -f "$guest/ready" ]; then
  echo "$guest"
  exit 0
fi

free_mib=$(df -Pm "$cache" | awk 'NR == 2 { print $4 }')
[ "$free_mib" -ge 6144 ] || fail "$cache has $free_mib MiB free; building the guest needs 6 GiB"
available_mib=$(awk '/^MemAvailable:/ { print int($2 / 1024) }' /proc/meminfo)
[ "$available_mib" -ge 2560 ] || fail "$available_mib MiB of memory available; the guest needs 2.5 GiB while it prepares Wine"

work=$guest.partial
root=$work/root
# An interrupted build may have left the host's /proc, /sys and /dev bound in its tree.
unbind_all() {
  awk -v r="$root/" 'index($2, r) == 1 { print $2 }' /proc/mounts | sort -r | while read -r m; do
    umount -l "$m"
  done
}
unbind_all
rm -rf --one-file-system "$work"
mkdir -p "$work"
started=$(date +%s)

# Debian's mirror is the one this machine's apt uses, as apt itself reads it.
# $(REPO_URI) and the like are apt's own placeholders, not the shell's.
# shellcheck disable=SC2016
sources=$(apt-get indextargets --no-release-info --format '$(REPO_URI) $(RELEASE) $(COMPONENT)' \
  'Created-By: Packages' | awk -v s="$suite" '$2 == s || $2 == s "-updates" || $2 == s "-security"' | sort -u)
mirror=$(awk -v s="$suite" '$2 == s { print $1; exit }' <<<"$sources")
[ -n "$mirror" ] || fail "this machine's apt sources name no $suite mirror"

say "debootstrap $suite from $mirror"
debootstrap --variant=minbase --arch=amd64 --include=kmod,initramfs-tools "$suite" "$root" "$mirror" \
  >"$work/debootstrap.log" 2>&1 || fail "debootstrap failed; see $work/debootstrap.log"
say "debootstrap done after $(seconds_since "$started") s"

awk '{ print "deb " $1 " " $2 " " $3 }' <<<"$sources" >"$root/etc/apt/sources.list"
# No service starts inside the chroot; no documentation or locales in the image.
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod +x "$root/usr/sbin/policy-rc.d"
cat >"$root/etc/dpkg/dpkg.cfg.d/01-lean" <<'LEAN'
path-exclude=/usr/share/doc/*
path-exclude=/usr/share/man/*
path-exclude=/usr/share/info/*
path-exclude=/usr/share/locale/*
LEAN
# The initrd holds only what a qemu virtio guest needs to mount its root.
sed -i 's/^MODULES=.*/MODULES=list/' "$root/etc/initramfs-tools/initramfs.conf"
printf '%s\n' virtio_pci virtio_blk ext4 >"$root/etc/initramfs-tools/modules"
echo startlog-guest >"$root/etc/hostname"

trap unbind_all EXIT
for d in proc sys dev dev/pts; do mount --bind "/$d" "$root/$d"; done
in_root() { chroot "$root" env DEBIAN_FRONTEND=noninteractive LC_ALL=C "$@"; }
say "installing ${guest_packages[*]} in the guest"
# The i386 packages are only unpacked and configured here; the postinst of
# libglib2.0-0:i386 says "Exec format error" when it tries an i386 helper on
# this machine, which is harmless.
{
  in_root dpkg --add-architecture i386 &&
    in_root apt-get update -q &&
    in_root apt-get install -y -q --no-install-recommends "${guest_packages[@]}" &&
    in_root apt-get clean
} >"$work/install.log" 2>&1 || fail "installing in the guest failed; see $work/install.log"
unbind_all
trap - EXIT
rm -rf "$root"/var/lib/apt/lists/*
install -m 0755 "$here/init.sh" "$root/sbin/startlog-init"
say "installs done after $(seconds_since "$started") s"

used_mib=$(du -sxm "$root" | cut -f1)
truncate -s "$((used_mib + used_mib / 5 + 1024))M" "$work/root.img"
mkfs.ext4 -q -F -L startlog -d "$root" "$work/root.img"
cp -L "$root/vmlinuz" "$work/vmlinuz"
cp -L "$root/initrd.img" "$work/initrd.img"
rm -rf --one-file-system "$root"
say "image made after $(seconds_since "$started") s"

# One boot that writes to the image: the 32-bit prefix, made once here so that
# each test boot starts with it ready.
mkdir -p "$work/prepare"
cp "$here/prepare-prefix.sh" "$work/prepare/job.sh"
STARTLOG_GUEST_WRITABLE=1 "$here/boot.sh" "$work" "$work/prepare" ||
  fail "preparing Wine in the guest failed; see $work/prepare/job.log and console.log"
grep -q '^prefix ready: win32$' "$work/prepare/job.log" ||
  fail "the guest did not make a 32-bit prefix; see $work/prepare/job.log"
say "Wine prepared after $(seconds_since "$started") s"

mv "$work" "$guest"
touch "$guest/ready"
# Guests of earlier recipes are never used again.
for old in "$cache"/guest-*; do
  [ "$old" = "$guest" ] || rm -rf --one-file-system "$old"
done
say "ready in $(seconds_since "$started") s: $guest"
echo "$guest"
