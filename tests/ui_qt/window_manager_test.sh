#!/bin/bash
# The real program under a window manager (IceWM on an Xvfb display of its
# own): the main window and the box after a build centred with their frames
# on the available area, the box transient for the main window without a
# taskbar entry, in front and active with the focus on OK although another
# window took the front during the build, and the main window keeping its
# fixed size against the window manager's full-screen and maximize commands.
# Usage: window_manager_test.sh PROGRAM
set -euo pipefail
program=$1

. "$(dirname "$0")/../support/script_helpers.sh"

work=$(mktemp -d)
trap stop_all EXIT

. "$(dirname "$0")/../support/xvfb.sh"
start_xvfb "${FT_XVFB_DISPLAY:-170}" "$work/xvfb.log" || fail "could not start Xvfb on a free display"
export DISPLAY=$xvfb_display
start_icewm "$work/home" "$work/icewm.log" || fail "IceWM did not start"
wait_for 'xprop -root _NET_WORKAREA 2>/dev/null | grep -q "="' || fail "IceWM gave no work area"

# A build script that, like a console, puts a window of its own in front and
# then ends. The window's program detaches itself completely (a session of
# its own, no inherited descriptors), so the build does not wait for it.
package=$work/package
mkdir -p "$package/usbdrv"
cp "$program" "$package/firmwaretool"
cat >"$package/CompileAs.bat" <<'SCRIPT'
d=$(dirname "$0")
setsid bash -c 'for fd in $(ls /proc/$$/fd); do [ "$fd" -gt 2 ] && eval "exec $fd>&-"; done; echo $$ > "$1/konsole.pid"; exec xmessage -name konsole Konsole' sh "$d" </dev/null >/dev/null 2>&1 &
while [ ! -f "$d/go" ]; do sleep 0.1; done
mkdir -p "$d/output"; printf '%s' "$1" | iconv -f UTF-8 -t UTF-16LE > "$d/output/firmware.bin"
SCRIPT

(cd "$package" && exec ./firmwaretool) >"$work/program.log" 2>&1 &
program_pid=$!

# The frame of a client window as "left top width height".
frame_of() {
  local extents x y w h
  extents=$(xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p' | tr -d ' ')
  [ -n "$extents" ] || extents=0,0,0,0
  eval "$(xdotool getwindowgeometry --shell "$1" | grep -E '^(X|Y|WIDTH|HEIGHT)=')"
  IFS=, read -r l r t b <<<"$extents"
  echo "$((X - l)) $((Y - t)) $((WIDTH + l + r)) $((HEIGHT + t + b))"
}

# centred WINDOW: whether the window is framed by the window manager and its
# frame lies in the middle of the work area, within two pixels each way;
# where it lies in $placement.
centred() {
  local area ax ay aw ah fx fy fw fh dx dy
  placement="no frame yet"
  xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | grep -q "=" || return 1
  area=$(xprop -root _NET_WORKAREA | sed -n 's/.*= *//p' | tr -d ' ' | cut -d, -f1-4)
  IFS=, read -r ax ay aw ah <<<"$area"
  read -r fx fy fw fh <<<"$(frame_of "$1")"
  placement="frame $fx,$fy ${fw}x$fh in the area $ax,$ay ${aw}x$ah"
  dx=$(((2 * fx + fw) - (2 * ax + aw)))
  dy=$(((2 * fy + fh) - (2 * ay + ah)))
  [ "${dx#-}" -le 4 ] && [ "${dy#-}" -le 4 ]
}

# check_centred WINDOW NAME: fails unless the window is centred once the
# window manager has framed it and the program has answered the framing.
check_centred() {
  local window=$1
  wait_for 'centred "$window"' || fail "$2 is not centred: $placement"
}

wait_for '[ -n "$(find_window Firmwaretool)" ]' || fail "the main window did not appear"
main=$(find_window Firmwaretool)
main_shown=$(date +%s%N)
check_centred "$main" "the main window"

xdotool windowactivate --sync "$main"
xdotool key Return  # the focus is on Button1 "Firmware erstellen..."
wait_for '[ -n "$(find_window Konsole)" ]' || fail "the build script's window did not appear"
konsole=$(find_window Konsole)
wait_for '[ "$(xdotool getactivewindow 2>/dev/null)" = "$konsole" ]' ||
  fail "the script's window did not take the front"
touch "$package/go"

title=$expected_title
wait_for '[ -n "$(find_window "$title")" ]' || fail "the success message did not appear"
box=$(find_window "$title")
wait_for '[ "$(xdotool getactivewindow 2>/dev/null)" = "$box" ]' ||
  fail "the box is not the active window (active: $(xdotool getactivewindow 2>/dev/null))"
check_centred "$box" "the box"
printf -v main_hex '0x%x' "$main"
xprop -id "$box" WM_TRANSIENT_FOR | grep -qi "window id # $main_hex\$" ||
  fail "the box is not transient for the main window: $(xprop -id "$box" WM_TRANSIENT_FOR)"
xprop -id "$box" _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_TASKBAR ||
  fail "the box has a taskbar entry: $(xprop -id "$box" _NET_WM_STATE)"
top=$(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*, //')
[ "$((top))" -eq "$box" ] || fail "the box is not in front (top: $top)"
# Space presses the focused button only: the box closes if OK has the focus.
xdotool key space
wait_for '[ -z "$(find_window "$title")" ]' || fail "Space did not close the box: OK has no focus"
kill "$(cat "$package/konsole.pid")" 2>/dev/null || true

# Full-screen and maximize leave the fixed size as it is.
read -r _ _ width height <<<"$(frame_of "$main")"
xprop -id "$main" WM_NORMAL_HINTS | grep -q "program specified minimum size" ||
  fail "the main window has no minimum size hint"
# For two seconds after showing its window the program centres it again on
# every change of its frame, which would take back a full-screen command by
# itself; the commands come once that is over.
until [ $(($(date +%s%N) - main_shown)) -gt 3000000000 ]; do sleep 0.1; done
# The window manager handles the requests in turn: once the mark sent after
# a command (the window shown on every desktop) is on the window, the
# command has been handled, and what the program answers comes soon after.
marked() { xprop -id "$main" _NET_WM_STATE | grep -q _NET_WM_STATE_STICKY; }
kept() {
  local w h
  read -r _ _ w h <<<"$(frame_of "$main")"
  [ "$w" -eq "$width" ] && [ "$h" -eq "$height" ] &&
    ! xprop -id "$main" _NET_WM_STATE | grep -qE "FULLSCREEN|MAXIMIZED"
}
for command in fullscreen maximized_vert,maximized_horz; do
  # Every state the window passes through, from the one it has now.
  xprop -id "$main" -spy _NET_WM_STATE >"$work/states" 2>&1 &
  spy_pid=$!
  wait_for '[ -s "$work/states" ]' || fail "xprop did not watch the window's state"
  wmctrl -i -r "$main" -b add,$command
  wmctrl -i -r "$main" -b add,sticky
  wait_for marked || fail "the window manager did not handle '$command' and the mark after it"
  wait_for kept || true
  kill "$spy_pid"
  # IceWM makes even a window of fixed size full screen (and leaves it
  # unmaximized): what the program must answer.
  if [ "$command" = fullscreen ] && ! grep -q _NET_WM_STATE_FULLSCREEN "$work/states"; then
    fail "the window manager never made the window full screen: $(cat "$work/states")"
  fi
  read -r _ _ w h <<<"$(frame_of "$main")"
  [ "$w" -eq "$width" ] && [ "$h" -eq "$height" ] ||
    fail "after '$command' the window is ${w}x$h, not ${width}x$height"
  if xprop -id "$main" _NET_WM_STATE | grep -qE "FULLSCREEN|MAXIMIZED"; then
    fail "after '$command' the window keeps the state: $(xprop -id "$main" _NET_WM_STATE)"
  fi
  wmctrl -i -r "$main" -b remove,sticky
  wait_for '! marked' || fail "the window manager kept the mark after '$command'"
done

wmctrl -i -c "$main"
wait_for '! kill -0 "$program_pid" 2>/dev/null' || fail "closing the window did not end the program"
program_pid=""
echo "OK: the window and the box centred under IceWM, the box transient, out of the taskbar," \
  "in front with the focus on OK; the fixed size kept"
