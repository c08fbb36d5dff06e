#!/usr/bin/env bash
# Runs the real program (the x86-64 build, which this machine's Wine can run)
# twice from a folder outside the source tree and shows the log it wrote.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/scripts/wine-env.sh"
ensure_wine_prefix "$here/build/wine-prefix"

demo=$(mktemp -d /tmp/startlog-demo.XXXXXX)
cp "$here/build/win64/startlog.exe" "$demo/"
echo "Running $demo/startlog.exe twice under Wine..."
for run in 1 2; do
  status=0
  "$WINE" "$demo/startlog.exe" >"$demo/wine-output.txt" 2>&1 || status=$?
  echo "  start $run: exit code $status"
  [ "$run" = 1 ] && sleep 1
done
echo
echo "$demo/Registro de Arranques.txt:"
cat "$demo/Registro de Arranques.txt"
echo
echo "(each line ends with CR LF; bytes: $(wc -c <"$demo/Registro de Arranques.txt"))"
