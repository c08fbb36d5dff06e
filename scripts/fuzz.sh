#!/usr/bin/env bash
# Runs each fuzz target the fuzz preset built (build/fuzz/fuzz_<target>) for
# FUZZ_SECONDS (default 60), starting from its corpus
# in tests/fuzz/corpus. New inputs the fuzzer finds go to build/fuzz-corpus;
# a crash leaves its input in build/fuzz-findings and fails this script.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
seconds=${FUZZ_SECONDS:-60}
targets=()
for built in "$here"/build/fuzz/fuzz_*; do
  if [ -f "$built" ] && [ -x "$built" ]; then targets+=("${built##*/fuzz_}"); fi
done
[ ${#targets[@]} -gt 0 ] || { echo "fuzz: no target in build/fuzz; build the fuzz preset first" >&2; exit 1; }
mkdir -p "$here/build/fuzz-findings"
status=0
for target in "${targets[@]}"; do
  work="$here/build/fuzz-corpus/$target"
  mkdir -p "$work"
  cp -n "$here/tests/fuzz/corpus/$target/"* "$work/" 2>/dev/null || true
  log="$here/build/fuzz-findings/$target.log"
  if "$here/build/fuzz/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix="$here/build/fuzz-findings/$target-" "$work" >"$log" 2>&1; then
    runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | grep -o '[0-9]*$' || echo '?')
    echo "fuzz_$target: $runs executions in ${seconds}s, no finding"
  else
    echo "fuzz_$target: FINDING, see $log and build/fuzz-findings/$target-*" >&2
    status=1
  fi
done
exit $status
