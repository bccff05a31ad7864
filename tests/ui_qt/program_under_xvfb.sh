#!/bin/bash
# The real program under its own Xvfb display, driven as a user would with
# the keyboard: Enter right after the start creates the firmware with the
# generated serial, the success message is answered, the window is closed.
# Then a build during which another X11 client destroys the window
# (xdotool windowclose): taken as a close, the build is ended, awaited and
# recorded, and the program ends, leaving the package free.
# Usage: program_under_xvfb.sh PROGRAM CLOSE_WINDOW_HELPER
set -euo pipefail
program=$1
close_window=$2

. "$(dirname "$0")/../support/script_helpers.sh"

work=$(mktemp -d)
trap stop_all EXIT

# A display of our own: the first free number from FT_XVFB_DISPLAY (default
# 140) on.
. "$(dirname "$0")/../support/xvfb.sh"
start_xvfb "${FT_XVFB_DISPLAY:-140}" "$work/xvfb.log" || fail "could not start Xvfb on a free display"
export DISPLAY=$xvfb_display

# A firmware package with a build script that records its arguments.
package=$work/package
mkdir -p "$package/usbdrv"
cp "$program" "$package/firmwaretool"
cat >"$package/CompileAs.bat" <<'SCRIPT'
d=$(dirname "$0"); mkdir -p "$d/output"; printf '%s' "$1" | iconv -f UTF-8 -t UTF-16LE > "$d/output/firmware.bin"
printf '%s\n' "$*" > "$d/args.tmp"; mv "$d/args.tmp" "$d/args.txt"
SCRIPT

# Started from another folder: the program works in its own.
(cd "$work" && exec "$package/firmwaretool") >"$work/program.log" 2>&1 &
program_pid=$!

wait_for '[ -n "$(find_window Firmwaretool)" ]' || fail "the main window did not appear"
window=$(find_window Firmwaretool)
# A taskbar that shows the icon name shows the application title.
icon_name=$(xprop -id "$window" _NET_WM_ICON_NAME)
[[ "$icon_name" == *"\"$expected_title\""* ]] ||
  fail "the window's icon name is not the application title: $icon_name"
xdotool windowfocus --sync "$window"
xdotool key Return  # the focus is on Button1 "Firmware erstellen..."

wait_for '[ -f "$package/args.txt" ]' || fail "the build script was not started"
serial=$(cat "$package/args.txt")
[[ "$serial" =~ ^[0-9A-F]{16}$ ]] || fail "the script got '$serial', not 16 hexadecimal digits"
list=$(printf '%s' "$serial" | sed "s/./'&',/g; s/,\$//")
grep -q "^#define USB_CFG_SERIAL_NUMBER     $list" "$package/usbdrv/usbconfig.h" ||
  fail "usbdrv/usbconfig.h does not hold the serial $serial"

title=$expected_title
wait_for '[ -n "$(find_window "$title")" ]' || fail "the success message did not appear"
box=$(find_window "$title")
xdotool windowfocus --sync "$box"
xdotool key Return
wait_for '[ -z "$(find_window "$title")" ]' || fail "Enter did not close the message"

"$close_window" "$window"
wait_for '! kill -0 "$program_pid" 2>/dev/null' || fail "closing the window did not end the program"
status=0
wait "$program_pid" || status=$?
program_pid=""
[ "$status" -eq 0 ] || fail "the program ended with exit code $status"
echo "OK: serial $serial written and passed to the script; the program ended with 0"

# Started from the desktop's menu, its entry's "--package %f" has no folder:
# a box says which package it needs, and the program ends.
(cd "$work" && exec "$package/firmwaretool" --package) >"$work/program.log" 2>&1 &
program_pid=$!
wait_for '[ -n "$(find_window "$title")" ]' || fail "no box said which package is needed"
box=$(find_window "$title")
xdotool windowfocus --sync "$box"
xdotool key Return
status=0
wait "$program_pid" || status=$?
program_pid=""
[ "$status" -eq 2 ] || fail "without a package the program ended with $status, not 2"
[ -z "$(find_window Firmwaretool)" ] || fail "the main window opened without a package"
echo "OK: started for a package without one, it said so and ended with 2"

# The window destroyed from outside during a build.
cat >"$package/CompileAs.bat" <<'SCRIPT'
d=$(dirname "$0"); touch "$d/started"
while [ ! -f "$d/go" ]; do sleep 0.1; done
SCRIPT
rm -f "$package/started"
(cd "$work" && exec "$package/firmwaretool") >"$work/program.log" 2>&1 &
program_pid=$!
wait_for '[ -n "$(find_window Firmwaretool)" ]' || fail "the main window did not appear"
window=$(find_window Firmwaretool)
xdotool windowfocus --sync "$window"
xdotool key Return
wait_for '[ -f "$package/started" ]' || fail "the build did not start"
xdotool windowclose "$window"
wait_for '! kill -0 "$program_pid" 2>/dev/null' 30 || fail "the program lived on after its window was destroyed"
status=0
wait "$program_pid" || status=$?
program_pid=""
tail -n 1 "$package/Seriennummern.csv" | grep -q ";fehlgeschlagen" ||
  fail "the build was not recorded as failed: $(tail -n 1 "$package/Seriennummern.csv")"
touch "$package/go"
(cd "$package" && ./firmwaretool --serial FREEFREEFREEFRE1 >/dev/null 2>&1) && next=0 || next=$?
[ "$next" -ne "$status_busy" ] || fail "the package stayed held after the program ended"
echo "OK: the window destroyed from outside ended the build, recorded as failed, and the program (status $status)"
