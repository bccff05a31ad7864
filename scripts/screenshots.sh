#!/bin/bash
# Takes screenshots of both programs, each at 96 and 144 dpi, into
# docs/screenshots/:
#   linux-96dpi.png, linux-144dpi.png      the Qt program's main window under
#                                          Xvfb, its client area without frame
#   windows-96dpi.png, windows-144dpi.png  the Win32 program's main window
#                                          under Wine, in a fresh prefix
#   linux-box-96dpi.png, linux-box-144dpi.png
#                                          the box for a serial that is too
#                                          short, with the frame and caption
#                                          that IceWM gives it
#   windows-box-96dpi.png, windows-box-144dpi.png
#                                          the same box in a Wine desktop,
#                                          which draws the Windows captions
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
scripts/setup.sh linux windows tests screenshots
cmake --preset linux -DFIRMWARETOOL_TESTS=OFF >/dev/null
cmake --build --preset linux --target firmwaretool
cmake --preset windows >/dev/null
cmake --build --preset windows --target firmwaretool

out=$root/docs/screenshots
mkdir -p "$out"
. tests/support/script_helpers.sh
work=$(mktemp -d)
cleanup() {
  [ -z "${WINEPREFIX:-}" ] || wineserver -k 2>/dev/null || true
  stop_all
}
trap cleanup EXIT

. tests/support/xvfb.sh
start_xvfb "${FT_XVFB_DISPLAY:-140}" "$work/xvfb.log" || { echo "screenshots.sh: no Xvfb" >&2; exit 1; }
export DISPLAY=$xvfb_display

title="VARELUMEN DMX512 Interface Compiler"
# The window that holds WINDOW directly below the root: the window manager's
# frame, with the caption it draws.
toplevel_of() {
  local window=$1 parent
  while :; do
    parent=$(xwininfo -tree -id "$window" | sed -n 's/^ *Parent window id: \(0x[0-9a-f]*\).*/\1/p')
    if [ -z "$parent" ] || xwininfo -id "$parent" | grep -q "(the root window)"; then
      echo "$window"
      return
    fi
    window=$parent
  done
}

# The box: the visible window with the application title that is more than
# the 1x1 title window, which owns the boxes in the Windows program.
find_box() {
  xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | while read -r window; do
    xwininfo -id "$window" | grep -q "Width: 1\$" || echo "$window"
  done | head -n 1
}

# WINDOW's position inside its parent, as "X Y".
position_of() {
  xwininfo -id "$1" | awk '/Relative upper-left X/ {x = $4} /Relative upper-left Y/ {y = $4} END {print x, y}'
}

# Tab from Button1 to Edit1 selects its text; four digits replace it; back to
# Button1 and Enter: the box that says the serial is too short.
ask_for_refusal() {
  xdotool key Tab
  sleep 0.3
  xdotool type 1234
  sleep 0.3
  xdotool key shift+Tab
  sleep 0.3
  xdotool key Return
}

# Waits for the window titled "Firmwaretool", dumps it to PNG, ends the program.
shoot() {  # shoot PID FILE
  wait_for '[ -n "$(find_window Firmwaretool)" ]' 20 || { echo "screenshots.sh: no window for $2" >&2; exit 1; }
  local window
  window=$(find_window Firmwaretool)
  sleep 1  # the first paint
  xwd -silent -id "$window" | xwdtopnm 2>/dev/null | pnmtopng >"$2"
  kill "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
  echo "Wrote $2"
}

# Each program in a copy of the demonstration package, as a user runs it.
package=$work/package
cp -r examples/demo-package "$package"
cp build/linux/firmwaretool build/windows/Firmwaretool.exe "$package/"

for dpi in 96 144; do
  QT_FONT_DPI=$dpi "$package/firmwaretool" >"$work/qt-$dpi.log" 2>&1 &
  shoot $! "$out/linux-${dpi}dpi.png"
done

# The boxes under IceWM.
start_icewm "$work/home" "$work/icewm.log" || { echo "screenshots.sh: IceWM did not start" >&2; exit 1; }
for dpi in 96 144; do
  QT_FONT_DPI=$dpi "$package/firmwaretool" >"$work/qt-box-$dpi.log" 2>&1 &
  program=$!
  wait_for '[ -n "$(find_window Firmwaretool)" ]' 20 || { echo "screenshots.sh: no window" >&2; exit 1; }
  main=$(find_window Firmwaretool)
  sleep 1
  xdotool windowactivate --sync "$main"
  ask_for_refusal
  wait_for '[ -n "$(find_box)" ]' 20 || { echo "screenshots.sh: no box at $dpi dpi" >&2; exit 1; }
  sleep 1
  xwd -silent -id "$(toplevel_of "$(find_box)")" | xwdtopnm 2>/dev/null |
    pnmtopng >"$out/linux-box-${dpi}dpi.png"
  echo "Wrote $out/linux-box-${dpi}dpi.png"
  kill "$program" 2>/dev/null || true
  wait "$program" 2>/dev/null || true
done
kill "$wm_pid" 2>/dev/null || true
wait "$wm_pid" 2>/dev/null || true

export WINEPREFIX=$work/prefix WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wineboot --init >"$work/wineboot.log" 2>&1
for dpi in 96 144; do
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d $dpi /f >/dev/null 2>&1
  wineserver -w
  wine "$(winepath -w "$package/Firmwaretool.exe")" >"$work/wine-$dpi.log" 2>&1 &
  shoot $! "$out/windows-${dpi}dpi.png"
  wineserver -k 2>/dev/null || true
  wineserver -w
done

# The boxes in a Wine desktop of its own, where Wine draws the frames and
# captions as Windows does.
for dpi in 96 144; do
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d $dpi /f >/dev/null 2>&1
  wineserver -w
  size=640x360
  [ "$dpi" -eq 96 ] || size=800x480
  wine explorer "/desktop=shots,$size" "$(winepath -w "$package/Firmwaretool.exe")" \
    >"$work/wine-box-$dpi.log" 2>&1 &
  program=$!
  wait_for '[ -n "$(find_window "shots - Wine desktop")" ]' 20 ||
    { echo "screenshots.sh: no Wine desktop at $dpi dpi" >&2; exit 1; }
  desktop=$(find_window "shots - Wine desktop")
  # Wine gives each of the program's windows an X window inside the
  # desktop's, with the frame and caption that Wine draws; the keys go to
  # the main window's.
  wait_for '[ -n "$(find_window Firmwaretool)" ]' 20 || { echo "screenshots.sh: no window" >&2; exit 1; }
  sleep 2  # the first paint
  xdotool windowfocus --sync "$(find_window Firmwaretool)"
  ask_for_refusal
  wait_for '[ -n "$(find_box)" ]' 20 || { echo "screenshots.sh: no box at $dpi dpi" >&2; exit 1; }
  box=$(find_box)
  sleep 1
  # The desktop's picture leaves the box's area blank: the box goes on top.
  xwd -silent -id "$desktop" | xwdtopnm 2>/dev/null >"$work/desktop.pnm"
  xwd -silent -id "$box" | xwdtopnm 2>/dev/null >"$work/box.pnm"
  # shellcheck disable=SC2046
  pnmpaste "$work/box.pnm" $(position_of "$box") "$work/desktop.pnm" |
    pnmtopng >"$out/windows-box-${dpi}dpi.png"
  echo "Wrote $out/windows-box-${dpi}dpi.png"
  wineserver -k 2>/dev/null || true
  wineserver -w
  wait "$program" 2>/dev/null || true
done
