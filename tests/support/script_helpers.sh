# What the shell tests and the screenshot script share; sourced, not run.
# fail MESSAGE: stops the test, with the program's log ($work/program.log).
fail() {
  echo "FAIL: $*" >&2
  if [ -n "${work:-}" ] && [ -f "$work/program.log" ]; then cat "$work/program.log" >&2; fi
  exit 1
}

# stop_all: the end of a script, however it comes (for `trap stop_all EXIT`):
# kills what it started, the program, the window manager and the display
# (program_pid, wm_pid, xvfb_pid, each where set), and removes $work.
stop_all() {
  local pid
  for pid in "${program_pid:-}" "${wm_pid:-}" "${xvfb_pid:-}"; do
    [ -z "$pid" ] || kill "$pid" 2>/dev/null || true
  done
  [ -z "${work:-}" ] || rm -rf "$work"
}

# wait_for CONDITION [SECONDS]: polls a shell condition, for up to ten
# seconds unless told otherwise.
wait_for() {
  local i
  for i in $(seq "$((${2:-10} * 10))"); do
    if eval "$1"; then return 0; fi
    sleep 0.1
  done
  return 1
}

# find_window TITLE: the first visible window of exactly that title, or
# nothing.
find_window() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1 || true; }

# start_icewm HOME LOG: IceWM with its defaults, none of the user's settings
# (HOME becomes the given folder), its process in wm_pid. Fails unless it
# has taken the display within ten seconds.
start_icewm() {
  export HOME=$1
  mkdir -p "$HOME"
  icewm >"$2" 2>&1 &
  wm_pid=$!
  wait_for 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"'
}

# The texts the user reads and the exit statuses, written out here for the
# shell tests as tests/support/expected_texts.h writes them out for the C++
# ones: the tests hold the program to these, not to its own constants.
expected_title="VARELUMEN DMX512 Interface Compiler"
# success_text FOLDER: the message after a build in FOLDER, given as the
# program names it (with its separator).
success_text() { echo "Ihre Firmware wurde erstellt und ist nun im Ordner \"$1output\" verfügbar."; }
# The exit statuses, as the help and the manual page list them.
status_built=0
status_start_failure=1
status_usage=2
status_serial_refused=3
status_script_missing=4
status_busy=5
status_header_not_written=6
status_script_not_started=7
status_build_failed=8
status_serial_used=9
status_not_verified=10
status_not_recorded=11
status_ledger_broken=12
status_script_not_runnable=13
status_not_locked=14
status_output_lost=15
status_bus_shared=16
status_bus_unknown=17
status_bus_unreadable=18
status_board_not_seen=19
