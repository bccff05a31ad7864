#!/bin/bash
# Holds the program files to their delayed imports: no DLL that the build
# loads on its first call (every LIBRARY of cmake/*_delay.def) may stand in
# a program's normal import table, which Windows loads at start-up.
#   delayed_imports_check.sh OBJDUMP SOURCE_DIR PROGRAM...
set -u
objdump=$1
source_dir=$2
shift 2

delayed=$(sed -n 's/^LIBRARY[[:space:]]\+\([^[:space:]]*\).*/\1/p' "$source_dir"/cmake/*_delay.def |
  tr '[:upper:]' '[:lower:]' | tr -d '\r')
[ -n "$delayed" ] || { echo "no LIBRARY line in $source_dir/cmake/*_delay.def"; exit 2; }

failed=0
for program in "$@"; do
  # The names of the normal import table only, in lower case.
  imported=$("$objdump" -p "$program" | awk '
    /^The Import Tables/ { inside = 1; next }
    /^The / || /^PE File Base Relocations/ { inside = 0 }
    inside && /DLL Name:/ { print tolower($3) }')
  # A table that cannot be read must not pass for one without the DLLs.
  if ! grep -qx kernel32.dll <<<"$imported"; then
    echo "$program: no import table with kernel32.dll read"
    failed=1
    continue
  fi
  for dll in $delayed; do
    if grep -qx "$dll" <<<"$imported"; then
      echo "$program: $dll is imported at start-up instead of on its first call"
      failed=1
    fi
  done
done
[ $failed -eq 0 ] && echo "the delayed DLLs ($(echo $delayed)) are loaded on their first call only"
exit $failed
