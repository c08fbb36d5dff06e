#!/usr/bin/env bash
# Boots the guest that image.sh built, runs SHARE/job.sh inside it (SHARE is the
# guest's /share) and returns when the guest has powered off. The job's output
# is in SHARE/job.log, its exit code in SHARE/job.rc, and the guest's console,
# each line behind the seconds since the boot began, in SHARE/console.log.
#
# The image is not changed (its writes go to a throwaway overlay) unless
# STARTLOG_GUEST_WRITABLE=1.
#
# A slow or busy machine makes the guest slower, not failed: the guest is ended
# (by qemu's process id) only when neither its job's output nor its console
# has changed for STARTLOG_GUEST_QUIET_LIMIT seconds (default 300), saying
# which test was running, or, as a backstop, when it has run for
# STARTLOG_GUEST_TIME_LIMIT seconds (default 10800). A job says what it is
# doing as it goes (tests/e2e/run_suites.py, prepare-prefix.sh).
# Exits with the job's exit code, or 125 when the guest gave none.
# Usage: boot.sh GUEST_DIR SHARE
set -euo pipefail
guest=$(cd "${1:?usage: boot.sh GUEST_DIR SHARE}" && pwd)
share=$(cd "${2:?usage: boot.sh GUEST_DIR SHARE}" && pwd)
quiet_limit=${STARTLOG_GUEST_QUIET_LIMIT:-300}
time_limit=${STARTLOG_GUEST_TIME_LIMIT:-10800}
# The emulator; a test puts a stand-in here.
qemu=${STARTLOG_GUEST_QEMU:-qemu-system-x86_64}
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

stamp() {
  local began=$1 line tenths
  while IFS= read -r line; do
    tenths=$(((${EPOCHREALTIME/./} - began) / 100000))
    printf '%5d.%d %s\n' $((tenths / 10)) $((tenths % 10)) "$line"
  done
}

# The test the job was in when its output stopped: the last one it started
# and did not end (tests/e2e/run_suites.py says "start ID" and "end ID: ...").
running_test() {
  awk '$3 == "start" { test = $4 } $3 == "end" && $4 == test ":" { test = "" }
       END { print test }' "$share/job.log" 2>/dev/null
}

# What the guest has shown so far: its job's output and its console.
# (Either file may not exist yet.)
shown() {
  stat -c '%s %Y' "$share/job.log" "$share/console.log" 2>/dev/null | tr '\n' ' '
  return 0
}

now() { date +%s; }
began=$(now)
# The console reaches its file through a pipe of our own, so that $! below is
# the emulator's process id.
pipes=$(mktemp -d)
trap 'rm -rf "$pipes"' EXIT
mkfifo "$pipes/console"
stamp "${EPOCHREALTIME/./}" <"$pipes/console" >"$share/console.log" &
stamp_pid=$!
# QEMU 7.2's software CPU faults the IRET of 32-bit user code when the guest
# kernel turns SMAP on, which kills every 32-bit process: SMAP stays off.
"$qemu" \
  -accel tcg -cpu max,smap=off -m "$memory_mib" -smp 2 \
  -display none -monitor none -serial stdio -no-reboot -nic none \
  -kernel "$guest/vmlinuz" -initrd "$guest/initrd.img" \
  -append "console=ttyS0 root=/dev/vda rw init=/sbin/startlog-init quiet loglevel=3 panic=1" \
  -drive "$drive" \
  -virtfs "local,path=$share,mount_tag=share,security_model=none,id=share" \
  </dev/null >"$pipes/console" 2>&1 &
qemu_pid=$!

ended=""
last_shown=$(shown)
last_change=$(now)
while kill -0 "$qemu_pid" 2>/dev/null; do
  sleep 2
  seen=$(shown)
  if [ "$seen" != "$last_shown" ]; then
    last_shown=$seen
    last_change=$(now)
  fi
  if [ $(($(now) - last_change)) -ge "$quiet_limit" ]; then
    ended="nothing new from the guest for $(($(now) - last_change)) s"
  elif [ $(($(now) - began)) -ge "$time_limit" ]; then
    ended="the guest still ran after $(($(now) - began)) s, the backstop"
  fi
  if [ -n "$ended" ]; then
    kill "$qemu_pid" 2>/dev/null || true
    sleep 5
    kill -9 "$qemu_pid" 2>/dev/null || true
    break
  fi
done
set +e
wait "$qemu_pid"
qemu_status=$?
wait "$stamp_pid"
set -e
if [ -n "$ended" ]; then
  test=$(running_test)
  say "ended after $(($(now) - began)) s: $ended${test:+, in $test}; its output: $share/job.log," \
    "its console: $share/console.log"
  [ ! -s "$share/job.log" ] || { say "the job's last lines:"; tail -n 5 "$share/job.log" >&2; }
  exit 125
fi
if [ ! -f "$share/job.rc" ]; then
  say "the guest gave no result (qemu exit $qemu_status); its console: $share/console.log"
  exit 125
fi
exit "$(cat "$share/job.rc")"
