#!/bin/bash
# What a screen reader hears of each box of the real program, through
# AT-SPI on a private session bus: under X11 (Xvfb) or Wayland (a headless
# weston). Three builds of a serial the list holds already: each a question,
# then a success, a warning (no firmware) and an error (the script failed),
# each build started through AT-SPI too; atspi_boxes.py writes each box's
# tree and answers it. Each box must say its text once, as the name of one
# label (not a description of the box), be a dialog (an alert for a warning
# or an error), and show no unnamed filler.
# Usage: atspi_boxes_test.sh PROGRAM x11|wayland
set -euo pipefail
program=$(realpath "$1")
mode=$2
here=$(cd "$(dirname "$0")" && pwd)

. "$here/../support/script_helpers.sh"

work=$(mktemp -d)
weston_pid=""
trap '[ -z "$weston_pid" ] || kill "$weston_pid" 2>/dev/null || true; stop_all' EXIT

package=$work/package
mkdir -p "$package/usbdrv"
cp "$program" "$package/firmwaretool"
# The script does what the file "mode" says: builds, builds nothing, fails.
cat >"$package/CompileAs.bat" <<'SCRIPT'
d=$(dirname "$0")
case $(cat "$d/mode") in
  ok) mkdir -p "$d/output"; printf '%s' "$1" | iconv -f UTF-8 -t UTF-16LE > "$d/output/$1.bin" ;;
  none) ;;
  *) echo "kaputt"; exit 3 ;;
esac
SCRIPT

export XDG_RUNTIME_DIR=$work/runtime HOME=$work/home
mkdir -m 700 "$XDG_RUNTIME_DIR"
mkdir -p "$HOME"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 FT_APPLICATION=$expected_title

if [ "$mode" = x11 ]; then
  . "$here/../support/xvfb.sh"
  start_xvfb "${FT_XVFB_DISPLAY:-250}" "$work/xvfb.log" || fail "could not start Xvfb on a free display"
  export DISPLAY=$xvfb_display QT_QPA_PLATFORM=xcb
  unset WAYLAND_DISPLAY
else
  weston --backend=headless-backend.so --use-pixman --width=1024 --height=768 \
    --socket=atspi-seat --idle-time=0 >"$work/weston.log" 2>&1 &
  weston_pid=$!
  wait_for '[ -S "$XDG_RUNTIME_DIR/atspi-seat" ]' || fail "weston did not start"
  export WAYLAND_DISPLAY=atspi-seat QT_QPA_PLATFORM=wayland
  unset DISPLAY
fi

session() {
  (cd "$package" && exec ./firmwaretool) >"$work/program.log" 2>&1 &
  program_pid=$!
  /usr/bin/python3 "$here/atspi_boxes.py" boxes 6 "$work/boxes.txt" Ja OK Ja OK Ja OK &
  local dumper=$! mode boxes=0
  for mode in ok none fail; do
    echo "$mode" >"$package/mode"
    /usr/bin/python3 "$here/atspi_boxes.py" press ABCDEFGH12345678 || return 1
    boxes=$((boxes + 2))
    wait_for 'grep -qx "=== answered $boxes" "$work/boxes.txt" 2>/dev/null' 30 || return 1
  done
  wait "$dumper"
  kill "$program_pid" 2>/dev/null || true
}
# The list already holds the serial, so that each build asks first.
printf '\357\273\277Seriennummer;Erstellt (UTC);Firmware;SHA-256;Ergebnis\r\nABCDEFGH12345678;2026-12-24T09:30:00Z;;;erstellt\r\n' \
  >"$package/Seriennummern.csv"
export work package here program_pid=""
# The session bus of this test alone; the accessibility bus starts on it.
dbus-run-session -- bash -c "$(declare -f session wait_for fail); session" ||
  { grep -v "^=== answered" "$work/boxes.txt" >&2 2>/dev/null; fail "the boxes could not all be seen through AT-SPI"; }

grep -v "^=== answered" "$work/boxes.txt"
# check_box N ROLE TEXT: box N is a ROLE that says TEXT once, as the name
# of a label, not as its own description, and shows no unnamed filler.
check_box() {
  local n=$1 role=$2 text=$3 block
  block=$(awk -v n="=== box $n" '$0 == n {on = 1; next} /^===/ {on = 0} on' "$work/boxes.txt")
  head -n 1 <<<"$block" | grep -q "^$role | " || fail "box $n is no $role: $(head -n 1 <<<"$block")"
  [ "$(head -n 1 <<<"$block" | awk -F' \\| ' '{print $3}')" = "" ] ||
    fail "box $n repeats its text as its description"
  [ "$(grep -c "^ *label | .*$text" <<<"$block")" -eq 1 ] || fail "box $n does not say \"$text\" once as a label"
  ! grep -q "^ *filler |  |" <<<"$block" || fail "box $n shows an unnamed filler"
}
for n in 1 3 5; do check_box "$n" dialog "ABCDEFGH12345678"; done
check_box 2 dialog "Ihre Firmware wurde erstellt"
check_box 4 alert "keine neue Firmware"
check_box 6 alert "endete mit dem Status 3"
echo "OK: under $mode every box says its text once, as a label, in a dialog or an alert"
