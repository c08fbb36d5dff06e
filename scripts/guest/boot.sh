#!/usr/bin/env bash
# Boots the guest that image.sh built, runs SHARE/job.sh inside it (SHARE is the
# guest's /share) and returns when the guest has powered off. The job's output
# is in SHARE/job.log, its exit code in SHARE/job.rc, and the guest's console,
# each line behind the seconds since the boot began, in SHARE/console.log.
#
# The image is not changed (its writes go to a throwaway overlay) unless
# STARTLOG_GUEST_WRITABLE=1. A guest that does not power off within
# STARTLOG_GUEST_TIME_LIMIT seconds (default 900) is ended by qemu's process id.
# Exits with the job's exit code, or 125 when the guest gave none.
# Usage: boot.sh GUEST_DIR SHARE
set -euo pipefail
guest=$(cd "${1:?usage: boot.sh GUEST_DIR SHARE}" && pwd)
share=$(cd "${2:?usage: boot.sh GUEST_DIR SHARE}" && pwd)
time_limit=${STARTLOG_GUEST_TIME_LIMIT:-900}
memory_mib=2048

say() { printf 'guest: %s\n' "$*" >&2; }
[ -f "$share/job.sh" ] || { say "no job in $share/job.sh"; exit 125; }
available_mib=$(awk '/^MemAvailable:/ { print int($2 / 1024) }' /proc/meminfo)
if [ "$available_mib" -lt $((memory_mib + 256)) ]; then
  say "$available_mib MiB of memory available; the guest needs $((memory_mib + 256))"
  exit 125
fi
drive=file=$guest/root.img,format=raw,if=virtio,cache=unsafe
[ "${STARTLOG_GUEST_WRITABLE:-0}" = 1 ] || drive=$drive,snapshot=on
rm -f "$share/job.log" "$share/job.rc" "$share/console.log"

# QEMU 7.2's software CPU faults the IRET of 32-bit user code when the guest
# kernel turns SMAP on, which kills every 32-bit process: SMAP stays off.
began=${EPOCHREALTIME/./}
set +e
timeout -k 10 "$time_limit" qemu-system-x86_64 \
  -accel tcg -cpu max,smap=off -m "$memory_mib" -smp 2 \
  -display none -monitor none -serial stdio -no-reboot -nic none \
  -kernel "$guest/vmlinuz" -initrd "$guest/initrd.img" \
  -append "console=ttyS0 root=/dev/vda rw init=/sbin/startlog-init quiet loglevel=3 panic=1" \
  -drive "$drive" \
  -virtfs "local,path=$share,mount_tag=share,security_model=none,id=share" \
  </dev/null 2>&1 |
  while IFS= read -r line; do
    tenths=$(((${EPOCHREALTIME/./} - began) / 100000))
    printf '%5d.%d %s\n' $((tenths / 10)) $((tenths % 10)) "$line"
  done >"$share/console.log"
qemu_status=${PIPESTATUS[0]}
set -e
if [ "$qemu_status" -eq 124 ] || [ "$qemu_status" -eq 137 ]; then
  say "the guest did not power off within $time_limit s and was ended; its console: $share/console.log"
  exit 125
fi
if [ ! -f "$share/job.rc" ]; then
  say "the guest gave no result (qemu exit $qemu_status); its console: $share/console.log"
  exit 125
fi
exit "$(cat "$share/job.rc")"
