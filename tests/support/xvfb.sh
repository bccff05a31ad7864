# A private Xvfb display for a test script; sourced by sh and bash scripts.
#   start_xvfb FIRST LOG
# starts Xvfb on the first display number from FIRST on (60 numbers at most)
# that no other server holds, waits until it answers, and sets xvfb_pid and
# xvfb_display (":N"). Another server may take a number at the same moment:
# then this one fails to start and the next number is tried. Returns 1 when
# no display could be started; LOG holds the last server's output.
start_xvfb() {
  _n=$1
  _last=$(($1 + 59))
  while [ "$_n" -le "$_last" ]; do
    if [ ! -e "/tmp/.X$_n-lock" ] && [ ! -e "/tmp/.X11-unix/X$_n" ]; then
      Xvfb ":$_n" -screen 0 1280x1024x24 -nolisten tcp </dev/null >"$2" 2>&1 &
      xvfb_pid=$!
      _i=0
      while [ $_i -lt 100 ] && kill -0 "$xvfb_pid" 2>/dev/null; do
        if DISPLAY=":$_n" xdpyinfo >/dev/null 2>&1 && kill -0 "$xvfb_pid" 2>/dev/null; then
          xvfb_display=":$_n"
          return 0
        fi
        _i=$((_i + 1))
        sleep 0.1
      done
      kill "$xvfb_pid" 2>/dev/null || true
      xvfb_pid=""
    fi
    _n=$((_n + 1))
  done
  return 1
}
