#!/bin/bash
# Builds both presets and runs every benchmark against its floor, in one run:
#   - start-up to the main window being mapped, and the peak resident memory
#     then, of the Qt program under a private Xvfb and of the Win32 program
#     under Wine in a private prefix, each against its floor (bench/floors/),
#     as medians of alternating runs;
#   - a press of "Firmware erstellen..." to Button1 drawn disabled, in each
#     program's real window, against 100 ms;
#   - the size of the shipped (stripped) exe against the smallest C++ window;
#   - the whole firmware command against the same work of the system done by
#     hand (Google Benchmark);
#   - the ledger as a dimension: the command-line build (Linux and Wine), the
#     window's start-up and the press with ledgers of none, 100,000 and
#     1,000,000 rows, made here in the file's own format;
#   - the command line's start against a program that loads the same
#     libraries and ends at once;
#   - the whole command-line build with a script that leaves a real Intel
#     HEX firmware (320 bytes and 4 MiB), a new and a reused serial, and
#     ledgers of none, 100,000 and 1,000,000 rows (bench/command.sh).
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
# extra_row NAME WITH WITHOUT UNIT LIMIT: what a ledger adds, against a limit.
extra_row() {
  local extra
  extra=$(awk -v a="$2" -v b="$3" 'BEGIN {printf "%.1f", a - b}')
  rows+=("$(printf '| %-35s | %12s | %12s | %-3s | %5s | %5s | %-3s |' "$1" "$2" "$3" "$4" "+$extra" "≤ +$5" "$(awk -v e="$extra" -v l="$5" 'BEGIN {print (e <= l) ? "yes" : "NO"}')")")
}
# startup_rows NAME FILE: the start-up and memory rows of one program against
# its floor, from the lines that alternate wrote to FILE.
startup_rows() {
  local time floor_time memory floor_memory
  time=$(column_median "$2" program 2)
  floor_time=$(column_median "$2" floor 2)
  memory=$(column_median "$2" program 3)
  floor_memory=$(column_median "$2" floor 3)
  row "$1 start-up to the mapped window" "$((time / 1000))" "$((floor_time / 1000))" ms 1.1
  row "$1 peak resident memory then" "$memory" "$floor_memory" kB 1.1
}

# ---- Ledgers of none, 100,000 and 1,000,000 rows, in packages of their own ----
sizes="0 100000 1000000"
for rows_count in $sizes; do
  package=$work/ledger-$rows_count
  mkdir -p "$package/usbdrv" "$package/output"
  printf 'exit 0\n' >"$package/CompileAs.sh"
  printf '@exit /b 0\r\n' >"$package/CompileAs.bat"
  bash bench/make_ledger.sh "$rows_count" "$package/Seriennummern.csv"
  cp "$package/Seriennummern.csv" "$work/ledger-$rows_count.csv"
done
run_probe=$linux/bench/run_probe
# ledger_builds OUT PREFIX PROGRAM...: builds with a new serial each (beginning
# with the two letters PREFIX) in each package,
# alternating, RUNS times after one of each to warm the caches; writes
# "<rows> <microseconds> <kB>" lines to OUT.
ledger_builds() {
  local out=$1 prefix=$2 i rows_count
  shift 2
  for i in $(seq 0 "$runs"); do
    for rows_count in $sizes; do
      read -r micros kb status < <("$run_probe" "$@" --package "$(package_path "$work/ledger-$rows_count")" --serial "$(printf '%s%02d%012d' "$prefix" "$i" "$rows_count")")
      [ "$status" -eq 10 ] || { echo "bench: the build with $rows_count rows ended with $status" >&2; exit 1; }
      [ "$i" -eq 0 ] || echo "$rows_count $micros $kb" >>"$out"
    done
  done
}
package_path() { echo "$1"; }
# ledger_rows FILE SIDE: the rows of what each ledger adds to a build.
ledger_rows() {
  local rows_count
  for rows_count in 100000 1000000; do
    extra_row "Build, $rows_count-row ledger ($2)" \
      "$(column_median "$1" "$rows_count" 2 | awk '{printf "%.1f", $1 / 1000}')" \
      "$(column_median "$1" 0 2 | awk '{printf "%.1f", $1 / 1000}')" ms \
      "$([ "$rows_count" -eq 100000 ] && echo 15 || echo 150)"
  done
}
ledger_builds "$work/ledger-linux.txt" BL "$linux/firmwaretool"
ledger_rows "$work/ledger-linux.txt" Linux
extra_row "Peak memory, 1000000-row ledger" "$(column_median "$work/ledger-linux.txt" 1000000 3)" \
  "$(column_median "$work/ledger-linux.txt" 0 3)" kB 2048

# The command line's start: --version against a program that loads the same
# libraries and ends at once.
for i in $(seq 0 "$runs"); do
  read -r micros _ _ < <("$run_probe" "$linux/firmwaretool" --version)
  [ "$i" -eq 0 ] || echo "program $micros" >>"$work/cli-start.txt"
  read -r micros _ _ < <("$run_probe" "$linux/bench/floor_qt_exit")
  [ "$i" -eq 0 ] || echo "floor $micros" >>"$work/cli-start.txt"
done

# ---- The Qt program under a private Xvfb ----
. tests/support/xvfb.sh
start_xvfb 140 "$work/xvfb.log" || { echo "bench: could not start Xvfb" >&2; exit 1; }
mkdir -m 700 "$work/runtime"
(
  export DISPLAY="$xvfb_display" XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb
  alternate Firmwaretool "$work/qt.txt" "$linux/firmwaretool" "$linux/bench/floor_qt_window"
  # The window's start-up in a package with a million-row ledger, against
  # the same program in a package with none.
  cp "$linux/firmwaretool" "$work/ledger-1000000/firmwaretool"
  cp "$linux/firmwaretool" "$work/ledger-0/firmwaretool"
  alternate Firmwaretool "$work/qt-ledger.txt" "$work/ledger-1000000/firmwaretool" "$work/ledger-0/firmwaretool"
  "$linux/bench/press_feedback_qt" "$runs" >"$work/press-qt.txt"
  "$linux/bench/press_feedback_qt" "$runs" "$work/ledger-1000000.csv" >"$work/press-qt-ledger.txt"
)
kill "$xvfb_pid" 2>/dev/null || true
xvfb_pid=""
startup_rows Qt "$work/qt.txt"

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
  cp "$shipped" "$work/ledger-1000000/Firmwaretool.exe"
  cp "$shipped" "$work/ledger-0/Firmwaretool.exe"
  alternate Firmwaretool "$work/wine-ledger.txt" "$work/ledger-1000000/Firmwaretool.exe" "$work/ledger-0/Firmwaretool.exe" wine
  wine "$windows/bench/press_feedback_win32.exe" "$runs" | tr -d '\r' >"$work/press-win32.txt"
  wine "$windows/bench/press_feedback_win32.exe" "$runs" "$(winepath -w "$work/ledger-1000000.csv" 2>/dev/null)" |
    tr -d '\r' >"$work/press-win32-ledger.txt"
  # The console program's builds with the three ledgers.
  package_path() { winepath -w "$1" 2>/dev/null; }
  ledger_builds "$work/ledger-wine.txt" BW wine "$windows/Firmwaretool.com"
)
tests/wine/wine-session.sh stop "$wine_state" >/dev/null
startup_rows Win32 "$work/wine.txt"
ledger_rows "$work/ledger-wine.txt" Wine
for side in qt wine; do
  file=$work/$side-ledger.txt
  name=$([ $side = qt ] && echo Qt || echo Win32)
  row "$name start-up, 1000000-row ledger" "$(($(column_median "$file" program 2) / 1000))" \
    "$(($(column_median "$file" floor 2) / 1000))" ms 1.1
done
row "Command line's start (--version)" "$(($(column_median "$work/cli-start.txt" program 2) / 1000))" \
  "$(($(column_median "$work/cli-start.txt" floor 2) / 1000))" ms 1.1

# Press to feedback: measured against the goal itself, 100 ms, the limit of
# what a user feels as instant.
for side in qt win32; do
  press=$(sed -n 's/.*drawn disabled: \([0-9.]*\) ms.*/\1/p' "$work/press-$side.txt")
  row "Press to Button1 drawn disabled ($side)" "$press" 100 ms 1.0
  press=$(sed -n 's/.*drawn disabled: \([0-9.]*\) ms.*/\1/p' "$work/press-$side-ledger.txt")
  row "The same, 1000000-row ledger ($side)" "$press" 100 ms 1.0
done

size=$(stat -c %s "$shipped")
floor_size=$(stat -c %s "$windows/bench/floor_win32_smallest-stripped.exe")
bare_size=$(stat -c %s "$windows/bench/floor_win32_bare_window-stripped.exe")
row "Win32 exe, stripped" "$((size / 1024))" "$((floor_size / 1024))" KiB 1.5

# ---- The firmware command ----
"$linux/bench/bench_firmware_command" | tee "$work/command.txt" >&2
read -r command_us floor_us < <(sed -n 's/.*firmware command \([0-9.]*\) us, bare build \([0-9.]*\) us.*/\1 \2/p' "$work/command.txt")
row "Firmware command, whole (Linux)" "$command_us" "$floor_us" us 1.5

echo
echo "Medians of $runs alternating runs each; $(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //'), $(nproc) CPUs, $(wine --version), Qt $(qtpaths6 --qt-version 2>/dev/null || echo 6)"
echo
echo "| What                                |      program |        floor |     | ratio |  goal | ok  |"
echo "|-------------------------------------|--------------|--------------|-----|-------|-------|-----|"
printf '%s\n' "${rows[@]}"
echo
echo "For reference: a window with nothing of the C++ runtime is $((bare_size / 1024)) KiB stripped."

# ---- The whole command line build with real firmware, new and reused serials ----
echo
bash bench/command.sh "$runs" "$linux/firmwaretool"
