#!/bin/bash
# The whole command line build, as a production line runs it, timed as a
# whole process with run_probe: a build script that leaves a real Intel HEX
# firmware (of the demonstration's size, 320 bytes, and of 4 MiB, the most
# the firmware check reads), a new serial and a reused one (--reuse), with
# ledgers of none, 100,000 and 1,000,000 rows. Each figure is the median of
# RUNS alternating builds and is compared with the same build in a package
# with an empty ledger and the small firmware, a new serial: the difference
# is what the ledger, the firmware's size or the reuse adds.
#   bash bench/command.sh [RUNS] [PROGRAM]   (default: 9, build/linux/firmwaretool)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-9}
program=$(realpath "${2:-build/linux/firmwaretool}")
probe=$PWD/build/linux/bench/run_probe
hex=$PWD/build/linux/bench/hex_firmware
for tool in "$probe" "$hex" "$program"; do
  [ -x "$tool" ] || { echo "command.sh: $tool is missing (cmake --build --preset linux)" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

sizes="0 100000 1000000"
firmwares="320 4194304"
for rows in $sizes; do
  for bytes in $firmwares; do
    package=$work/p-$rows-$bytes
    mkdir -p "$package/usbdrv"
    printf '#!/bin/sh\nmkdir -p "$(dirname "$0")/output" && exec "%s" "$1" %s "$(dirname "$0")/output/firmware.hex"\n' \
      "$hex" "$bytes" >"$package/CompileAs.sh"
    chmod +x "$package/CompileAs.sh"
    bash bench/make_ledger.sh "$rows" "$package/Seriennummern.csv"
    # The serial that the reused builds give again, built once here.
    "$probe" "$program" --package "$package" --serial REUSEDREUSEDREU1 >/dev/null
  done
done

# build N ROWS BYTES KIND: one build; prints "<microseconds> <kB>".
build() {
  local serial status micros kb
  if [ "$4" = new ]; then
    serial=$(printf 'N%02d%03d%010d' "$1" "$((${#3} % 1000))" "$2")
    read -r micros kb status < <("$probe" "$program" --package "$work/p-$2-$3" --serial "$serial")
  else
    read -r micros kb status < <("$probe" "$program" --package "$work/p-$2-$3" --serial REUSEDREUSEDREU1 --reuse)
  fi
  [ "$status" -eq 0 ] || { echo "command.sh: the $4 build ($2 rows, $3 bytes) ended with $status" >&2; exit 1; }
  echo "$micros $kb"
}

for i in $(seq 0 "$runs"); do
  # The script alone, as the floor of what each firmware's size costs.
  for bytes in $firmwares; do
    read -r micros kb _ < <("$probe" sh "$work/p-0-$bytes/CompileAs.sh" "SCRIPTONLYSCRIPT")
    [ "$i" -eq 0 ] || echo "script $bytes alone $micros $kb" >>"$work/times.txt"
  done
  for rows in $sizes; do
    for bytes in $firmwares; do
      for kind in new reused; do
        result=$(build "$i" "$rows" "$bytes" "$kind")
        [ "$i" -eq 0 ] || echo "$rows $bytes $kind $result" >>"$work/times.txt"
      done
    done
  done
done

figure() { awk -v r="$1" -v b="$2" -v k="$3" -v c="$4" '$1 == r && $2 == b && $3 == k {print $c}' "$work/times.txt" | median; }
base=$(figure 0 320 new 4)
base_kb=$(figure 0 320 new 5)
echo "Whole builds, medians of $runs alternating runs; $(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //'), $(nproc) CPUs"
echo "Compared with: the same build with an empty ledger, the 320-byte firmware and a new serial ($(awk -v t="$base" 'BEGIN {printf "%.1f", t / 1000}') ms, $base_kb kB)."
echo
echo "| Ledger rows | Firmware | Serial | Time (ms) | More (ms) | Peak memory (kB) | More (kB) |"
echo "|------------:|---------:|--------|----------:|----------:|-----------------:|----------:|"
for rows in $sizes; do
  for bytes in $firmwares; do
    for kind in new reused; do
      t=$(figure "$rows" "$bytes" "$kind" 4)
      kb=$(figure "$rows" "$bytes" "$kind" 5)
      awk -v r="$rows" -v b="$bytes" -v k="$kind" -v t="$t" -v base="$base" -v kb="$kb" -v bkb="$base_kb" \
        'BEGIN {printf "| %11d | %8d | %-6s | %9.1f | %+9.1f | %16d | %+9d |\n", r, b, k, t / 1000, (t - base) / 1000, kb, kb - bkb}'
    done
  done
done
echo
for bytes in $firmwares; do
  t=$(figure script "$bytes" alone 4)
  awk -v b="$bytes" -v t="$t" 'BEGIN {printf "The script alone, writing the %d-byte firmware: %.1f ms.\n", b, t / 1000}'
done
echo "What a firmware's size adds beyond its script's own time is the program's check of it (its"
echo "SHA-256 and the search of the memory the Intel HEX file describes)."
