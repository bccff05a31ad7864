#!/bin/bash
# One package, two machines: two Wine prefixes, each with a wineserver of
# its own, reach the same package folder as two PCs reach one on a file
# server, where no mutex of one machine is seen by the other. While the
# first builds, the second is refused as busy, and the first's
# Firmwaretool.lock is still there; then the first finishes.
#   two_machines_test.sh CONSOLE_PROGRAM   (FT_WINE_STATE set: the first machine)
set -u
program=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
: "${FT_WINE_STATE:?FT_WINE_STATE is not set}"
. "$here/../support/script_helpers.sh"
work=$(mktemp -d)
second="$work/prefix-b"
cleanup() {
  touch "$work/Paket/go" 2>/dev/null
  [ -d "$second" ] && WINEPREFIX="$second" wineserver -k 2>/dev/null
  [ -n "${first_pid:-}" ] && wait "$first_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# machine A|B ARGS...: the program's console companion on that machine.
machine() {
  local which=$1
  shift
  if [ "$which" = A ]; then
    sh "$here/../../cmake/wine-run.sh" "$@"
  else
    WINEPREFIX="$second" WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
      DISPLAY=$(cat "$FT_WINE_STATE/display") wine "$@"
  fi
}

package="$work/Paket"
mkdir -p "$package/usbdrv"
cp "$program" "$package/Firmwaretool.com"
# A build that says it has started, waits until the file "go" appears and
# leaves the serial in output as the device reports it.
printf '%s\r\n' \
  '@echo off' \
  'echo started> "%~dp0started"' \
  ':wait' \
  'if not exist "%~dp0go" goto wait' \
  'if not exist "%~dp0output" mkdir "%~dp0output"' \
  'cmd /u /c echo %*> "%~dp0output\firmware.bin"' \
  'exit /b 0' >"$package/CompileAs.bat"

# The second machine's prefix is made first: its first start takes a while.
WINEPREFIX="$second" WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
  DISPLAY=$(cat "$FT_WINE_STATE/display") wineboot --init </dev/null >"$work/wineboot.log" 2>&1 ||
  fail "the second prefix could not be made"

winpath=$(sh "$here/../../cmake/wine-run.sh" winepath -w "$package" 2>/dev/null | tr -d '\r')
(cd "$package" && machine A Firmwaretool.com --serial AAAAAAAAAAAAAAAA --package "$winpath" \
  >"$work/a.out" 2>"$work/a.err" </dev/null; echo $? >"$work/a.status") &
first_pid=$!
wait_for '[ -e "$package/started" ]' 60 || fail "the first machine's build did not start: $(cat "$work/a.err")"

(cd "$package" && machine B Firmwaretool.com --serial BBBBBBBBBBBBBBBB --package "$winpath" \
  >"$work/b.out" 2>"$work/b.err" </dev/null)
status=$?
tr -d '\r' <"$work/b.err" >"$work/b.err.txt"
[ "$status" -eq "$status_busy" ] || fail "the second machine ended with status $status, not $status_busy (busy): $(cat "$work/b.err.txt")"
grep -qxF "firmwaretool: Es wird gerade eine Firmware in diesem Ordner erstellt. Bitte warten Sie, bis sie fertig ist." \
  "$work/b.err.txt" || fail "the second machine did not say the package is busy: $(cat "$work/b.err.txt")"
[ -e "$package/Firmwaretool.lock" ] || fail "the first machine's Firmwaretool.lock is gone"
echo "ok   the second machine is refused while the first builds, and the lock file stays"

touch "$package/go"
wait "$first_pid"
first_pid=
[ "$(cat "$work/a.status")" -eq "$status_built" ] ||
  fail "the first machine ended with status $(cat "$work/a.status"): $(cat "$work/a.err")"
echo "ok   the first machine's build finishes"
