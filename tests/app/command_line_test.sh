#!/bin/bash
# The command line of the real program, as a script or a production line
# uses it: each exit status, what goes to standard output and error, the
# script's lines as they come, and nothing written for bad input.
#   command_line_test.sh linux PROGRAM VERSION
#   command_line_test.sh wine  CONSOLE_PROGRAM VERSION   (FT_WINE_STATE set)
# Under Wine every run goes through "cmd /c Firmwaretool ...", which must
# find the console companion Firmwaretool.com, wait for it and pass its
# status on.
set -u
mode=$1
program=$(realpath "$2")
version=$3
here=$(cd "$(dirname "$0")" && pwd)
if [ "$mode" = wine ]; then : "${FT_WINE_STATE:?FT_WINE_STATE is not set}"; fi
work=$(mktemp -d)
trap 'jobs -p | xargs -r kill 2>/dev/null; rm -rf "$work"' EXIT
failed=0

recording=$here/../support/recording-script.bat

# A build script for both shells that prints one line, waits until the
# file "go" appears beside it, prints another and succeeds. The test makes
# "go" only once it has read the first line: output held back until the
# end would leave the sh half failing after 15 s (and cmd.exe waiting).
waiting_script() {
  printf '%s\r\n' \
    ':; d=$(dirname "$0"); echo eins; i=0; while [ ! -e "$d/go" ]; do sleep 0.1; i=$((i+1)); [ $i -lt 150 ] || exit 1; done; mkdir -p "$d/output"; printf "%s" "$1" | iconv -f UTF-8 -t UTF-16LE > "$d/output/firmware.bin"; echo zwei; exit 0 #' \
    '@echo off' \
    'echo eins' \
    ':wait' \
    'if not exist "%~dp0go" goto wait' \
    'if not exist "%~dp0output" mkdir "%~dp0output"' \
    'cmd /u /c echo %*> "%~dp0output\firmware.bin"' \
    'echo zwei'
}

# package NAME [script|none]: a package folder with usbdrv and the program.
package() {
  local folder="$work/$1"
  mkdir -p "$folder/usbdrv"
  if [ "${2:-script}" = script ]; then cp "$recording" "$folder/CompileAs.bat"; fi
  cp "$program" "$folder/"
  echo "$folder"
}

# The folder as the program names it.
shown() {
  if [ "$mode" = wine ]; then
    sh "$here/../../cmake/wine-run.sh" winepath -w "$1/" 2>/dev/null | tr -d '\r'
  else
    echo "$1/"
  fi
}

# run FOLDER ARGS...: the program in FOLDER with ARGS; out, err, status.
run() {
  local folder=$1
  shift
  if [ "$mode" = wine ]; then
    (cd "$folder" && sh "$here/../../cmake/wine-run.sh" cmd /c Firmwaretool "$@") \
      >"$work/out" 2>"$work/err" </dev/null
  else
    (cd "$folder" && "./$(basename "$program")" "$@") >"$work/out" 2>"$work/err" </dev/null
  fi
  status=$?
  tr -d '\r' <"$work/out" >"$work/out.txt"
  tr -d '\r' <"$work/err" >"$work/err.txt"
}

# check NAME CONDITION: a condition of the last run.
check() {
  local name=$1
  shift
  if eval "$@"; then
    echo "ok   $name"
  else
    echo "FAIL $name: [$*] status $status"
    echo "--- stdout"; cat "$work/out.txt"; echo "--- stderr"; cat "$work/err.txt"
    failed=1
  fi
}

first_out() { head -n 1 "$work/out.txt"; }
last_out() { tail -n 1 "$work/out.txt"; }
last_err() { tail -n 1 "$work/err.txt"; }

success_for() { echo "Ihre Firmware wurde erstellt und ist nun im Ordner \"$(shown "$1")output\" verfügbar."; }

# --- success
p=$(package ok)
run "$p" --serial 0000000000000042
check "serial: built" '[ $status -eq 0 ]'
check "serial: printed first" '[ "$(first_out)" = 0000000000000042 ]'
check "serial: success message last, on stdout" '[ "$(last_out)" = "$(success_for "$p")" ]'
check "serial: nothing on stderr" '[ ! -s "$work/err.txt" ]'
check "serial: the script got it" '[ "$(tr -d "\r" <"$p/args.txt")" = "[0000000000000042]" ]'
check "serial: header written" 'grep -q "'"'"'0'"'"','"'"'0'"'"'" "$p/usbdrv/usbconfig.h"'

for type in decimal hex letters letters-digits; do
  rm -f "$p/args.txt"
  run "$p" --random "$type"
  serial=$(first_out)
  case $type in
    decimal) pattern='^[0-9]{16}$' ;;
    hex) pattern='^[0-9A-F]{16}$' ;;
    letters) pattern='^[A-Z]{16}$' ;;
    letters-digits) pattern='^[0-9A-Z]{16}$' ;;
  esac
  check "random $type: built with a serial of its type" \
    '[ $status -eq 0 ] && [[ "$serial" =~ $pattern ]] && [ "$(tr -d "\r" <"$p/args.txt")" = "[$serial]" ]'
done

other=$(package "Paket mit Leerzeichen ä" none)
cp "$recording" "$other/CompileAs.bat"
run "$p" --package "$other" --serial ABCDEFGH12345678
check "package: builds there" '[ $status -eq 0 ] && [ "$(last_out)" = "$(success_for "$other")" ] && [ -f "$other/args.txt" ]'

if [ "$mode" = linux ]; then
  demo="$work/Demo Paket ä"
  cp -r "$here/../../examples/demo-package" "$demo"
  rm -rf "$demo/output"
  cp "$program" "$demo/"
  run "$demo" --random hex
  serial=$(first_out)
  check "demonstration package: a real firmware for the serial" '[ $status -eq 0 ] && [ -s "$demo/output/$serial.hex" ] && [ "$(last_out)" = "$(success_for "$demo")" ]'
  sum=$(sha256sum "$demo/output/$serial.hex" | cut -d" " -f1)
  check "demonstration package: the ledger names the .hex with its SHA-256" 'grep -q "^$serial;[0-9T:Z-]*;output/$serial.hex;$sum"$'"'"'\r'"'"'\$ "$demo/Seriennummern.csv"'
fi

# --- wrong use: status 2, a message on stderr, nothing written or started
empty="$work/kein Paket"
mkdir -p "$empty"
bad=$(package bad)
while IFS='|' read -r name args; do
  eval "set -- $args"
  run "$bad" "$@"
  check "usage: $name" '[ $status -eq 2 ] && grep -q "Mehr mit --help" "$work/err.txt" && [ ! -s "$work/out.txt" ] && [ ! -e "$bad/usbdrv/usbconfig.h" ] && [ ! -e "$bad/args.txt" ]'
done <<EOF
unknown option|--bogus
missing value|--serial
two serials|--serial ABCDEFGH12345678 --random hex
serial twice|--serial ABCDEFGH12345678 --serial ABCDEFGH12345679
unknown type|--random octal
no such folder|--package "$work/nirgends" --serial ABCDEFGH12345678
folder without CompileAs.bat|--package "\$empty" --serial ABCDEFGH12345678
EOF
run "$bad" --random octal
check "usage: says what is wrong in German" 'grep -q "Unbekannter Typ \"octal\"" "$work/err.txt"'

# --- the command's own refusals and failures
run "$bad" --serial ABC
check "refused: status 3, message on stderr" '[ $status -eq 3 ] && [ "$(last_err)" = "Sie haben zu wenig Zeichen eingegeben!" ] && [ ! -e "$bad/usbdrv/usbconfig.h" ]'
# A look-alike of '"', which neither shell on the way reads as its own.
run "$bad" --serial 'ABCDEFG＂12345678'
check "refused character: status 3" '[ $status -eq 3 ] && grep -q "darf das Zeichen" "$work/err.txt"'

noscript=$(package noscript none)
run "$noscript" --serial ABCDEFGH12345678
check "script missing: status 4" '[ $status -eq 4 ] && grep -q "CompileAs.bat\" konnte nicht gefunden werden" "$work/err.txt"'

header=$(package header)
mkdir "$header/usbdrv/usbconfig.h"
run "$header" --serial ABCDEFGH12345678
check "header not written: status 6" '[ $status -eq 6 ] && grep -q "kann nicht erstellt werden" "$work/err.txt" && [ ! -e "$header/args.txt" ]'

failing=$(package failing none)
printf ':; echo kaputt; exit 3 #\r\n@echo off\r\necho kaputt\r\nexit /b 3\r\n' >"$failing/CompileAs.bat"
run "$failing" --serial ABCDEFGH12345678
check "script failed: status 8, its own status in the message" '[ $status -eq 8 ] && grep -q "endete mit dem Status 3" "$work/err.txt" && grep -qx kaputt "$work/out.txt"'

if [ "$mode" = linux ]; then
  unreadable=$(package unreadable)
  chmod 000 "$unreadable/CompileAs.bat"
  chmod 777 "$work" "$unreadable" "$unreadable/usbdrv"
  if [ "$(id -u)" -eq 0 ]; then
    # Root reads any file: the case needs a user whom the mode stops.
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  else
    as_user=()
  fi
  (cd "$unreadable" && "${as_user[@]}" ./firmwaretool --serial ABCDEFGH12345678) >"$work/out.txt" 2>"$work/err.txt" </dev/null
  status=$?
  check "script not started: status 7, the cause named" '[ $status -eq 7 ] && grep -q "kann nicht gestartet werden" "$work/err.txt"'
fi

if [ "$mode" = linux ]; then
  # A file size limit (4 KiB, below the header's size) must fail the write,
  # not end the program, for root as well.
  limited=$(package limited)
  printf 'old header' >"$limited/usbdrv/usbconfig.h"
  (cd "$limited" && bash -c 'ulimit -f 4; exec ./firmwaretool --serial ABCDEFGH12345678') >"$work/out.txt" 2>"$work/err.txt" </dev/null
  status=$?
  check "file size limit: status 6, Stream-Schreibfehler, the old header kept" '[ $status -eq 6 ] && [ "$(last_err)" = "Stream-Schreibfehler." ] && [ "$(cat "$limited/usbdrv/usbconfig.h")" = "old header" ] && [ "$(ls "$limited/usbdrv")" = usbconfig.h ] && [ ! -e "$limited/args.txt" ]'

  # A package folder that can be entered but not read: the second build of
  # a user whom that binds is still refused while the first one runs.
  closed=$(package closed none)
  waiting_script >"$closed/CompileAs.bat"
  if [ "$(id -u)" -eq 0 ]; then
    chown -R 65534:65534 "$closed"
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  else
    as_user=()
  fi
  chmod 0311 "$closed"
  (cd "$closed" && "${as_user[@]}" ./firmwaretool --serial ABCDEFGH12345678 >"$work/closed.out" 2>&1 </dev/null; echo $? >"$work/closed.status") &
  for _ in $(seq 100); do grep -q eins "$work/closed.out" 2>/dev/null && break; sleep 0.1; done
  (cd "$closed" && "${as_user[@]}" ./firmwaretool --serial ABCDEFGH12345679) >"$work/out.txt" 2>"$work/err.txt" </dev/null
  status=$?
  "${as_user[@]}" touch "$closed/go"
  wait
  check "unreadable package folder: still one build at a time" '[ $status -eq 5 ] && [ "$(cat "$work/closed.status")" -eq 0 ]'
  chmod 0755 "$closed"

  # A package for Windows only: its CompileAs.bat is a batch file.
  windows_only=$(package windowsonly none)
  printf '@echo off\r\necho %%*> "%%~dp0args.txt"\r\n' >"$windows_only/CompileAs.bat"
  run "$windows_only" --serial ABCDEFGH12345678
  check "batch file only: status 13, what Linux needs, nothing written" '[ $status -eq 13 ] && grep -q "CompileAs.sh" "$work/err.txt" && [ ! -e "$windows_only/usbdrv/usbconfig.h" ] && [ ! -e "$windows_only/args.txt" ]'
  printf 'd=$(dirname "$0"); mkdir -p output; printf "%%s" "$1" | iconv -f UTF-8 -t UTF-16LE > output/fw.bin; echo "[$1]" > "$d/args.txt"\n' >"$windows_only/CompileAs.sh"
  run "$windows_only" --serial ABCDEFGH12345678
  check "batch file with CompileAs.sh beside it: that runs" '[ $status -eq 0 ] && [ "$(cat "$windows_only/args.txt")" = "[ABCDEFGH12345678]" ]'

  # Ctrl+C in the terminal reaches the script, in the terminal's process
  # group; the program outlives it, reports it and lets the package go.
  interrupted=$(package interrupted none)
  waiting_script >"$interrupted/CompileAs.bat"
  (cd "$interrupted" && exec setsid ./firmwaretool --serial ABCDEFGH12345678 >"$work/int.out" 2>"$work/int.err" </dev/null) &
  group=$!
  for _ in $(seq 100); do grep -q eins "$work/int.out" 2>/dev/null && break; sleep 0.1; done
  kill -INT -- "-$group"
  wait "$group"
  status=$?
  tr -d '\r' <"$work/int.out" >"$work/out.txt"; tr -d '\r' <"$work/int.err" >"$work/err.txt"
  check "Ctrl+C: the script is ended and reported, status 8" '[ $status -eq 8 ] && grep -q "wurde abgebrochen (Signal 2)" "$work/err.txt"'
  touch "$interrupted/go"
  run "$interrupted" --serial ABCDEFGH12345678
  check "Ctrl+C: the package is free again" '[ $status -eq 0 ]'
fi

# --- the ledger of serials
led=$(package ledger)
run "$led" --serial '=AB;CDEFGH123456'
check "ledger: the serial recorded, safe from a spreadsheet's formulas" '[ $status -eq 0 ] && grep -q "^\"'"'"'=AB;CDEFGH123456\";" "$led/Seriennummern.csv" && [ "$(head -c 3 "$led/Seriennummern.csv" | od -An -tx1 | tr -d " ")" = efbbbf ]'
cp "$led/Seriennummern.csv" "$work/ledger.before"
rm -f "$led/args.txt"
run "$led" --serial '=ab;cdefgh123456'
check "ledger: a serial built before, in any case, is refused with status 9" '[ $status -eq 9 ] && grep -q "schon für eine Firmware vergeben" "$work/err.txt" && grep -q -- "--reuse" "$work/err.txt" && cmp -s "$led/Seriennummern.csv" "$work/ledger.before" && [ ! -e "$led/args.txt" ]'
run "$led" --reuse --serial '=ab;cdefgh123456'
check "ledger: --reuse builds it again and records it again" '[ $status -eq 0 ] && [ "$(grep -c . "$led/Seriennummern.csv")" -eq 3 ]'

unverified=$(package unverified none)
printf ':; exit 0 #\r\n@exit /b 0\r\n' >"$unverified/CompileAs.bat"
run "$unverified" --serial ABCDEFGH12345678
check "no firmware found: status 10, the serial recorded without a file" '[ $status -eq 10 ] && grep -q "enthält keine neue Firmware" "$work/err.txt" && grep -q "^ABCDEFGH12345678;[0-9T:Z-]*;;"$'"'"'\r'"'"'\$ "$unverified/Seriennummern.csv"'

brokenledger=$(package brokenledger)
printf 'kein CSV\r\n' >"$brokenledger/Seriennummern.csv"
run "$brokenledger" --serial ABCDEFGH12345678
check "broken ledger: status 12, nothing written or started" '[ $status -eq 12 ] && grep -q "ist in Zeile 1" "$work/err.txt" && [ ! -e "$brokenledger/usbdrv/usbconfig.h" ] && [ ! -e "$brokenledger/args.txt" ]'

unrecorded=$(package unrecorded none)
printf '%s\r\n' ':; d=$(dirname "$0"); mkdir -p "$d/output"; printf "%s" "$1" | iconv -f UTF-8 -t UTF-16LE > "$d/output/fw.bin"; mkdir "$d/Seriennummern.csv"; exit 0 #' \
  '@echo off' 'if not exist "%~dp0output" mkdir "%~dp0output"' 'cmd /u /c echo %*> "%~dp0output\fw.bin"' 'mkdir "%~dp0Seriennummern.csv"' >"$unrecorded/CompileAs.bat"
run "$unrecorded" --serial ABCDEFGH12345678
check "ledger not writable after the build: status 11, built but not recorded" '[ $status -eq 11 ] && grep -q "Die Firmware wurde erstellt, aber die Seriennummer" "$work/err.txt"'

# --- one build at a time, and the script's lines as they come
live=$(package live none)
waiting_script >"$live/CompileAs.bat"
fifo="$work/live.fifo"
mkfifo "$fifo"
if [ "$mode" = wine ]; then
  (cd "$live" && sh "$here/../../cmake/wine-run.sh" cmd /c Firmwaretool --serial ABCDEFGH12345678 >"$fifo" 2>"$work/live.err" </dev/null; echo $? >"$work/live.status") &
else
  (cd "$live" && ./firmwaretool --serial ABCDEFGH12345678 >"$fifo" 2>"$work/live.err" </dev/null; echo $? >"$work/live.status") &
fi
exec 3<"$fifo"
seen=""
while IFS= read -r -t 15 line <&3; do
  line=${line%$'\r'}
  seen="$seen[$line]"
  if [ "$line" = eins ]; then break; fi
done
status=0
check "live: the first line arrives while the script still runs" '[[ "$seen" == *"[eins]" ]]'
run "$live" --serial ABCDEFGH12345679
check "busy: a second build of the package is refused with status 5" '[ $status -eq 5 ] && grep -q "Es wird gerade eine Firmware" "$work/err.txt"'
touch "$live/go"
rest=$(cat <&3 | tr -d '\r')
exec 3<&-
wait
status=$(cat "$work/live.status")
check "live: the rest after it, then the success" '[ "$status" -eq 0 ] && [[ "$rest" == *zwei*"Ihre Firmware wurde erstellt"* ]]'

# --- help and version
run "$p" --help
check "help: status 0 with the exit statuses" '[ $status -eq 0 ] && grep -q "^Aufruf:" "$work/out.txt" && grep -q "Rückgabewerte" "$work/out.txt" && [ "$(grep -cE "^ +[0-9]{1,2}  " "$work/out.txt")" -eq 14 ]'
run "$p" --version
check "version: name and version" '[ $status -eq 0 ] && [ "$(cat "$work/out.txt")" = "VARELUMEN DMX512 Interface Compiler $version" ]'

if [ "$mode" = linux ]; then
  # No display at all, and a platform named that would abort a QApplication.
  rm -f "$p/args.txt"
  (cd "$p" && env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb ./firmwaretool --serial ABCDEFGH12345678) >"$work/out" 2>"$work/err" </dev/null
  status=$?
  tr -d '\r' <"$work/out" >"$work/out.txt"; tr -d '\r' <"$work/err" >"$work/err.txt"
  check "no display: builds all the same" '[ $status -eq 0 ] && [ -f "$p/args.txt" ] && [ ! -s "$work/err.txt" ]'
else
  # From a batch file, which tests the status as production scripts do.
  printf '%s\r\n' '@echo off' \
    'Firmwaretool --serial ABC >nul 2>nul' \
    'if not errorlevel 3 exit /b 11' \
    'if errorlevel 4 exit /b 12' \
    'Firmwaretool --serial ABCDEFGH12345678 >nul' \
    'if errorlevel 1 exit /b 13' \
    'echo batch ok' >"$p/check.bat"
  (cd "$p" && sh "$here/../../cmake/wine-run.sh" cmd /c check.bat) >"$work/out" 2>"$work/err" </dev/null
  status=$?
  tr -d '\r' <"$work/out" >"$work/out.txt"; tr -d '\r' <"$work/err" >"$work/err.txt"
  check "batch file: %ERRORLEVEL% is the status" '[ $status -eq 0 ] && grep -qx "batch ok" "$work/out.txt"'
fi

exit $failed
