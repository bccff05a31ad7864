#!/bin/bash
# Firmwaretool.exe as most Linux users run a Windows program: Wine in its
# default mode (each window an X window of its own, no Wine desktop) under
# an X window manager (IceWM, on a display of its own). Windows and the
# window manager must agree where each window is, so that real clicks (XTest,
# as a mouse makes them) hit every control of the main window and the box's
# OK button; the box after a build takes the focus, has no taskbar entry,
# and Alt+F4 closes it, not the main window; the one taskbar entry carries
# the application title; a box leaves room for its whole caption as IceWM
# draws it.
# Usage: window_manager_test.sh PROGRAM PROBE   (FT_WINE_STATE set)
set -euo pipefail
program=$1
probe_program=$2
: "${FT_WINE_STATE:?FT_WINE_STATE is not set}"
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/script_helpers.sh"

work=$(mktemp -d)
trap stop_all EXIT

. "$here/../support/xvfb.sh"
start_xvfb "${FT_XVFB_DISPLAY:-230}" "$work/xvfb.log" || fail "could not start Xvfb on a free display"
export DISPLAY=$xvfb_display
# IceWM draws captions in a face of its own; the test names it, so that it
# can measure a caption as IceWM draws it.
title_face="Liberation Sans"
title_pixels=16
mkdir -p "$work/home/.icewm"
echo "TitleFontNameXft=\"$title_face:bold:pixelsize=$title_pixels\"" >"$work/home/.icewm/preferences"
start_icewm "$work/home" "$work/icewm.log" || fail "IceWM did not start"
wait_for 'xprop -root _NET_WORKAREA 2>/dev/null | grep -q "="' || fail "IceWM gave no work area"

# The test session's Wine prefix, its windows on this display.
export WINEPREFIX="$FT_WINE_STATE/prefix" WINEARCH=win32 WINEDEBUG=-all \
  WINEDLLOVERRIDES="mscoree,mshtml="

package="$work/Paket"
mkdir -p "$package/usbdrv"
cp "$here/../support/recording-script.bat" "$package/CompileAs.bat"
cp "$program" "$package/Firmwaretool.exe"
(cd "$package" && exec wine Firmwaretool.exe) >"$work/program.log" 2>&1 &
program_pid=$!

title=$expected_title

# What Windows knows of the windows now (see window_probe.cpp).
probe() { wine "$probe_program" 2>/dev/null | tr -d '\r'; }
# window_line CAPTION: the probe's line of the first window with that caption
# that holds controls (the window with the title alone holds none).
window_line() {
  probe | awk -v caption="$1" '
    $1 == "window" { line = $0; sub(/^window [0-9]+ [0-9]+ -?[0-9]+ -?[0-9]+ [01] /, ""); found = ($0 == caption) ? line : "" ; next }
    $1 == "control" && found != "" { print found; exit }'
}
# controls CAPTION: the probe's control lines of that window.
controls() {
  probe | awk -v caption="$1" '
    $1 == "window" { sub(/^window [0-9]+ [0-9]+ -?[0-9]+ -?[0-9]+ [01] /, ""); inside = ($0 == caption); next }
    $1 == "control" && inside { print }'
}
# control_line CAPTION TEXT: the line of the control of that text.
control_line() {
  controls "$1" | awk -v text="$2" '{
    rest = $0; for (i = 0; i < 8; i++) sub(/^[^ ]+ /, "", rest)
    if (rest == text) { print; exit } }'
}

# x_client WINDOW: where the X window's client area starts, "X Y".
x_client() { xwininfo -id "$1" | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 } END { print x, y }'; }

# agrees XWINDOW CAPTION: whether the window manager has framed the X window
# and Windows has its client origin where the X window is; what each says in
# $placement.
agrees() {
  local line wx wy
  placement="no frame yet"
  xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | grep -q "=" || return 1
  line=$(window_line "$2")
  read -r _ _ _ wx wy _ <<<"$line"
  placement="Windows has its client area at $wx,$wy, the screen at $(x_client "$1")"
  [ "$(x_client "$1")" = "$wx $wy" ]
}
# agree XWINDOW CAPTION NAME: fails unless the two agree once the window
# manager has framed the window and the program has answered the framing,
# and go on agreeing for two seconds: the program answers a window
# manager's late report for 1.5 s after it placed a window, and a click
# meanwhile may land where the window was a moment before. Each look asks
# Wine, so the deadline is counted in seconds.
agree() {
  local deadline=$((SECONDS + 20)) since=""
  while :; do
    if agrees "$1" "$2"; then
      [ -n "$since" ] || since=$(date +%s%N)
      [ $(($(date +%s%N) - since)) -lt 2000000000 ] || return 0
    else
      since=""
    fi
    [ "$SECONDS" -lt "$deadline" ] || fail "$3: $placement"
    sleep 0.2
  done
}

# click_line XWINDOW LINE: a real click in the middle of the control of that
# probe line, at the place the X window shows it.
click_line() {
  local left top width height cx cy
  read -r _ _ left top width height _ <<<"$2"
  read -r cx cy <<<"$(x_client "$1")"
  xdotool mousemove $((cx + left + width / 2)) $((cy + top + height / 2)) click 1
}
# click XWINDOW CAPTION TEXT: the same for the control of that text.
click() {
  local line
  line=$(control_line "$2" "$3")
  [ -n "$line" ] || fail "no control \"$3\" in \"$2\": $(probe)"
  click_line "$1" "$line"
}

# field: the serial field's line; checked TEXT / focused TEXT: that control's state.
field() { controls Firmwaretool | awk '$2 == "Edit"'; }
checked() { [ "$(control_line Firmwaretool "$1" | cut -d' ' -f7)" = 1 ]; }
focused() { [ "$(control_line "${2:-Firmwaretool}" "$1" | cut -d' ' -f8)" = 1 ]; }
serial() { field | cut -d' ' -f9-; }

wait_for '[ -n "$(window_line Firmwaretool)" ]' 60 || fail "the main window did not appear"
wait_for '[ -n "$(find_window Firmwaretool)" ]' || fail "the main window has no X window"
main=$(find_window Firmwaretool)
agree "$main" Firmwaretool "the main window"

# One taskbar entry, with the application title: the window with the title
# has it, the main window has none.
xprop -id "$main" _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_TASKBAR ||
  fail "the main window has a taskbar entry of its own"
titled=$(xdotool search --name "^$title\$" | head -n 1)
[ -n "$titled" ] || fail "no X window carries the application title"
if xprop -id "$titled" _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_TASKBAR; then
  fail "the window with the application title has no taskbar entry"
fi

# Each control is hit where it is shown.
for item in Dezimal Zeichen "Zeichen und Ziffern" Hexadezimal; do
  click "$main" Firmwaretool "$item"
  wait_for 'checked "$item"' 5 || fail "a click on \"$item\" did not select it: $(controls Firmwaretool)"
done
checked Dezimal && fail "\"Dezimal\" stayed selected beside \"Hexadezimal\""
click "$main" Firmwaretool Dezimal
wait_for '[[ "$(serial)" =~ ^[0-9]{16}$ ]]' 5 || fail "after \"Dezimal\" the serial is \"$(serial)\""
before=$(serial)
click "$main" Firmwaretool "Zufällige SN generieren..."
wait_for '[ "$(serial)" != "$before" ] && [[ "$(serial)" =~ ^[0-9]{16}$ ]]' 5 ||
  fail "a click on \"Zufällige SN generieren...\" gave no new serial: \"$(serial)\""
click_line "$main" "$(field)"
wait_for '[ "$(field | cut -d" " -f8)" = 1 ]' 5 || fail "a click on the serial field gave it no focus"

# build: a click on "Firmware erstellen..." and the box after the build, with
# the focus, transient for the main window and without a taskbar entry.
build() {
  click "$main" Firmwaretool "Firmware erstellen..."
  wait_for '[ -n "$(window_line "$title")" ]' 30 || fail "no box after the build: $(probe)"
  box=""
  wait_for 'box=$(for w in $(xdotool search --name "^$title\$"); do
      xprop -id "$w" WM_TRANSIENT_FOR 2>/dev/null | grep -q "# $(printf "0x%x" "$main")\$" && echo "$w"; done | head -n 1); [ -n "$box" ]' ||
    fail "the box is not transient for the main window"
  wait_for '[ "$(xdotool getwindowfocus 2>/dev/null)" = "$box" ]' ||
    fail "the box did not take the focus (focus: $(xdotool getwindowfocus getwindowname 2>/dev/null))"
  xprop -id "$box" _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_TASKBAR ||
    fail "the box has a taskbar entry: $(xprop -id "$box" _NET_WM_STATE)"
  agree "$box" "$title" "the box"
}

build
xdotool key alt+F4
wait_for '[ -z "$(window_line "$title")" ]' || fail "Alt+F4 did not close the box"
[ -n "$(window_line Firmwaretool)" ] || fail "Alt+F4 closed the main window, not the box"

# A new serial, or the second build would ask about the serial given before.
click "$main" Firmwaretool "Zufällige SN generieren..."
build
click "$box" "$title" OK
wait_for '[ -z "$(window_line "$title")" ]' || fail "a click on OK did not close the box"

# A box with a short text is as wide as its caption asks, and IceWM draws
# the caption with its own face, icon, buttons and margins: the frame leaves
# room for the whole caption in that face and three title-bar squares (the
# window menu, the close box and one more).
click_line "$main" "$(field)"
xdotool key End $(printf 'BackSpace %.0s' $(seq 1 24))
xdotool type ABC
wait_for '[ "$(serial)" = ABC ]' 5 || fail "the serial field did not take \"ABC\": \"$(serial)\""
click "$main" Firmwaretool "Firmware erstellen..."
wait_for '[ -n "$(window_line "$title")" ]' 30 || fail "no box for a short serial: $(probe)"
refusal=""
wait_for 'refusal=$(for w in $(xdotool search --name "^$title\$"); do
    xprop -id "$w" WM_TRANSIENT_FOR 2>/dev/null | grep -q "# $(printf "0x%x" "$main")\$" && echo "$w"; done | head -n 1); [ -n "$refusal" ]' ||
  fail "the box for a short serial is not transient for the main window"
wait_for 'xprop -id "$refusal" _NET_FRAME_EXTENTS 2>/dev/null | grep -q "="' || fail "IceWM gave the box no frame"
read -r left right top bottom <<<"$(xprop -id "$refusal" _NET_FRAME_EXTENTS | sed 's/.*= *//; s/,/ /g')"
client_width=$(xwininfo -id "$refusal" | awk '/^ *Width:/ { print $2 }')
caption_width=$(wine "$probe_program" width "$title_face" "$title_pixels" "$title" 2>/dev/null | tr -d '\r')
[[ "$caption_width" =~ ^[0-9]+$ ]] || fail "the probe measured no caption: \"$caption_width\""
frame_width=$((client_width + left + right))
needed=$((caption_width + 3 * (top - bottom)))
[ "$frame_width" -ge "$needed" ] ||
  fail "the box's frame is $frame_width px wide; IceWM's caption needs $needed px ($caption_width px of text, a title bar of $((top - bottom)) px)"
xdotool key Return
wait_for '[ -z "$(window_line "$title")" ]' || fail "Enter did not close the box for a short serial"

wmctrl -i -c "$main"
wait_for '! kill -0 "$program_pid" 2>/dev/null' 20 || fail "closing the window did not end the program"
program_pid=""
echo "OK: under IceWM every click hit its control, the box took the focus without a taskbar entry" \
  "and closed with Alt+F4 and with OK; one taskbar entry with the application title;" \
  "a box $frame_width px wide for a caption that needs $needed px"
