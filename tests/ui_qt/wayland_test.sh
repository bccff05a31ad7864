#!/bin/bash
# The Qt program under Wayland, in a headless weston of its own: the widget
# test program under QT_QPA_PLATFORM=wayland, and the real program, whose
# requests to the compositor (WAYLAND_DEBUG=client) must show its window
# with its caption.
#   wayland_test.sh WAYLAND_TEST_PROGRAM PROGRAM
set -u
test_program=$(realpath "$1")
program=$(realpath "$2")
. "$(dirname "$0")/../support/script_helpers.sh"
work=$(mktemp -d)
weston_pid=""
trap '[ -z "$weston_pid" ] || kill "$weston_pid" 2>/dev/null; [ -z "${program_pid:-}" ] || kill "$program_pid" 2>/dev/null; rm -rf "$work"' EXIT

export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
weston --backend=headless-backend.so --socket=firmwaretool-test --idle-time=0 \
  >"$work/weston.log" 2>&1 &
weston_pid=$!
wait_for '[ -S "$XDG_RUNTIME_DIR/firmwaretool-test" ]' || { cat "$work/weston.log" >&2; fail "weston did not start"; }
export WAYLAND_DISPLAY=firmwaretool-test QT_QPA_PLATFORM=wayland
unset DISPLAY

# Under the sanitizers, the Wayland plugin's graphics libraries leave
# allocations behind after they are unloaded, with no module to suppress
# them by; leaks are looked for in every other test.
ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 "$test_program" ||
  fail "the widget test under Wayland failed"

package=$work/package
mkdir -p "$package/usbdrv"
cp "$program" "$package/firmwaretool"
printf 'exit 0\n' >"$package/CompileAs.bat"
WAYLAND_DEBUG=client "$package/firmwaretool" >"$work/program.log" 2>&1 &
program_pid=$!
wait_for 'grep -q "xdg_toplevel@[0-9]*\.set_title(\"Firmwaretool\")" "$work/program.log"' ||
  fail "the program asked for no window titled Firmwaretool"
kill -0 "$program_pid" 2>/dev/null || fail "the program ended on its own"
kill "$program_pid"
program_pid=""
echo "OK: under Wayland the window shows, a press builds the firmware, the boxes come and go"
