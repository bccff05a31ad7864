#!/bin/sh
# Starts or stops the private Wine session of a build tree's tests: an Xvfb
# display of its own (the first free number from FT_WINE_DISPLAY, default 90,
# on) and a fresh 32-bit Wine prefix.
#   wine-session.sh start STATE_DIR
#   wine-session.sh stop STATE_DIR
set -eu
action=$1
state=$2

stop() {
  if [ -d "$state/prefix" ]; then
    WINEPREFIX="$state/prefix" wineserver -k 2>/dev/null || true
  fi
  if [ -f "$state/xvfb.pid" ]; then
    kill "$(cat "$state/xvfb.pid")" 2>/dev/null || true
    rm -f "$state/xvfb.pid"
  fi
}

case "$action" in
  start)
    stop
    mkdir -p "$state"
    # A display of its own, from FT_WINE_DISPLAY (default 90) on.
    . "$(dirname "$0")/../support/xvfb.sh"
    if ! start_xvfb "${FT_WINE_DISPLAY:-90}" "$state/xvfb.log"; then
      echo "Xvfb did not start" >&2; cat "$state/xvfb.log" >&2; exit 1
    fi
    echo "$xvfb_pid" >"$state/xvfb.pid"
    n=${xvfb_display#:}
    echo ":$n" >"$state/display"
    rm -rf "$state/prefix"
    export WINEPREFIX="$state/prefix" WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY=":$n"
    # Wine's background processes must not hold the test runner's output
    # open, or the runner would wait for them.
    wineboot --init </dev/null >"$state/wineboot.log" 2>&1
    wineserver -w </dev/null >/dev/null 2>&1
    # One wineserver stays for the whole test run, and so do Wine's own
    # background processes, started here with no tie to the test runner's
    # output (a test that started them would leave its output open).
    wineserver -p 900 </dev/null >/dev/null 2>&1
    wine cmd /c exit </dev/null >/dev/null 2>&1
    echo "Wine session on display :$n in $state"
    ;;
  stop)
    stop
    ;;
  *)
    echo "usage: $0 start|stop STATE_DIR" >&2
    exit 2
    ;;
esac
