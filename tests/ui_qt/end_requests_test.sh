#!/bin/bash
# The real window asked to end by a signal while it builds (SIGTERM from the
# system, SIGHUP from a closed terminal, SIGINT to the program alone): it is
# taken like closing the window. The script's process group is ended and
# awaited, the build recorded as failed in the ledger, no box is shown, and
# the program then ends by that signal; the serial is free again, since
# nothing was built. Asked while idle, it ends the same way at once.
# Usage: end_requests_test.sh PROGRAM
set -euo pipefail
program=$1

. "$(dirname "$0")/../support/script_helpers.sh"

work=$(mktemp -d)
trap stop_all EXIT

. "$(dirname "$0")/../support/xvfb.sh"
start_xvfb "${FT_XVFB_DISPLAY:-200}" "$work/xvfb.log" || fail "could not start Xvfb on a free display"
export DISPLAY=$xvfb_display

title=$expected_title
for signal in TERM HUP INT idle; do
  package=$work/package-$signal
  mkdir -p "$package/usbdrv"
  cp "$program" "$package/firmwaretool"
  cat >"$package/CompileAs.bat" <<'SCRIPT'
d=$(dirname "$0"); echo $$ > "$d/script.pid"
while [ ! -f "$d/go" ]; do sleep 0.1; done
mkdir -p "$d/output"; printf '%s' "$1" | iconv -f UTF-8 -t UTF-16LE > "$d/output/firmware.bin"
SCRIPT
  (cd "$package" && exec ./firmwaretool) >"$work/program.log" 2>&1 &
  program_pid=$!
  wait_for '[ -n "$(find_window Firmwaretool)" ]' || fail "the main window did not appear"
  window=$(find_window Firmwaretool)
  send=$signal
  if [ "$signal" != idle ]; then
    xdotool windowfocus --sync "$window"
    xdotool key Return  # the focus is on Button1 "Firmware erstellen..."
    wait_for '[ -s "$package/script.pid" ]' || fail "SIG$signal: the build script was not started"
  else
    send=TERM
  fi
  kill -"$send" "$program_pid"
  status=0
  wait "$program_pid" || status=$?
  program_pid=""
  [ "$status" -eq $((128 + $(kill -l "$send"))) ] ||
    fail "SIG$send ($signal): the program ended with $status: $(cat "$work/program.log")"
  [ -z "$(find_window "$title")" ] || fail "SIG$send ($signal): a box was shown"
  if [ "$signal" = idle ]; then
    [ ! -e "$package/Seriennummern.csv" ] || fail "idle: the ledger was written"
    echo "OK: SIGTERM while idle ended the program at once"
    continue
  fi
  script_pid=$(cat "$package/script.pid")
  ! kill -0 "$script_pid" 2>/dev/null || fail "SIG$signal: the script still runs"
  serial=$(sed -n 's/;.*;gestartet\r$//p' "$package/Seriennummern.csv")
  [[ "$serial" =~ ^[0-9A-F]{16}$ ]] || fail "SIG$signal: no build recorded as started: $(cat -A "$package/Seriennummern.csv")"
  grep -q "^$serial;[0-9T:Z-]*;;;fehlgeschlagen"$'\r'\$ "$package/Seriennummern.csv" ||
    fail "SIG$signal: the build was not recorded as failed: $(cat -A "$package/Seriennummern.csv")"
  # Free again: the command line builds that serial without asking.
  touch "$package/go"
  (cd "$package" && ./firmwaretool --serial "$serial") >"$work/again.log" 2>&1 </dev/null ||
    fail "SIG$signal: the package or the serial is not free again: $(cat "$work/again.log")"
  echo "OK: SIG$signal during a build: the script ended, the build recorded as failed, no box," \
    "the program ended by the signal"
done
