#!/bin/bash
# Builds both presets and runs every benchmark against its floor, in one run:
#   - start-up to the main window being mapped, and the peak resident memory
#     then, of the Qt program under a private Xvfb and of the Win32 program
#     under Wine in a private prefix, each against its floor (bench/floors/),
#     as medians of alternating runs;
#   - the size of the shipped (stripped) exe against the smallest C++ window;
#   - the firmware command against a bare write of the same bytes (Google
#     Benchmark).
# Prints one table of ratios with their goals. Usage: bash bench/run.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-9}

cmake --preset linux >/dev/null
cmake --build --preset linux >/dev/null
cmake --preset windows >/dev/null
cmake --build --preset windows >/dev/null

linux=build/linux
windows=build/windows
probe=$linux/bench/map_probe
work=$(mktemp -d)
xvfb_pid=""
wine_state=$PWD/$windows/bench/wine
cleanup() {
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  tests/wine/wine-session.sh stop "$wine_state" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
within() { awk -v r="$1" -v g="$2" 'BEGIN {print (r <= g) ? "yes" : "NO"}'; }

# Starts program and floor alternately, RUNS times each after one start of
# each to warm the caches; writes "<name> <microseconds> <kB>" lines to $3.
alternate() {
  local title=$1 out=$2 program=$3 floor=$4 i
  shift 4
  "$probe" "$title" "$@" "$program" >/dev/null
  "$probe" "$title" "$@" "$floor" >/dev/null
  for i in $(seq "$runs"); do
    echo "program $("$probe" "$title" "$@" "$program")" >>"$out"
    echo "floor $("$probe" "$title" "$@" "$floor")" >>"$out"
  done
}
column_median() { awk -v n="$2" -v c="$3" '$1 == n {print $c}' "$1" | median; }

rows=()
# row NAME PROGRAM FLOOR UNIT GOAL: one line of the table.
row() {
  local r
  r=$(ratio "$2" "$3")
  rows+=("$(printf '| %-35s | %12s | %12s | %-3s | %5s | %5s | %-3s |' "$1" "$2" "$3" "$4" "$r" "≤ $5" "$(within "$r" "$5")")")
}

# ---- The Qt program under a private Xvfb ----
for n in $(seq 140 199); do
  if [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; then continue; fi
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 50); do
    if DISPLAY=":$n" xdpyinfo >/dev/null 2>&1 || ! kill -0 "$xvfb_pid" 2>/dev/null; then break; fi
    sleep 0.1
  done
  if kill -0 "$xvfb_pid" 2>/dev/null; then break; fi
  xvfb_pid=""
done
[ -n "$xvfb_pid" ] || { echo "bench: could not start Xvfb" >&2; exit 1; }
mkdir -m 700 "$work/runtime"
(
  export DISPLAY=":$n" XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb
  alternate Firmwaretool "$work/qt.txt" "$linux/firmwaretool" "$linux/bench/floor_qt_window"
)
kill "$xvfb_pid" 2>/dev/null || true
xvfb_pid=""
qt_time=$(column_median "$work/qt.txt" program 2)
qt_floor_time=$(column_median "$work/qt.txt" floor 2)
qt_memory=$(column_median "$work/qt.txt" program 3)
qt_floor_memory=$(column_median "$work/qt.txt" floor 3)
row "Qt start-up to the mapped window" "$((qt_time / 1000))" "$((qt_floor_time / 1000))" ms 1.1
row "Qt peak resident memory then" "$qt_memory" "$qt_floor_memory" kB 1.1

# ---- The Win32 program under Wine, as shipped: stripped ----
strip=i686-w64-mingw32-strip
shipped=$windows/bench/Firmwaretool-stripped.exe
"$strip" -o "$shipped" "$windows/Firmwaretool.exe"
"$strip" -o "$windows/bench/floor_win32_smallest-stripped.exe" "$windows/bench/floor_win32_smallest.exe"
"$strip" -o "$windows/bench/floor_win32_bare_window-stripped.exe" "$windows/bench/floor_win32_bare_window.exe"
tests/wine/wine-session.sh start "$wine_state" >/dev/null
(
  export WINEPREFIX="$wine_state/prefix" WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  DISPLAY=$(cat "$wine_state/display")
  export DISPLAY
  alternate Firmwaretool "$work/wine.txt" "$shipped" "$windows/bench/floor_win32_window.exe" wine
)
tests/wine/wine-session.sh stop "$wine_state" >/dev/null
win_time=$(column_median "$work/wine.txt" program 2)
win_floor_time=$(column_median "$work/wine.txt" floor 2)
win_memory=$(column_median "$work/wine.txt" program 3)
win_floor_memory=$(column_median "$work/wine.txt" floor 3)
row "Win32 start-up to the mapped window" "$((win_time / 1000))" "$((win_floor_time / 1000))" ms 1.1
row "Win32 peak resident memory then" "$win_memory" "$win_floor_memory" kB 1.1

size=$(stat -c %s "$shipped")
floor_size=$(stat -c %s "$windows/bench/floor_win32_smallest-stripped.exe")
bare_size=$(stat -c %s "$windows/bench/floor_win32_bare_window-stripped.exe")
row "Win32 exe, stripped" "$((size / 1024))" "$((floor_size / 1024))" KiB 1.5

# ---- The firmware command ----
"$linux/bench/bench_firmware_command" | tee "$work/command.txt" >&2
read -r command_us floor_us < <(sed -n 's/.*firmware command \([0-9.]*\) us, bare write \([0-9.]*\) us.*/\1 \2/p' "$work/command.txt")
row "Firmware command (Linux)" "$command_us" "$floor_us" us 1.5

echo
echo "Medians of $runs alternating runs each; $(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //'), $(nproc) CPUs, $(wine --version), Qt $(qtpaths6 --qt-version 2>/dev/null || echo 6)"
echo
echo "| What                                |      program |        floor |     | ratio |  goal | ok  |"
echo "|-------------------------------------|--------------|--------------|-----|-------|-------|-----|"
printf '%s\n' "${rows[@]}"
echo
echo "For reference: a window with nothing of the C++ runtime is $((bare_size / 1024)) KiB stripped."
