#!/bin/sh
# Writes a ledger of ROWS lines in the file's own format (UTF-8 with a byte
# order mark, ";", CR LF): builds that started and were built, a firmware
# and its SHA-256 named, distinct serials of 16 hexadecimal digits.
#   make_ledger.sh ROWS FILE
set -eu
rows=$1
file=$2
printf '\357\273\277Seriennummer;Erstellt (UTC);Firmware;SHA-256;Ergebnis\r\n' >"$file"
awk -v rows="$rows" 'BEGIN {
  sum = "0b5f3c8e2a6d4f7091e3b5c7d9f1a3c5e7092b4d6f8a1c3e5f7091b3d5f7a9c1"
  for (i = 0; i < rows; i += 2) {
    serial = sprintf("%08X%08X", i, (i * 2654435761) % 4294967296)
    printf "%s;2026-12-24T09:30:00Z;;;gestartet\r\n", serial
    if (i + 1 < rows) printf "%s;2026-12-24T09:30:05Z;output/%s.hex;%s;erstellt\r\n", serial, serial, sum
  }
}' >>"$file"
