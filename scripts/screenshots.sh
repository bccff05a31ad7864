#!/bin/bash
# Takes screenshots of both programs' main windows, each at 96 and 144 dpi,
# into docs/screenshots/: linux-96dpi.png and linux-144dpi.png (the Qt
# program under Xvfb), windows-96dpi.png and windows-144dpi.png (the Win32
# program under Wine, in a fresh prefix). Xvfb has no window manager, so the
# pictures show the windows' client areas without a frame.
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
work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  [ -z "${WINEPREFIX:-}" ] || wineserver -k 2>/dev/null || true
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

. tests/support/xvfb.sh
start_xvfb "${FT_XVFB_DISPLAY:-140}" "$work/xvfb.log" || { echo "screenshots.sh: no Xvfb" >&2; exit 1; }
export DISPLAY=$xvfb_display

# Waits for the window titled "Firmwaretool", dumps it to PNG, ends the program.
shoot() {  # shoot PID FILE
  local window="" i
  for i in $(seq 200); do
    window=$(xdotool search --onlyvisible --name '^Firmwaretool$' 2>/dev/null | head -n 1) || true
    [ -z "$window" ] || break
    sleep 0.1
  done
  [ -n "$window" ] || { echo "screenshots.sh: no window for $2" >&2; exit 1; }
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
