#!/bin/bash
# Builds the libFuzzer targets (the fuzz preset, clang) and runs each one
# for SECONDS (default 10) from a copy of its committed corpus in fuzz/corpus.
# A crash or a broken property stops with the failing input in build/fuzz/.
#   bash scripts/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
for target in utf16 serial_check header refusal trim ledger identity terminal; do
  work=build/fuzz/corpus/$target
  rm -rf "$work"
  mkdir -p "$work"
  cp fuzz/corpus/$target/* "$work/"
  echo "fuzz_$target: $seconds s"
  (cd build/fuzz && "fuzz/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$PWD/crash-$target-" "corpus/$target" 2>&1 | grep -E "^stat::(number_of_executed_units|average_exec_per_sec)|ERROR|SUMMARY")
done
