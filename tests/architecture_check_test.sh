#!/bin/bash
# The architecture check on a small tree of its own: an include against the
# one-way rule fails it however it is written, and one the rule allows, or
# a system header, does not.
#   architecture_check_test.sh CHECK
set -u
check=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

printf 'low ft_low\nhigh ft_high low\n' >"$work/layers.txt"
mkdir -p "$work/low" "$work/high"
printf '#include "low/a.h"\n' >"$work/low/a.h"

# expect NAME WANTED LINE: the check with LINE in low/b.cpp ends with WANTED.
expect() {
  printf '%s\n' "$3" >"$work/low/b.cpp"
  local status=0
  bash "$check" "$work" >"$work/out" 2>&1 || status=$?
  if [ "$status" -eq "$2" ]; then
    echo "ok   $1"
  else
    echo "FAIL $1: status $status, wanted $2: $(cat "$work/out")"
    failed=1
  fi
}

expect "an allowed include" 0 '#include "low/a.h"'
expect "a system header with a folder" 0 '#include <sys/stat.h>'
expect "against the rule, in quotes" 1 '#include "high/c.h"'
expect "against the rule, in angle brackets" 1 '#include <high/c.h>'
expect "against the rule, indented" 1 '  #include "high/c.h"'
expect "against the rule, with a blank after #" 1 '# include "high/c.h"'
exit $failed
