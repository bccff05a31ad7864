#!/bin/bash
# The Linux program where it cannot start: without a display, with a display
# that cannot be opened, and from a folder whose path the system cannot
# tell. Each time it must say why in German on standard error and end with
# exit code 1, never abort.
#   start_failures.sh PROGRAM
set -u
program=$(realpath "$1")
. "$(dirname "$0")/../support/script_helpers.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# expect NAME WANTED COMMAND...: the last line of stderr begins with WANTED.
expect() {
  local name=$1 wanted=$2
  shift 2
  "$@" >"$work/out" 2>"$work/err" </dev/null
  local code=$?
  local last
  last=$(tail -n 1 "$work/err")
  if [ "$code" -ne "$status_start_failure" ] || [ "${last#"$wanted"}" = "$last" ]; then
    echo "FAIL $name: exit $code, last line of stderr: [$last], wanted [$wanted]"
    cat "$work/err"
    failed=1
  else
    echo "ok   $name"
  fi
}

expect "no display" \
  "firmwaretool: Keine grafische Anzeige gefunden (DISPLAY und WAYLAND_DISPLAY sind nicht gesetzt)." \
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program"

# A display number that no server holds.
n=700
while [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
expect "display cannot be opened" \
  "firmwaretool: Die grafische Anzeige \":$n\" kann nicht geöffnet werden." \
  env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=":$n" "$program"

# A folder deeper than the system can name: the program must not fall back
# to another folder and write a header there.
deep=$work
name=$(printf 'd%.0s' $(seq 1 200))
cd "$work" || exit 1
for _ in $(seq 1 22); do mkdir "$name" && cd "$name" || exit 1; done
cp "$program" ./firmwaretool
mkdir usbdrv
printf 'exit 0\n' >CompileAs.bat
expect "program folder cannot be told" \
  "firmwaretool: Der Ordner des Programms kann nicht ermittelt werden. " \
  env QT_QPA_PLATFORM=offscreen ./firmwaretool
if [ -e usbdrv/usbconfig.h ] || [ -e "$deep/usbdrv" ]; then
  echo "FAIL a header was written"
  failed=1
fi
exit $failed
