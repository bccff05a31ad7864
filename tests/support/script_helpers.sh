# What the shell tests share; sourced, not run.
# fail MESSAGE: stops the test, with the program's log ($work/program.log).
fail() {
  echo "FAIL: $*" >&2
  if [ -n "${work:-}" ] && [ -f "$work/program.log" ]; then cat "$work/program.log" >&2; fi
  exit 1
}

# wait_for CONDITION: polls a shell condition for up to ten seconds.
wait_for() {
  local i
  for i in $(seq 100); do
    if eval "$1"; then return 0; fi
    sleep 0.1
  done
  return 1
}
