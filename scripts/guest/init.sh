#!/bin/bash
# The guest's first process (/sbin/startlog-init). Mounts what a job needs and
# the host's share at /share, runs /share/job.sh with its output in
# /share/job.log and its exit code in /share/job.rc, then powers off so that
# qemu ends.
export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
export HOME=/root LANG=C.UTF-8 TERM=dumb
console() { echo "startlog-guest: $*" >/dev/console; }
console "init at $(cut -d' ' -f1 /proc/uptime) s"

# The initrd hands over /proc, /sys and /dev already mounted.
mountpoint -q /proc || mount -t proc proc /proc
mountpoint -q /sys || mount -t sysfs sys /sys
mountpoint -q /dev || mount -t devtmpfs dev /dev
mkdir -p /dev/pts /dev/shm
mount -t devpts devpts /dev/pts
mount -t tmpfs tmpfs /dev/shm
mount -t tmpfs tmpfs /run
mount -t tmpfs tmpfs /tmp
mount -o remount,rw /
ip link set lo up 2>/dev/null

mkdir -p /share
if modprobe 9pnet_virtio && modprobe 9p &&
  mount -t 9p -o trans=virtio,version=9p2000.L,msize=524288 share /share; then
  if [ -f /share/job.sh ]; then
    console "job starts at $(cut -d' ' -f1 /proc/uptime) s"
    (cd /share && bash /share/job.sh) >/share/job.log 2>&1 </dev/null
    echo $? >/share/job.rc.partial
    mv /share/job.rc.partial /share/job.rc
    console "job ended with $(cat /share/job.rc) at $(cut -d' ' -f1 /proc/uptime) s"
  else
    console "no /share/job.sh"
  fi
  umount /share
else
  console "cannot mount the host's share"
fi

# The sleeper starts before the disk goes read-only (starting it reads the
# disk); nothing may touch the disk once the power-off is asked for.
sleep 120 &
sync
mount -o remount,ro /
echo o >/proc/sysrq-trigger
wait
