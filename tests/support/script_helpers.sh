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
