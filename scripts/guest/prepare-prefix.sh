# Runs once in the guest, on a writable image: makes the 32-bit Wine prefix
# that every later boot starts with.
set -u
prefix=/opt/startlog-prefix
echo "kernel: $(uname -r), wine: $(wine --version 2>&1)"
rm -rf "$prefix"
export WINEPREFIX=$prefix WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
began=$(date +%s)
wine wineboot -i >/share/wineboot.log 2>&1 || { echo "wineboot failed: $?"; exit 1; }
# The registry reaches its files only when the server ends.
wineserver -w
echo "wineboot took $(($(date +%s) - began)) s"
arch=$(sed -n 's/^#arch=//p' "$prefix/system.reg")
echo "prefix ready: $arch"
sync
