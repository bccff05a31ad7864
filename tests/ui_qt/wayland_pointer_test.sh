#!/bin/bash
# The real program under a Wayland compositor with a seat: weston's X11 back
# end in an Xvfb display of its own, the pointer and the keys sent to
# weston's window with xdotool. The program's requests and events
# (WAYLAND_DEBUG=client) show where its windows are and what it answers.
#   busy      While a build runs (the busy cursor), the pointer goes onto the
#             serial field and over the window step by step: the program
#             lives, and the build's box comes when the script ends.
#   maximise  On the main window and on the box after a build: a click where
#             Qt's own title bar has its maximise button, a double click on
#             the title bar, and the compositor's maximise key (Super+Shift+M),
#             each followed by the pointer over the window, which paints it
#             again. The program lives without a protocol error, asks for no
#             maximised state itself, and each window ends at its own size.
# Every step waits for the event that shows the program has it (a pointer
# motion at the expected place, the presses and releases of a click, the
# acknowledgement of a configure), never for a time, so that a busy machine
# makes the test slower, not wrong.
# Usage: wayland_pointer_test.sh PROGRAM busy|maximise
set -euo pipefail
program=$(realpath "$1")
mode=$2

. "$(dirname "$0")/../support/script_helpers.sh"

work=$(mktemp -d)
weston_pid=""
trap '[ -z "$weston_pid" ] || kill "$weston_pid" 2>/dev/null || true; stop_all' EXIT

. "$(dirname "$0")/../support/xvfb.sh"
start_xvfb "${FT_XVFB_DISPLAY:-230}" "$work/xvfb.log" || fail "could not start Xvfb on a free display"
export DISPLAY=$xvfb_display

# weston with its defaults (no weston.ini of the user's), nested in the
# display: an 800x600 output at 0,0, so a point in weston's X window is the
# same point of the compositor's space.
export XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/config HOME=$work/home
mkdir -m 700 "$XDG_RUNTIME_DIR"
mkdir -p "$XDG_CONFIG_HOME" "$HOME"
# weston's own clients (the desktop shell) log their requests too: the shell's
# desktop_ready is the sign that the panel is there, which changes where
# windows are placed and how large a maximised one is.
WAYLAND_DEBUG=client weston --backend=x11-backend.so --use-pixman --width=800 --height=600 \
  --socket=firmwaretool-seat --idle-time=0 >"$work/weston.log" 2>&1 &
weston_pid=$!
wait_for 'grep -q "window id [0-9]" "$work/weston.log" && [ -S "$XDG_RUNTIME_DIR/firmwaretool-seat" ]' ||
  { cat "$work/weston.log" >&2; fail "weston did not start"; }
weston_window=$(sed -n 's/.*window id \([0-9]*\).*/\1/p' "$work/weston.log" | head -n 1)
wait_for 'grep -q "desktop_ready()" "$work/weston.log"' || fail "weston's desktop shell did not start"

package=$work/package
mkdir -p "$package/usbdrv"
cp "$program" "$package/firmwaretool"
cat >"$package/CompileAs.bat" <<'SCRIPT'
d=$(dirname "$0"); touch "$d/started"
while [ ! -f "$d/go" ]; do sleep 0.1; done
rm -f "$d/go" "$d/started"
mkdir -p "$d/output"; printf '%s' "$1" | iconv -f UTF-8 -t UTF-16LE > "$d/output/firmware.bin"
SCRIPT
log=$work/program.log
(cd "$package" && WAYLAND_DISPLAY=firmwaretool-seat QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=client \
  exec env -u DISPLAY ./firmwaretool) >"$log" 2>&1 &
program_pid=$!

alive() {  # alive WHAT: fails unless the program still runs, without a protocol error
  if grep -q "wl_display@1\.error\|Protocol error" "$log"; then
    fail "$1: a protocol error: $(grep -m1 "wl_display@1\.error" "$log")"
  fi
  if ! kill -0 "$program_pid" 2>/dev/null; then
    local status=0
    wait "$program_pid" || status=$?
    program_pid=""
    fail "$1: the program ended with status $status"
  fi
}

pointer() { xdotool mousemove --window "$weston_window" "$1" "$2"; }

count() { grep -c -- "$1" "$log" || true; }  # count PATTERN: lines of the log

# The surface coordinates of the program's last pointer event with a place
# (an enter or a motion), as "X Y" in whole pixels.
last_place() {
  grep -o "wl_pointer@[0-9]*\.\(enter([0-9]*, wl_surface@[0-9]*, \|motion([0-9]*, \)[-0-9.]*, [-0-9.]*)" "$log" |
    tail -n 1 | sed 's/.*, \([-0-9]*\)\.[0-9]*, \([-0-9]*\)\.[0-9]*)/\1 \2/'
}

# move_to X Y: the pointer to X,Y of weston's window, a point on the located
# surface; returns once the program has the motion there.
move_to() {
  local want="$(($1 - origin_x)) $(($2 - origin_y))"
  pointer "$1" "$2"
  wait_for '[ "$(last_place)" = "$want" ]' ||
    fail "the program got no pointer motion at $1,$2 (its last: $(last_place))"
}

# click [REPEAT]: clicks (or double clicks) the first button where the
# pointer is, then waits until the program has had each press. (A press
# on the title bar starts the compositor's move, which may take the
# release; and the compositor's pings are no measure: it sends none while
# one is unanswered, which a busy machine makes likely.)
click() {
  local repeat=${1:-1} buttons
  buttons=$(count "wl_pointer@[0-9]*\.button(")
  xdotool click --repeat "$repeat" --delay 100 1
  wait_for '[ "$(count "wl_pointer@[0-9]*\.button(")" -ge $((buttons + repeat)) ]' ||
    fail "the program did not get the click"
}

# The serial of the last configure the compositor sent to the xdg_surface
# given, and of the last the program acknowledged.
configured() { grep -o "$1\.configure([0-9]*)" "$log" | tail -n 1 | tr -dc 0-9; }
acknowledged() { grep -o "$1\.ack_configure([0-9]*)" "$log" | tail -n 1 | tr -dc 0-9; }

# The xdg_surface of the window whose xdg_toplevel got TITLE, and the
# wl_surface under it, as "XDG_SURFACE WL_SURFACE" (the last such window).
surfaces_of() {
  local toplevel xdg
  toplevel=$(grep -o "xdg_toplevel@[0-9]*\.set_title(\"$1\")" "$log" | tail -n 1 | sed 's/\..*//')
  [ -n "$toplevel" ] || return 0
  xdg=$(grep -o "xdg_surface@[0-9]*\.get_toplevel(new id $toplevel)" "$log" | tail -n 1 | sed 's/\..*//')
  grep -o "get_xdg_surface(new id $xdg, wl_surface@[0-9]*)" "$log" | tail -n 1 |
    sed "s/.*new id \([^,]*\), \(.*\))/\1 \2/"
}

# The last window geometry the program gave the xdg_surface, as "W H".
geometry_of() {
  grep -o "$1\.set_window_geometry([-0-9]*, [-0-9]*, [0-9]*, [0-9]*)" "$log" | tail -n 1 |
    sed 's/.*(\([-0-9]*\), \([-0-9]*\), \([0-9]*\), \([0-9]*\))/\3 \4/'
}

# locate WL_SURFACE: the pointer goes over the compositor's space until the
# surface has it; sets origin_x and origin_y, the surface's top left corner in
# weston's window. Its place is known once two moves a step apart arrive as
# two motions that step apart: the last is then the last move's, whatever
# events were still on their way.
locate() {
  local x y sx sy previous place surface=$1 entered
  entered=$(count "wl_pointer@[0-9]*\.enter([0-9]*, $surface, ")
  for y in $(seq 40 45 580); do
    for x in $(seq 20 55 780); do
      pointer "$x" "$y"
      # A scan: a short look at each point. An enter that comes late is
      # still seen at one of the next points.
      sleep 0.04
      if [ "$(count "wl_pointer@[0-9]*\.enter([0-9]*, $surface, ")" -gt "$entered" ]; then
        pointer $((x + 1)) $((y + 1))
        wait_for '[ -n "$(last_place)" ]' || continue
        pointer $((x + 3)) $((y + 2))
        wait_for 'previous=$(grep -o "wl_pointer@[0-9]*\.\(enter([0-9]*, wl_surface@[0-9]*, \|motion([0-9]*, \)[-0-9.]*, [-0-9.]*)" "$log" | tail -n 2 | head -n 1 | sed "s/.*, \([-0-9]*\)\.[0-9]*, \([-0-9]*\)\.[0-9]*)/\1 \2/")
          place=$(last_place); read -r sx sy <<<"$place"; [ "$previous" = "$((sx - 2)) $((sy - 1))" ]' 3 || {
          # The enter came late, from a point passed before: the pointer
          # is beside the surface now. Scanning on finds it again.
          entered=$(count "wl_pointer@[0-9]*\.enter([0-9]*, $surface, ")
          continue
        }
        origin_x=$((x + 3 - sx))
        origin_y=$((y + 2 - sy))
        return 0
      fi
    done
  done
  return 1
}

# What makes a window paint: the pointer over its buttons in steps (the
# focus stays where it is).
stir() {  # stir WIDTH HEIGHT
  local i
  for i in 1 2 3 4 5 6 7; do
    move_to $((origin_x + i * $1 / 8)) $((origin_y + $2 / 2 + (i % 3) * $2 / 6))
  done
}

# The maximise attempts on the window titled TITLE; NAME says which it is.
# The window is the keyboard's focus.
attempt_maximise() {  # attempt_maximise TITLE NAME
  local xdg wl own width height
  read -r xdg wl <<<"$(surfaces_of "$1")"
  [ -n "$wl" ] || fail "$2: no window titled $1"
  wait_for '[ -n "$(geometry_of "$xdg")" ]' || fail "$2: the window got no geometry"
  own=$(geometry_of "$xdg")
  read -r width height <<<"$own"
  locate "$wl" || fail "$2: the pointer found no window"
  # Where Qt's own title bar (30 pixels high) has its maximise button, 41
  # pixels from the right; then a double click on the title bar.
  move_to $((origin_x + width - 41)) $((origin_y + 15))
  click
  stir "$width" "$height"
  alive "$2, after a click on the maximise button's place"
  move_to $((origin_x + width / 3)) $((origin_y + 12))
  click 2
  stir "$width" "$height"
  alive "$2, after a double click on the title bar"
  # The compositor's own maximise, which the program cannot refuse.
  # It answers with configures, each of which the program must acknowledge.
  local before
  before=$(configured "$xdg")
  xdotool key super+shift+m
  wait_for '[ "$(configured "$xdg")" != "$before" ] && [ "$(acknowledged "$xdg")" = "$(configured "$xdg")" ]' ||
    fail "$2: the program did not acknowledge the compositor's maximise"
  stir "$width" "$height"
  alive "$2, after the compositor's maximise key"
  if grep -q -- "-> xdg_toplevel@[0-9]*\.set_maximized()" "$log"; then
    fail "$2: the program asked to be maximised"
  fi
  wait_for '[ "$(geometry_of "$xdg")" = "$own" ]' 20 ||
    fail "$2: the window is $(geometry_of "$xdg"), not its own size $own"
}

wait_for '[ -n "$(surfaces_of Firmwaretool)" ]' || fail "the program showed no window"
alive "at the start"
box_title=$expected_title

case $mode in
  busy)
    read -r xdg wl <<<"$(surfaces_of Firmwaretool)"
    wait_for '[ -n "$(geometry_of "$xdg")" ]' || fail "the window got no geometry"
    read -r width height <<<"$(geometry_of "$xdg")"
    locate "$wl" || fail "the pointer found no window"
    left=$(count "wl_pointer@[0-9]*\.leave([0-9]*, $wl)")
    pointer $((origin_x + width + 40)) $((origin_y + height + 40))
    wait_for '[ "$(count "wl_pointer@[0-9]*\.leave([0-9]*, $wl)")" -gt "$left" ]' ||
      fail "the pointer did not leave the window"
    xdotool key Return  # the focus is on Button1 "Firmware erstellen..."
    wait_for '[ -f "$package/started" ]' || fail "the build did not start"
    # From beside the window onto the serial field (its upper left), then
    # over the window, twice; each step on the window waits for the program
    # to have it.
    for round in 1 2; do
      for step in 0 1 2 3 4 5 6 7 8 9; do
        x=$((origin_x + width + 40 - step * (width - 30) / 9))
        y=$((origin_y + height + 40 - step * (height - 10) / 9))
        if [ "$x" -lt $((origin_x + width)) ] && [ "$y" -lt $((origin_y + height)) ]; then
          move_to "$x" "$y"
        else
          pointer "$x" "$y"
        fi
      done
      for step in 0 1 2 3 4 5 6 7 8 9; do
        move_to $((origin_x + 40 + step * (width - 80) / 9)) $((origin_y + 40 + (step % 4) * (height - 60) / 3))
      done
      alive "while the build ran, with the pointer on the window (round $round)"
    done
    touch "$package/go"
    wait_for 'grep -q "set_title(\"$box_title\")" "$log"' || fail "the build's box did not come"
    alive "with the build's box"
    echo "OK: under Wayland with a pointer, the window lived through a build with the pointer on it"
    ;;
  maximise)
    attempt_maximise Firmwaretool "the main window"
    # A build, and the box at its end.
    xdotool key Return  # the focus is on Button1 "Firmware erstellen..."
    wait_for '[ -f "$package/started" ]' || fail "the build did not start"
    touch "$package/go"
    wait_for 'grep -q "set_title(\"$box_title\")" "$log"' || fail "the build's box did not come"
    attempt_maximise "$box_title" "the box"
    echo "OK: under Wayland no window of the program offers to maximise, and each keeps its size" \
      "against the compositor's maximise"
    ;;
  *)
    fail "no such mode: $mode"
    ;;
esac
kill "$program_pid"
program_pid=""
