#!/bin/bash
# Runs once in the guest, on a writable image: makes the 32-bit Wine prefix
# that every later boot starts with. Making it takes minutes of emulated CPU,
# so every 20 s it says how much CPU time Wine's processes have used so far,
# whenever that has grown: the host ends a guest that has gone quiet.
set -u
prefix=/opt/startlog-prefix
echo "kernel: $(uname -r), wine: $(wine --version 2>&1)"
rm -rf "$prefix"
export WINEPREFIX=$prefix WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
ticks_per_second=$(getconf CLK_TCK)

# The CPU time, in seconds, of every process of this prefix.
wine_cpu_seconds() {
  local stat pid line fields total=0
  for stat in /proc/[0-9]*/stat; do
    pid=${stat#/proc/}
    pid=${pid%/stat}
    grep -qzx "WINEPREFIX=$prefix" "/proc/$pid/environ" 2>/dev/null || continue
    read -r line <"$stat" 2>/dev/null || continue
    read -r -a fields <<<"${line##*) }"
    total=$((total + fields[11] + fields[12]))
  done
  echo $((total / ticks_per_second))
}

# Runs a command in the background, saying how Wine moves until it ends.
with_progress() {
  local what=$1 pid said=-1 used
  shift
  "$@" >>/share/wineboot.log 2>&1 &
  pid=$!
  while kill -0 "$pid" 2>/dev/null; do
    sleep 20
    used=$(wine_cpu_seconds)
    if [ "$used" != "$said" ]; then
      echo "$what: Wine's processes have used $used s of CPU after $(($(date +%s) - began)) s"
      said=$used
    fi
  done
  wait "$pid"
}

began=$(date +%s)
: >/share/wineboot.log
with_progress wineboot wine wineboot -i || { echo "wineboot failed: $?"; exit 1; }
# The registry reaches its files only when the server ends.
with_progress "the server's end" wineserver -w
echo "wineboot took $(($(date +%s) - began)) s"
arch=$(sed -n 's/^#arch=//p' "$prefix/system.reg")
echo "prefix ready: $arch"
sync
