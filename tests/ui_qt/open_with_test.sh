#!/bin/bash
# The program started as the desktop starts it: from the menu (a box says
# what it works on), and for a folder that holds no package, as a file
# manager's "Öffnen mit" starts it: where no terminal shows standard error
# (the desktop's case), the reason comes in a box; in a terminal it is
# told there alone. Either way the program ends with status 2 and writes
# nothing into the folder.
# Usage: open_with_test.sh PROGRAM
set -euo pipefail
program=$(realpath "$1")

. "$(dirname "$0")/../support/script_helpers.sh"

work=$(mktemp -d)
trap stop_all EXIT

. "$(dirname "$0")/../support/xvfb.sh"
start_xvfb "${FT_XVFB_DISPLAY:-200}" "$work/xvfb.log" || fail "could not start Xvfb on a free display"
export DISPLAY=$xvfb_display
unset WAYLAND_DISPLAY QT_QPA_PLATFORM

title=$expected_title
folder="$work/Urlaubsfotos"
mkdir -p "$folder"
reason="Im Ordner \"$folder/\" liegt weder CompileAs.bat noch CompileAs.sh: er ist kein Firmwarepaket."

# From the desktop: standard error goes to a file.
"$program" --package "$folder" >"$work/out" 2>"$work/program.log" </dev/null &
program_pid=$!
wait_for '[ -n "$(find_window "$title")" ]' || fail "no box told why the folder was refused"
grep -qxF "firmwaretool: $reason Mehr mit --help." "$work/program.log" ||
  fail "the reason is not on standard error"
xdotool windowfocus --sync "$(find_window "$title")"
xdotool key Return
status=0
wait "$program_pid" || status=$?
program_pid=""
[ "$status" -eq "$status_usage" ] || fail "the program ended with $status after the box"
[ -z "$(ls -A "$folder")" ] || fail "something was written into the folder: $(ls -A "$folder")"
echo "OK: without a terminal the reason is shown in a box"

# From the desktop's menu, as its entry starts the program: no folder at
# all, so the box says what the program works on.
entry=$(dirname "$0")/../../resources/firmwaretool.desktop
exec_line=$(sed -n 's/^Exec=//p' "$entry")
[ "${exec_line%% *}" = firmwaretool ] || fail "the menu entry does not start firmwaretool: $exec_line"
# shellcheck disable=SC2086
"$program" ${exec_line#firmwaretool} >"$work/out" 2>"$work/program.log" </dev/null &
program_pid=$!
wait_for '[ -n "$(find_window "$title")" ]' || fail "from the menu: no box said what the program works on"
xdotool windowfocus --sync "$(find_window "$title")"
xdotool key Return
status=0
wait "$program_pid" || status=$?
program_pid=""
[ "$status" -eq "$status_usage" ] || fail "from the menu the program ended with $status after the box"
echo "OK: from the menu a box says that the program works on a package"

# From a terminal: no box, the reason on the terminal.
status=0
script -qec "\"$program\" --package \"$folder\"" /dev/null >"$work/terminal" </dev/null || status=$?
[ "$status" -eq "$status_usage" ] || fail "in a terminal the program ended with $status"
grep -qF "firmwaretool: $reason" "$work/terminal" || fail "the terminal did not show the reason"
[ -z "$(find_window "$title")" ] || fail "a box was shown beside the terminal"
echo "OK: in a terminal the reason is told there alone"
