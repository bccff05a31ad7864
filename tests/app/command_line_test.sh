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
. "$here/../support/script_helpers.sh"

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

# spreadsheet_reads FILE: whether a spreadsheet's CSV reader (Python's,
# as a German spreadsheet is set: UTF-8 with its mark, ";") reads the
# ledger as five fields a row.
spreadsheet_reads() {
  python3 - "$1" <<'PY'
import csv, sys
with open(sys.argv[1], encoding="utf-8-sig", newline="") as ledger:
    rows = list(csv.reader(ledger, delimiter=";"))
sys.exit(0 if rows and all(len(row) == 5 for row in rows) else 1)
PY
}

first_out() { head -n 1 "$work/out.txt"; }
last_out() { tail -n 1 "$work/out.txt"; }
last_err() { tail -n 1 "$work/err.txt"; }

success_for() { success_text "$(shown "$1")"; }

# --- success
p=$(package ok)
run "$p" --serial 0000000000000042
check "serial: built" '[ $status -eq $status_built ]'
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
    '[ $status -eq $status_built ] && [[ "$serial" =~ $pattern ]] && [ "$(tr -d "\r" <"$p/args.txt")" = "[$serial]" ]'
done

other=$(package "Paket mit Leerzeichen ä" none)
cp "$recording" "$other/CompileAs.bat"
run "$p" --package "$other" --serial ABCDEFGH12345678
check "package: builds there" '[ $status -eq $status_built ] && [ "$(last_out)" = "$(success_for "$other")" ] && [ -f "$other/args.txt" ]'

if [ "$mode" = linux ]; then
  demo="$work/Demo Paket ä"
  cp -r "$here/../../examples/demo-package" "$demo"
  rm -rf "$demo/output"
  cp "$program" "$demo/"
  run "$demo" --random hex
  serial=$(first_out)
  check "demonstration package: a real firmware for the serial" '[ $status -eq $status_built ] && [ -s "$demo/output/$serial.hex" ] && [ "$(last_out)" = "$(success_for "$demo")" ]'
  sum=$(sha256sum "$demo/output/$serial.hex" | cut -d" " -f1)
  check "demonstration package: the ledger names the .hex with its SHA-256" 'grep -q "^$serial;[0-9T:Z-]*;;;gestartet"$'"'"'\r'"'"'\$ "$demo/Seriennummern.csv" && grep -q "^$serial;[0-9T:Z-]*;output/$serial.hex;$sum;erstellt"$'"'"'\r'"'"'\$ "$demo/Seriennummern.csv"'
fi

# --- the stable output form: key=value lines alone on stdout
kv=$(package keyvalue none)
waiting_script >"$kv/CompileAs.bat"
touch "$kv/go"
run "$kv" --key-value --random hex
serial=$(sed -n 's/^serial=//p' "$work/out.txt")
check "key-value: serial, firmware, sha256 and status on stdout, nothing else" '[ $status -eq $status_built ] && [ "$(sed "s/=.*//" "$work/out.txt" | tr "\n" " ")" = "serial firmware sha256 status " ] && [[ "$serial" =~ ^[0-9A-F]{16}$ ]] && grep -qx "firmware=output[/\\]firmware.bin" "$work/out.txt" && grep -qx "sha256=$(sha256sum "$kv/output/firmware.bin" | cut -d" " -f1)" "$work/out.txt" && grep -qx "status=$status_built" "$work/out.txt"'
check "key-value: the script's lines and the message on stderr" 'grep -qx eins "$work/err.txt" && grep -qx zwei "$work/err.txt" && grep -qF "$(success_for "$kv")" "$work/err.txt"'
run "$kv" --key-value --serial "$serial"
check "key-value: a refusal has its status and no firmware" '[ $status -eq $status_serial_used ] && [ "$(cat "$work/out.txt")" = "$(printf "serial=%s\nfirmware=\nsha256=\nstatus=%s" "$serial" "$status_serial_used")" ]'

if [ "$mode" = linux ]; then
  odd=$(package oddname none)
  printf '%s\n' 'd=$(dirname "$0"); mkdir -p "$d/output"; printf "%s" "$1" | iconv -f UTF-8 -t UTF-16LE > "$d/output/50%
neu.bin"' >"$odd/CompileAs.sh"
  run "$odd" --key-value --serial ABCDEFGH12345678
  check "key-value: a percent sign and a line feed in a value are written as %XX" '[ $status -eq $status_built ] && grep -qx "firmware=output/50%25%0Aneu.bin" "$work/out.txt" && [ "$(wc -l <"$work/out.txt")" -eq 4 ]'
fi

# --- every error line names the program
errs=$(package errorlines none)
printf ':; echo eins; echo zwei; exit 3 #\r\n@echo eins\r\n@echo zwei\r\n@exit /b 3\r\n' >"$errs/CompileAs.bat"
printf '\357\273\277Seriennummer;Erstellt (UTC);Firmware;SHA-256;Ergebnis\r\nZZZZZZZZZZZZZZZZ;2026-12-24T09:30:00Z;;;erstellt\r\n' >"$errs/Seriennummern.csv"
while IFS='|' read -r wanted args; do
  run "$errs" $args
  check "error lines: $args (status $wanted), each on stderr after firmwaretool:" '[ $status -eq $wanted ] && [ "$(wc -l <"$work/err.txt")" -ge 1 ] && ! grep -qv "^firmwaretool: " "$work/err.txt"'
done <<EOF
$status_serial_refused|--serial ABC
$status_build_failed|--serial ABCDEFGH12345678
$status_serial_used|--serial zzzzzzzzzzzzzzzz
EOF

# --- "--" ends the options; "/?" asks for the help
run "$p" --serial 0000000000000043 --
check "--: ends the options" '[ $status -eq $status_built ] && [ "$(first_out)" = 0000000000000043 ]'
run "$p" -- --serial 0000000000000044
check "--: what follows is no option" '[ $status -eq $status_usage ] && grep -q "Unerwartetes Argument \"--serial\" nach \"--\"" "$work/err.txt"'
run "$p" /?
check "/?: the help" '[ $status -eq $status_built ] && grep -q "^Aufruf:" "$work/out.txt"'

# --- wrong use: status 2, a message on stderr, nothing written or started
empty="$work/kein Paket"
mkdir -p "$empty"
bad=$(package bad)
while IFS='|' read -r name args; do
  eval "set -- $args"
  run "$bad" "$@"
  check "usage: $name" '[ $status -eq $status_usage ] && grep -q "Mehr mit --help" "$work/err.txt" && [ ! -s "$work/out.txt" ] && [ ! -e "$bad/usbdrv/usbconfig.h" ] && [ ! -e "$bad/args.txt" ]'
done <<EOF
unknown option|--bogus
missing value|--serial
two serials|--serial ABCDEFGH12345678 --random hex
serial twice|--serial ABCDEFGH12345678 --serial ABCDEFGH12345679
unknown type|--random octal
no such folder|--package "$work/nirgends" --serial ABCDEFGH12345678
folder without CompileAs.bat|--package "\$empty" --serial ABCDEFGH12345678
bus and a build|--bus --serial ABCDEFGH12345678
recording the bus and a random build|--record-bus --random hex
bus and --reuse|--bus --reuse
a value for --help|--help=x
a value for --version|--version=3
an unknown option after --help|--help --bogus
a value for --reuse|--reuse=1 --serial ABCDEFGH12345678
two packages|--package "\$empty" --package "\$bad" --serial ABCDEFGH12345678
an empty package folder|--package= --serial ABCDEFGH12345678
an empty package folder as its own argument|--package "" --serial ABCDEFGH12345678
an empty package folder for the bus|--package "" --bus
key-value without a build|--key-value
watching without the bus|--watch --serial ABCDEFGH12345678
waiting for the board with the bus|--bus --wait-for-board 10
waiting for the board without a build|--wait-for-board 10
no seconds to wait|--wait-for-board 0 --serial ABCDEFGH12345678
too many seconds to wait|--wait-for-board 86401 --serial ABCDEFGH12345678
seconds that are no number|--wait-for-board=zehn --serial ABCDEFGH12345678
EOF
run "$bad" --reuse=1 --serial ABCDEFGH12345678
check "usage: a flag with a value says so" 'grep -q "Die Option \"--reuse\" nimmt keinen Wert." "$work/err.txt"'
run "$bad" --package "$empty" --package "$bad" --serial ABCDEFGH12345678
check "usage: a second package is refused, not taken" 'grep -q "Bitte nur ein Paket angeben" "$work/err.txt"'
run "$bad" --package "" --random hex
check "usage: an empty folder name is no folder" 'grep -q "Die Option \"--package\" braucht einen Ordner" "$work/err.txt"'
run "$bad" --random octal
check "usage: says what is wrong in German" 'grep -q "Unbekannter Typ \"octal\"" "$work/err.txt"'
for args in "--reuse" "--reuse --package $bad" "--random hex --reuse"; do
  run "$bad" $args
  check "usage: $args without --serial is status 2" '[ $status -eq $status_usage ] && grep -q "nur zusammen mit \"--serial\"" "$work/err.txt" && [ ! -e "$bad/usbdrv/usbconfig.h" ]'
done

# --- the command's own refusals and failures
run "$bad" --serial ABC
check "refused: status 3, message on stderr" '[ $status -eq $status_serial_refused ] && [ "$(last_err)" = "firmwaretool: Sie haben zu wenig Zeichen eingegeben!" ] && [ ! -e "$bad/usbdrv/usbconfig.h" ]'
# A look-alike of '"', which neither shell on the way reads as its own.
run "$bad" --serial 'ABCDEFG＂12345678'
check "refused character: status 3" '[ $status -eq $status_serial_refused ] && grep -q "darf das Zeichen" "$work/err.txt"'

noscript=$(package noscript none)
run "$noscript" --serial ABCDEFGH12345678
check "script missing: status 4" '[ $status -eq $status_script_missing ] && grep -q "CompileAs.bat\" konnte nicht gefunden werden" "$work/err.txt"'

header=$(package header)
mkdir "$header/usbdrv/usbconfig.h"
run "$header" --serial ABCDEFGH12345678
check "header not written: status 6" '[ $status -eq $status_header_not_written ] && grep -q "kann nicht erstellt werden" "$work/err.txt" && [ ! -e "$header/args.txt" ]'

failing=$(package failing none)
printf ':; echo kaputt; exit 3 #\r\n@echo off\r\necho kaputt\r\nexit /b 3\r\n' >"$failing/CompileAs.bat"
run "$failing" --serial ABCDEFGH12345678
check "script failed: status 8, its own status in the message" '[ $status -eq $status_build_failed ] && grep -q "endete mit dem Status 3" "$work/err.txt" && grep -qx kaputt "$work/out.txt"'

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
  check "script not started: status 7, the cause named" '[ $status -eq $status_script_not_started ] && grep -q "kann nicht gestartet werden" "$work/err.txt"'
fi

if [ "$mode" = linux ]; then
  # A file size limit (4 KiB, below the header's size) must fail the write,
  # not end the program, for root as well.
  limited=$(package limited)
  printf 'old header' >"$limited/usbdrv/usbconfig.h"
  (cd "$limited" && bash -c 'ulimit -f 4; exec ./firmwaretool --serial ABCDEFGH12345678') >"$work/out.txt" 2>"$work/err.txt" </dev/null
  status=$?
  check "file size limit: status 6, Stream-Schreibfehler, the old header kept" '[ $status -eq $status_header_not_written ] && [ "$(last_err)" = "firmwaretool: Stream-Schreibfehler." ] && [ "$(cat "$limited/usbdrv/usbconfig.h")" = "old header" ] && [ "$(ls "$limited/usbdrv")" = usbconfig.h ] && [ ! -e "$limited/args.txt" ]'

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
  check "unreadable package folder: still one build at a time" '[ $status -eq $status_busy ] && [ "$(cat "$work/closed.status")" -eq $status_built ]'
  chmod 0755 "$closed"

  # A package for Windows only: its CompileAs.bat is a batch file.
  windows_only=$(package windowsonly none)
  printf '@echo off\r\necho %%*> "%%~dp0args.txt"\r\n' >"$windows_only/CompileAs.bat"
  run "$windows_only" --serial ABCDEFGH12345678
  check "batch file only: status 13, what Linux needs, nothing written" '[ $status -eq $status_script_not_runnable ] && grep -q "CompileAs.sh" "$work/err.txt" && [ ! -e "$windows_only/usbdrv/usbconfig.h" ] && [ ! -e "$windows_only/args.txt" ]'
  printf 'd=$(dirname "$0"); mkdir -p output; printf "%%s" "$1" | iconv -f UTF-8 -t UTF-16LE > output/fw.bin; echo "[$1]" > "$d/args.txt"\n' >"$windows_only/CompileAs.sh"
  run "$windows_only" --serial ABCDEFGH12345678
  check "batch file with CompileAs.sh beside it: that runs" '[ $status -eq $status_built ] && [ "$(cat "$windows_only/args.txt")" = "[ABCDEFGH12345678]" ]'

  # Ctrl+C in the terminal (SIGINT to the terminal's process group), and
  # SIGTERM or SIGHUP to the program alone: the program ends the script's
  # process group, awaits it, records the build as failed, reports it and
  # then ends as the signal asked; the package is free again, and so is
  # the serial, since nothing was built.
  # build_ended_by SIGNAL FOLDER: a build of ABCDEFGH12345678 in FOLDER in
  # a session of its own, sent SIGNAL once its script has said "eins" (INT
  # to the whole group, as a terminal sends it); out, err, status.
  build_ended_by() {
    local signal=$1 folder=$2 group
    (cd "$folder" && exec setsid ./firmwaretool --serial ABCDEFGH12345678 >"$work/int.out" 2>"$work/int.err" </dev/null) &
    group=$!
    for _ in $(seq 100); do grep -q eins "$work/int.out" 2>/dev/null && break; sleep 0.1; done
    if [ "$signal" = INT ]; then kill -INT -- "-$group"; else kill -"$signal" "$group"; fi
    wait "$group"
    status=$?
    tr -d '\r' <"$work/int.out" >"$work/out.txt"; tr -d '\r' <"$work/int.err" >"$work/err.txt"
  }
  for signal in INT TERM HUP; do
    interrupted=$(package "interrupted-$signal" none)
    waiting_script >"$interrupted/CompileAs.bat"
    printf 'echo $$ > "$(dirname "$0")/script.pid"\n' >"$interrupted/CompileAs.sh"
    cat "$interrupted/CompileAs.bat" >>"$interrupted/CompileAs.sh"
    build_ended_by "$signal" "$interrupted"
    check "SIG$signal: the script ended and reported, the build recorded as failed, the program ended by the signal" '[ $status -eq $((128 + $(kill -l $signal))) ] && grep -q "wurde abgebrochen (Signal 15)" "$work/err.txt" && ! kill -0 "$(cat "$interrupted/script.pid")" 2>/dev/null && [ "$(grep -c "^ABCDEFGH12345678;.*;gestartet" "$interrupted/Seriennummern.csv")" -eq 1 ] && [ "$(grep -c "^ABCDEFGH12345678;.*;fehlgeschlagen" "$interrupted/Seriennummern.csv")" -eq 1 ]'
    touch "$interrupted/go"
    run "$interrupted" --serial ABCDEFGH12345678
    check "SIG$signal: the package and the serial are free again" '[ $status -eq $status_built ]'
  done

  # The same ends once the script has written its firmware: what output
  # holds keeps the serial used, the message names the file, and the next
  # build of the serial is asked about. The ledger still reads back as a
  # spreadsheet reads it.
  for signal in INT TERM HUP; do
    left=$(package "left-$signal" none)
    printf '%s\n' 'd=$(dirname "$0"); mkdir -p "$d/output"; printf "%s" "$1" | iconv -f UTF-8 -t UTF-16LE > "$d/output/firmware.bin"; echo eins; i=0; while [ $i -lt 300 ]; do sleep 0.1; i=$((i+1)); done' >"$left/CompileAs.sh"
    build_ended_by "$signal" "$left"
    check "SIG$signal after the firmware was written: recorded as failed with it, the file named" '[ $status -eq $((128 + $(kill -l $signal))) ] && grep -q "liegt aber eine neue Firmware mit der Seriennummer ABCDEFGH12345678: \"$(shown "$left")output/firmware.bin\"" "$work/err.txt" && grep -q "^ABCDEFGH12345678;[0-9T:Z-]*;output/firmware.bin;[0-9a-f]\{64\};\"fehlgeschlagen, Firmware vorhanden\""$'"'"'\r'"'"'\$ "$left/Seriennummern.csv" && spreadsheet_reads "$left/Seriennummern.csv"'
    printf 'exit 0\n' >"$left/CompileAs.sh"
    run "$left" --serial ABCDEFGH12345678
    check "SIG$signal after the firmware was written: the next build of the serial is asked about" '[ $status -eq $status_serial_used ]'
  done

  # A process of the script that outlives the script's supervisor is still
  # part of the build: a second build meanwhile finds the package held, and
  # the firmware it writes later keeps the serial used.
  orphan=$(package orphan none)
  printf '%s\n' 'd=$(pwd); (i=0; while [ ! -e "$d/go" ] && [ $i -lt 300 ]; do sleep 0.1; i=$((i+1)); done; mkdir -p "$d/output"; printf "%s" "$1" | iconv -f UTF-8 -t UTF-16LE > "$d/output/firmware.bin") & echo eins; kill -KILL $PPID' >"$orphan/CompileAs.sh"
  (cd "$orphan" && ./firmwaretool --serial ABCDEFGH12345678 >"$work/orphan.out" 2>"$work/orphan.err" </dev/null; echo $? >"$work/orphan.status") &
  for _ in $(seq 100); do grep -q eins "$work/orphan.out" 2>/dev/null && break; sleep 0.1; done
  run "$orphan" --serial ABCDEFGH12345679
  check "supervisor killed: a second build meanwhile finds the package held" '[ $status -eq $status_busy ]'
  touch "$orphan/go"
  for _ in $(seq 100); do [ -s "$work/orphan.status" ] && break; sleep 0.1; done
  status=$(cat "$work/orphan.status" 2>/dev/null || echo none)
  tr -d '\r' <"$work/orphan.err" >"$work/err.txt"
  check "supervisor killed: judged after its last process, by the firmware that one wrote" '[ "$status" = "$status_build_failed" ] && grep -q "liegt aber eine neue Firmware" "$work/err.txt" && grep -q "^ABCDEFGH12345678;.*;\"fehlgeschlagen, Firmware vorhanden\"" "$orphan/Seriennummern.csv"'
  run "$orphan" --serial ABCDEFGH12345678
  check "supervisor killed: the serial is asked about after it" '[ $status -eq $status_serial_used ]'

  # A script that asks something gets the terminal: run in a pseudo-terminal,
  # it reads the answer typed there; Ctrl+C typed there ends it, and the
  # build is recorded as broken off.
  asking=$(package asking none)
  printf '%s\n' 'echo "Weiter?"; read answer; echo "Antwort: $answer"; [ "$answer" = ja ] || exit 1' 'mkdir -p output; printf "%s" "$1" | iconv -f UTF-8 -t UTF-16LE > output/firmware.bin' >"$asking/CompileAs.sh"
  typed_into_terminal() {
    # TEXT after the question has appeared, then the program's whole run.
    local text=$1
    shift
    rm -f "$work/tty.out"
    (
      for _ in $(seq 200); do grep -q "Weiter?" "$work/tty.out" 2>/dev/null && break; sleep 0.05; done
      printf '%b' "$text"
      for _ in $(seq 200); do grep -q "^status " "$work/tty.out" 2>/dev/null && break; sleep 0.05; done
    ) | (cd "$asking" && timeout 30 script -qefc "./firmwaretool $*; echo status \$?" /dev/null) >"$work/tty.out" 2>&1
    tr -d '\r' <"$work/tty.out" >"$work/out.txt"
    : >"$work/err.txt"
    status=$(sed -n 's/^status //p' "$work/out.txt")
    [ -n "$status" ] || status=timeout
  }
  typed_into_terminal 'ja\n' --serial ABCDEFGH12345678
  check "terminal: the script reads the answer typed there" '[ "$status" = "$status_built" ] && grep -q "^Antwort: ja$" "$work/out.txt" && grep -q "^ABCDEFGH12345678;.*;erstellt"$'"'"'\r'"'"'\$ "$asking/Seriennummern.csv"'
  typed_into_terminal '\003' --serial ABCDEFGH12345679
  check "terminal: Ctrl+C ends the asking script, recorded as broken off" '[ "$status" = "$status_build_failed" ] && grep -q "wurde abgebrochen (Signal 2)" "$work/out.txt" && grep -q "^ABCDEFGH12345679;.*;fehlgeschlagen"$'"'"'\r'"'"'\$ "$asking/Seriennummern.csv"'

  # SIGKILL, which the program cannot see: the script ends with it (nothing
  # builds on in a package that nobody holds), and the line written ahead
  # keeps the serial used.
  killed=$(package killed none)
  waiting_script >"$killed/CompileAs.sh"
  sed -i '1i echo $$ > "$(dirname "$0")/script.pid"' "$killed/CompileAs.sh"
  cp "$killed/CompileAs.sh" "$killed/CompileAs.bat"
  (cd "$killed" && exec ./firmwaretool --serial ABCDEFGH12345678 >"$work/kill.out" 2>&1 </dev/null) &
  victim=$!
  for _ in $(seq 100); do grep -q eins "$work/kill.out" 2>/dev/null && break; sleep 0.1; done
  kill -KILL "$victim"
  wait "$victim" 2>/dev/null
  script_pid=$(cat "$killed/script.pid")
  for _ in $(seq 100); do kill -0 "$script_pid" 2>/dev/null || break; sleep 0.1; done
  status=0
  check "SIGKILL: the script ends with the program, the serial recorded as started" '! kill -0 "$script_pid" 2>/dev/null && [ "$(grep -c "^ABCDEFGH12345678;" "$killed/Seriennummern.csv")" -eq 1 ] && grep -q "^ABCDEFGH12345678;[0-9T:Z-]*;;;gestartet"$'"'"'\r'"'"'\$ "$killed/Seriennummern.csv" && [ ! -e "$killed/output/firmware.bin" ]'
  touch "$killed/go"
  run "$killed" --serial abcdefgh12345678
  check "SIGKILL: the next build of that serial is asked about, the package free" '[ $status -eq $status_serial_used ] && grep -q "ob sie erstellt wurde, ist nicht eingetragen" "$work/err.txt"'

  # Standard output closed after the first line (| head -n 1): the build
  # goes on, is recorded, and the lost output is told by the status.
  piped=$(package piped none)
  printf '%s\n' 'd=$(dirname "$0"); echo eins; sleep 1; i=0; while [ $i -lt 200 ]; do echo "Zeile $i"; i=$((i+1)); done' \
    'mkdir -p "$d/output"; printf "%s" "$1" | iconv -f UTF-8 -t UTF-16LE > "$d/output/fw.bin"; exit 0' >"$piped/CompileAs.sh"
  cp "$piped/CompileAs.sh" "$piped/CompileAs.bat"
  first=$(cd "$piped" && ./firmwaretool --random hex 2>"$work/err.txt" </dev/null | head -n 1; echo "status ${PIPESTATUS[0]}")
  status=$(echo "$first" | sed -n 's/^status //p')
  first=$(echo "$first" | head -n 1)
  check "closed pipe: built and recorded, status 15" '[ "$status" -eq $status_output_lost ] && grep -q "^$first;[0-9T:Z-]*;output/fw.bin;[0-9a-f]*;erstellt"$'"'"'\r'"'"'\$ "$piped/Seriennummern.csv"'
  run "$piped" --serial "$first"
  check "closed pipe: the next build of that serial is asked about" '[ $status -eq $status_serial_used ]'
  # A full disk behind standard output: the build is recorded, the status
  # says what was lost; the same for the version.
  status=0
  (cd "$piped" && ./firmwaretool --serial 0000000000000077 >/dev/full 2>"$work/err.txt" </dev/null) || status=$?
  check "full disk on stdout: built and recorded, status 15" '[ "$status" -eq $status_output_lost ] && grep -q "^0000000000000077;[0-9T:Z-]*;output/fw.bin;[0-9a-f]*;erstellt" "$piped/Seriennummern.csv"'
  status=0
  (cd "$piped" && ./firmwaretool --version >/dev/full) || status=$?
  check "full disk on stdout: --version says so with 15" '[ "$status" -eq $status_output_lost ]'

  # Root and another user in one package that the other may enter but not
  # read: both lock the same file, so each one's build keeps the other out.
  if [ "$(id -u)" -eq 0 ]; then
    shared=$(package shared none)
    waiting_script >"$shared/CompileAs.bat"
    chmod 0777 "$shared/usbdrv"
    printf '\xef\xbb\xbfSeriennummer;Erstellt (UTC);Firmware;SHA-256;Ergebnis\r\n' >"$shared/Seriennummern.csv"
    chmod 0666 "$shared/Seriennummern.csv"
    chmod 0711 "$shared"
    nobody=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    for first_user in root nobody; do
      rm -f "$shared/go" "$work/shared.out"
      # What root's build made, the other may replace.
      chmod -f 0666 "$shared/usbdrv/usbconfig.h"
      mkdir -p "$shared/output"; chmod 0777 "$shared/output"; rm -f "$shared/output/"*
      if [ $first_user = root ]; then holder=(); other=("${nobody[@]}"); else holder=("${nobody[@]}"); other=(); fi
      (cd "$shared" && "${holder[@]}" ./firmwaretool --random hex >"$work/shared.out" 2>&1 </dev/null; echo $? >"$work/shared.status") &
      for _ in $(seq 100); do grep -q eins "$work/shared.out" 2>/dev/null && break; sleep 0.1; done
      (cd "$shared" && "${other[@]}" ./firmwaretool --random hex) >"$work/out.txt" 2>"$work/err.txt" </dev/null
      status=$?
      touch "$shared/go"
      wait
      check "711 package, $first_user first: the other is told it is busy" '[ $status -eq $status_busy ] && grep -q "Es wird gerade eine Firmware" "$work/err.txt" && [ "$(cat "$work/shared.status")" -eq $status_built ]'
    done
    chmod 0755 "$shared"

    # Where the other user can neither make the lock file (root's 711
    # folder, none yet) nor open it, the message names that cause.
    rootonly=$(package rootonly)
    chmod 0711 "$rootonly"
    (cd "$rootonly" && "${nobody[@]}" ./firmwaretool --serial ABCDEFGH12345678) >"$work/out.txt" 2>"$work/err.txt" </dev/null
    status=$?
    chmod 0755 "$rootonly"
    check "711 package without a lock file: the other is told why, status 14" '[ $status -eq $status_not_locked ] && grep -q "Firmwaretool.lock\" kann nicht erstellt werden. Permission denied" "$work/err.txt"'
  fi

  # The order of the writes that keep the promise, as the system sees it:
  # the header flushed before it is renamed into place, the ledger's line
  # flushed before the script's shell starts, and its outcome flushed
  # before the package's lock is let go.
  traced=$(package traced)
  (cd "$traced" && strace -f -qq -o "$work/trace" -e trace=openat,fsync,close,execve,rename ./firmwaretool --serial ABCDEFGH12345678) >/dev/null 2>&1 </dev/null
  order=$(awk '
    { pid = $1 }
    /openat\(/ && / = [0-9]+$/ { split($0, q, "\""); fd = $NF; file[pid, fd] = q[2] }
    /^[0-9]+ +fsync\(/ { match($0, /fsync\([0-9]+/); fd = substr($0, RSTART + 6, RLENGTH - 6)
      f = file[pid, fd]
      if (f ~ /Seriennummern\.csv$/) { if (!ledger1) ledger1 = NR; ledgerN = NR }
      if (f ~ /usbconfig\.h\.tmp/ && !header) header = NR }
    /rename\(.*usbconfig\.h"\)/ && !renamed { renamed = NR }
    /execve\("\/bin\/sh"/ && !shell { shell = NR }
    /^[0-9]+ +close\(/ { match($0, /close\([0-9]+/); fd = substr($0, RSTART + 6, RLENGTH - 6)
      if (file[pid, fd] ~ /Firmwaretool\.lock$/) unlocked = NR }
    END { print (header && header < renamed && renamed < shell && ledger1 && ledger1 < shell && shell < ledgerN && ledgerN < unlocked) ? "ok" : "header " header " renamed " renamed " ledger " ledger1 " shell " shell " outcome " ledgerN " unlocked " unlocked }
  ' "$work/trace")
  status=0
  check "flushes: header before its rename, ledger ahead of the shell, outcome before the lock goes" '[ "$order" = ok ] || { echo "$order"; false; }'

  # A serial that is not UTF-8: refused, nothing written.
  notutf8=$(package notutf8)
  run "$notutf8" --serial $'\xff'ABCDEFGHIJKLMNO
  check "serial not UTF-8: status 3, nothing written or started" '[ $status -eq $status_serial_refused ] && grep -q "kein gültiger UTF-8-Text" "$work/err.txt" && [ ! -e "$notutf8/usbdrv/usbconfig.h" ] && [ ! -e "$notutf8/args.txt" ] && [ ! -e "$notutf8/Seriennummern.csv" ]'

  # A firmware file whose name holds a line feed: the ledger stays readable.
  newline=$(package newline none)
  printf '%s\n' 'd=$(dirname "$0"); mkdir -p "$d/output"; printf "%s" "$1" | iconv -f UTF-8 -t UTF-16LE > "$d/output/fw
$1.bin"; exit 0' >"$newline/CompileAs.sh"
  cp "$newline/CompileAs.sh" "$newline/CompileAs.bat"
  run "$newline" --serial ABCDEFGH12345678
  check "file name with a line feed: built" '[ $status -eq $status_built ]'
  run "$newline" --serial ABCDEFGH12345679
  check "file name with a line feed: the next build reads the ledger" '[ $status -eq $status_built ]'
  run "$newline" --serial abcdefgh12345678
  check "file name with a line feed: and still knows the serial" '[ $status -eq $status_serial_used ]'
fi

# --- the ledger of serials
led=$(package ledger)
run "$led" --serial '=AB;CDEFGH123456'
check "ledger: the serial recorded, safe from a spreadsheet's formulas" '[ $status -eq $status_built ] && grep -q "^\"'"'"'=AB;CDEFGH123456\";" "$led/Seriennummern.csv" && [ "$(head -c 3 "$led/Seriennummern.csv" | od -An -tx1 | tr -d " ")" = efbbbf ]'
cp "$led/Seriennummern.csv" "$work/ledger.before"
rm -f "$led/args.txt"
run "$led" --serial '=ab;cdefgh123456'
check "ledger: a serial built before, in any case, is refused with status 9" '[ $status -eq $status_serial_used ] && grep -q "schon für eine Firmware vergeben" "$work/err.txt" && grep -q -- "--reuse" "$work/err.txt" && cmp -s "$led/Seriennummern.csv" "$work/ledger.before" && [ ! -e "$led/args.txt" ]'
run "$led" --reuse --serial '=ab;cdefgh123456'
check "ledger: --reuse builds it again and records it again" '[ $status -eq $status_built ] && [ "$(grep -c . "$led/Seriennummern.csv")" -eq 5 ]'

unverified=$(package unverified none)
printf ':; exit 0 #\r\n@exit /b 0\r\n' >"$unverified/CompileAs.bat"
run "$unverified" --serial ABCDEFGH12345678
check "no firmware found: status 10, the serial recorded without a file" '[ $status -eq $status_not_verified ] && grep -q "enthält keine neue Firmware" "$work/err.txt" && grep -q "^ABCDEFGH12345678;[0-9T:Z-]*;;;\"ohne Firmware\""$'"'"'\r'"'"'\$ "$unverified/Seriennummern.csv"'

brokenledger=$(package brokenledger)
printf 'kein CSV\r\n' >"$brokenledger/Seriennummern.csv"
run "$brokenledger" --serial ABCDEFGH12345678
check "broken ledger: status 12, nothing written or started" '[ $status -eq $status_ledger_broken ] && grep -q "ist in Zeile 1" "$work/err.txt" && [ ! -e "$brokenledger/usbdrv/usbconfig.h" ] && [ ! -e "$brokenledger/args.txt" ]'

unrecorded=$(package unrecorded none)
printf '%s\r\n' ':; d=$(dirname "$0"); mkdir -p "$d/output"; printf "%s" "$1" | iconv -f UTF-8 -t UTF-16LE > "$d/output/fw.bin"; rm "$d/Seriennummern.csv"; mkdir "$d/Seriennummern.csv"; exit 0 #' \
  '@echo off' 'if not exist "%~dp0output" mkdir "%~dp0output"' 'cmd /u /c echo %*> "%~dp0output\fw.bin"' 'del /f /q "%~dp0Seriennummern.csv"' 'mkdir "%~dp0Seriennummern.csv"' >"$unrecorded/CompileAs.bat"
run "$unrecorded" --serial ABCDEFGH12345678
check "ledger not writable after the build: status 11, built but not recorded" '[ $status -eq $status_not_recorded ] && grep -q "Die Firmware wurde erstellt, aber die Seriennummer" "$work/err.txt"'

# --- ledgers that are not what the program wrote: refused before anything
# is written, or given their heading
heading=$'\xef\xbb\xbfSeriennummer;Erstellt (UTC);Firmware;SHA-256;Ergebnis\r\n'
ledgers=$(package ledgers)
cases="windows-1252 read-only folder"
if [ "$mode" = linux ]; then cases="$cases fifo dev-zero"; fi
for case in $cases; do
  rm -rf "$ledgers/Seriennummern.csv" "$ledgers/usbdrv/usbconfig.h" "$ledgers/args.txt"
  case $case in
    windows-1252) printf '%s\xe4BCDEFGH12345678;2026-01-01T00:00:00Z;;;erstellt\r\n' "$heading" >"$ledgers/Seriennummern.csv"; want=$status_ledger_broken; says="nicht in UTF-8 gespeichert" ;;
    fifo) mkfifo "$ledgers/Seriennummern.csv"; want=$status_ledger_broken; says="keine gewöhnliche Datei" ;;
    dev-zero) ln -s /dev/zero "$ledgers/Seriennummern.csv"; want=$status_ledger_broken; says="keine gewöhnliche Datei" ;;
    read-only) printf '%s' "$heading" >"$ledgers/Seriennummern.csv"; chmod 0444 "$ledgers/Seriennummern.csv"; want=$status_not_recorded; says="kann nicht ergänzt werden" ;;
    folder) mkdir "$ledgers/Seriennummern.csv"; want=$status_ledger_broken; says="kann nicht gelesen werden" ;;
  esac
  run "$ledgers" --serial äBCDEFGH12345678
  check "ledger $case: status $want before anything is written" '[ $status -eq $want ] && grep -q "$says" "$work/err.txt" && grep -q "Seriennummern.csv" "$work/err.txt" && [ ! -e "$ledgers/usbdrv/usbconfig.h" ] && [ ! -e "$ledgers/args.txt" ]'
done
rm -rf "$ledgers/Seriennummern.csv"
printf '\xef\xbb\xbf' >"$ledgers/Seriennummern.csv"
run "$ledgers" --serial ABCDEFGH12345678
check "ledger holding only the byte order mark: it gets its heading" '[ $status -eq $status_built ] && [ "$(head -n 1 "$ledgers/Seriennummern.csv")" = "$(printf "%s" "$heading" | head -n 1)" ] && [ "$(head -c 6 "$ledgers/Seriennummern.csv" | od -An -tx1 | tr -d " ")" = efbbbf536572 ]'
run "$ledgers" --serial ABCDEFGH12345679
check "ledger holding only the byte order mark: and reads as a ledger after it" '[ $status -eq $status_built ]'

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
check "busy: a second build of the package is refused with status 5" '[ $status -eq $status_busy ] && grep -q "Es wird gerade eine Firmware" "$work/err.txt"'
touch "$live/go"
rest=$(cat <&3 | tr -d '\r')
exec 3<&-
wait
status=$(cat "$work/live.status")
check "live: the rest after it, then the success" '[ "$status" -eq $status_built ] && [[ "$rest" == *zwei*"$(success_for "$live")"* ]]'

# --- a lock file that cannot be had: a folder of its name. No other lock
# stands in for it (on Windows not the machine's mutex, which no other PC
# sees): status 14, and nothing is written or started.
unlockable=$(package unlockable)
mkdir "$unlockable/Firmwaretool.lock"
run "$unlockable" --serial ABCDEFGH12345678
check "lock file a folder: status 14, the file named, nothing written" '[ $status -eq $status_not_locked ] && grep -q "Firmwaretool.lock" "$work/err.txt" && [ ! -e "$unlockable/usbdrv/usbconfig.h" ] && [ ! -e "$unlockable/args.txt" ] && [ ! -e "$unlockable/Seriennummern.csv" ]'
mkdir -p "$work/sysfs-none/bus/usb/devices"
SYSFS_PATH=$work/sysfs-none run "$unlockable" --record-bus
check "lock file a folder: --record-bus is status 14 too" '[ $status -eq $status_not_locked ] && [ ! -e "$unlockable/Seriennummern.csv" ]'

# --- the bus: the package's interfaces plugged in now
# sysfs_device TREE PLACE SERIAL [MAKER]: one device of the package's IDs.
sysfs_device() {
  local folder="$1/bus/usb/devices/$2"
  mkdir -p "$folder"
  printf '16c0\n' >"$folder/idVendor"
  printf '05dc\n' >"$folder/idProduct"
  printf '%s\n' "${4:-varelumendmx.de}" >"$folder/manufacturer"
  printf 'VARELUMEN DMX512 Interface (rIZA)\n' >"$folder/product"
  [ -z "$3" ] || printf '%s\n' "$3" >"$folder/serial"
  printf '%s\n' "${2%%-*}" >"$folder/busnum"
  printf '%s\n' "${2#*-}" >"$folder/devpath"
}
bus=$(package bus)
if [ "$mode" = linux ]; then
  tree="$work/sysfs"
  mkdir -p "$tree/bus/usb/devices"
  busrun() { SYSFS_PATH=$tree run "$@"; }
  busrun "$bus" --bus
  check "bus: nothing plugged in is status 0" '[ $status -eq $status_built ] && grep -qx "Kein Interface dieses Pakets ist angeschlossen." "$work/out.txt" && [ ! -e "$bus/Seriennummern.csv" ]'
  run "$bus" --serial ABCDEFGH12345678
  rm -f "$bus/args.txt"
  sysfs_device "$tree" 1-2 ABCDEFGH12345678
  sysfs_device "$tree" 1-3 'ÄÖÜ'$'\e''[31mX'
  sysfs_device "$tree" 2-1.4 ZZZZZZZZZZZZZZZZ "www.fischl.de"
  busrun "$bus" --bus
  check "bus: a serial the ledger lacks is status 17, listed with its place" '[ $status -eq $status_bus_unknown ] && grep -qE "^  ABCDEFGH12345678 +Bus 1, Port 2  in der Liste$" "$work/out.txt" && grep -qE "^  ÄÖÜ\\\\x1B\[31mX +Bus 1, Port 3  nicht in der Liste$" "$work/out.txt" && ! grep -q ZZZZ "$work/out.txt" && grep -q "Ein Interface hat eine Seriennummer, die nicht in der Liste" "$work/err.txt"'
  busrun "$bus" --record-bus
  check "bus: --record-bus records it as found on the bus, then all is well" '[ $status -eq $status_built ] && grep -q "jetzt eingetragen" "$work/out.txt" && [ "$(grep -c "am Bus gefunden" "$bus/Seriennummern.csv")" -eq 1 ] && grep -q "^ÄÖÜ.\[31mX;[0-9T:Z-]*;;;\"am Bus gefunden\"" "$bus/Seriennummern.csv"'
  sysfs_device "$tree" 3-1 abcdefgh12345678
  busrun "$bus" --bus
  check "bus: two interfaces with one serial, in any case, are status 16" '[ $status -eq $status_bus_shared ] && [ "$(grep -c "doppelt am Bus" "$work/out.txt")" -eq 2 ] && grep -q "^firmwaretool: 2 Interfaces haben dieselbe Seriennummer" "$work/err.txt"'
  sysfs_device "$tree" 3-2 ""
  rm -rf "$tree/bus/usb/devices/3-1"
  busrun "$bus" --bus
  check "bus: an interface without a serial is status 18" '[ $status -eq $status_bus_unreadable ] && grep -qE "^  - +Bus 3, Port 2  ohne Seriennummer$" "$work/out.txt"'
  rm -rf "$tree/bus/usb/devices/3-2"
  sysfs_device "$tree" 1-5 NEUNEUNEUNEUNEU1
  busrun "$bus" --serial neuneuneuneuneu1
  check "bus: a build of a serial that a plugged-in interface has is refused with status 9" '[ $status -eq $status_serial_used ] && grep -q "gerade am USB-Bus angeschlossen ist (Bus 1, Port 5)" "$work/err.txt" && [ ! -e "$bus/args.txt" ]'
  # What a terminal would not show as itself is shown escaped; a folder of
  # an interface never counts as a device, whatever files it holds.
  manners="$work/sysfs-manners"
  mkdir -p "$manners/bus/usb/devices"
  sysfs_device "$manners" 4-1 'ABCDEFGH'$'\u202e''1234567'
  sysfs_device "$manners" 4-2 'ABCDEFGH'$'\u200b''1234567'
  sysfs_device "$manners" 4-1:1.0 INTERFACEINTERFA
  SYSFS_PATH=$manners run "$bus" --bus
  check "bus: bidi and invisible characters escaped, an interface folder no device" '[ $status -eq $status_bus_unknown ] && grep -qE "^  ABCDEFGH\\\\u202E1234567 +Bus 4, Port 1  nicht in der Liste$" "$work/out.txt" && grep -qE "^  ABCDEFGH\\\\u200B1234567 +Bus 4, Port 2  nicht in der Liste$" "$work/out.txt" && ! grep -q INTERFACE "$work/out.txt"'
  # A reader that goes away ends neither listing by SIGPIPE.
  rm -rf "$manners/bus/usb/devices/4-2"
  piped_statuses=""
  for _ in $(seq 20); do
    for look in --bus --record-bus; do
      (cd "$bus" && SYSFS_PATH=$manners ./firmwaretool "$look" 2>/dev/null | head -c 1 >/dev/null; echo "${PIPESTATUS[0]}") >>"$work/piped-bus.txt"
    done
  done
  piped_statuses=$(sort -u "$work/piped-bus.txt" | tr '\n' ' ')
  check "bus: the pipe closed forty times, never SIGPIPE (statuses: $piped_statuses)" '! grep -qvxE "0|15|17" "$work/piped-bus.txt"'
  SYSFS_PATH=$work/nirgends run "$bus" --bus
  check "bus: a bus that cannot be read is status 18" '[ $status -eq $status_bus_unreadable ] && grep -q "Die angeschlossenen USB-Geräte können nicht gelesen werden" "$work/err.txt"'
  # --- the production station: a watcher while boards come and go
  station=$(package station)
  bench="$work/sysfs-bench"
  mkdir -p "$bench/bus/usb/devices"
  run "$station" --serial STATIONSTATION01
  # plug TREE PLACE SERIAL: a device appears whole, as the kernel adds it.
  plug() {
    sysfs_device "$work/staging" "$2" "$3"
    mv "$work/staging/bus/usb/devices/$2" "$1/bus/usb/devices/$2"
  }
  mkdir -p "$work/staging/bus/usb/devices"
  (cd "$station" && SYSFS_PATH=$bench exec ./firmwaretool --record-bus --watch --key-value) \
    >"$work/watch.out" 2>"$work/watch.err" &
  watcher=$!
  wait_for 'grep -q "^ids=" "$work/watch.out"' || fail "the watcher did not start"
  # The delay from a plug to its line, measured (not a pass or fail).
  plugged_at=$(date +%s%N)
  plug "$bench" 1-2 STATIONSTATION01
  wait_for 'grep -q "^serial=STATIONSTATION01" "$work/watch.out"'
  delay=$((($(date +%s%N) - plugged_at) / 1000000))
  echo "note watch: the line of a plug came ${delay} ms after it"
  plug "$bench" 1-3 STATIONSTATION01
  wait_for '[ "$(grep -c "^verdict=shared" "$work/watch.out")" -ge 1 ]'
  rm -rf "$bench/bus/usb/devices/1-3"
  wait_for 'grep -q "^event=unplugged" "$work/watch.out"'
  kill -INT "$watcher"
  watch_status=0
  wait "$watcher" || watch_status=$?
  check "watch: a plug confirmed, a second board with its serial shared, the unplug told; Ctrl+C ends it with the worst verdict, 16" '[ $watch_status -eq $status_bus_shared ] && [ "$(grep -c "^event=plugged" "$work/watch.out")" -eq 2 ] && grep -qx "recorded=confirmed" "$work/watch.out" && grep -qx "status=$status_bus_shared" "$work/watch.out" && grep -q "Strg+C beendet" "$work/watch.err"'
  # The ledger as a spreadsheet's CSV reader reads it: one line per plug.
  python3 - "$station/Seriennummern.csv" >"$work/watch.csv" <<'PYTHON'
import csv, sys
with open(sys.argv[1], encoding="utf-8-sig", newline="") as f:
    for row in csv.reader(f, delimiter=";"):
        print("|".join(row))
PYTHON
  check "watch: the ledger read by a CSV reader holds the build and one confirmation per plug" '[ "$(grep -c "^STATIONSTATION01|.*|am Bus bestätigt$" "$work/watch.csv")" -eq 2 ] && grep -q "^STATIONSTATION01|.*|erstellt$" "$work/watch.csv"'
  # A second watch: the board still plugged in is a repeat.
  (cd "$station" && SYSFS_PATH=$bench exec ./firmwaretool --bus --watch) >"$work/watch.out" 2>"$work/watch.err" &
  watcher=$!
  wait_for 'grep -q "schon am" "$work/watch.out"'
  kill -TERM "$watcher"
  watch_status=0
  wait "$watcher" || watch_status=$?
  check "watch: a second run tells the repeat on a line of its own and ends with 0 on SIGTERM" '[ $watch_status -eq $status_built ] && grep -qE "^angeschlossen  STATIONSTATION01  Bus 1, Port 2  in der Liste$" "$work/watch.out" && grep -q "^STATIONSTATION01 wurde schon am [0-9.]* am Bus bestätigt" "$work/watch.out"'
  # Waiting for the board after a build: it appears, or the time runs out.
  (sleep 1; plug "$bench" 1-4 STATIONSTATION02) &
  (cd "$station" && SYSFS_PATH=$bench ./firmwaretool --serial STATIONSTATION02 --wait-for-board 20 --key-value) >"$work/out.txt" 2>"$work/err.txt"
  status=$?
  check "wait for the board: it appears, is recorded as confirmed, status 0" '[ $status -eq $status_built ] && grep -qx "location=Bus 1, Port 4" "$work/out.txt" && grep -qx "status=0" "$work/out.txt" && tail -n 1 "$station/Seriennummern.csv" | grep -q "^STATIONSTATION02;.*;\"am Bus bestätigt\""'
  SYSFS_PATH=$bench run "$station" --serial STATIONSTATION03 --wait-for-board 1
  check "wait for the board: the time runs out, status 19, the build recorded as built" '[ $status -eq $status_board_not_seen ] && grep -q "kein Interface mit der Seriennummer STATIONSTATION03" "$work/err.txt" && tail -n 1 "$station/Seriennummern.csv" | grep -q "^STATIONSTATION03;.*;erstellt"'
else
  run "$bus" --bus
  check "bus: under Wine no interface is plugged in, status 0" '[ $status -eq $status_built ] && grep -qx "Kein Interface dieses Pakets ist angeschlossen." "$work/out.txt"'
  # The watcher for real: it starts, prints no plug, and ends on Ctrl+C
  # (Wine hands the program's SIGINT to its console handler) with status 0.
  (cd "$bus" && exec sh "$here/../../cmake/wine-run.sh" "$(basename "$program")" --bus --watch --key-value) \
    >"$work/watch.out" 2>"$work/watch.err" </dev/null &
  watcher=$!
  wait_for 'grep -q "Strg+C beendet" "$work/watch.err"' 30 || fail "the watcher did not start under Wine"
  kill -INT "$watcher"
  watch_status=0
  wait "$watcher" || watch_status=$?
  tr -d '\r' <"$work/watch.out" >"$work/watch.txt"
  check "watch under Wine: no plug told, Ctrl+C ends it with status 0" '[ $watch_status -eq $status_built ] && grep -qx "status=0" "$work/watch.txt" && ! grep -q "^event=" "$work/watch.txt"'
fi

# --- help and version
run "$p" --help
check "help: status 0 with the exit statuses" '[ $status -eq $status_built ] && grep -q "^Aufruf:" "$work/out.txt" && grep -q "Rückgabewerte" "$work/out.txt" && [ "$(grep -cE "^ +[0-9]{1,2}  " "$work/out.txt")" -eq 20 ]'
run "$p" --version
check "version: name and version" '[ $status -eq $status_built ] && [ "$(cat "$work/out.txt")" = "$expected_title $version" ]'

if [ "$mode" = linux ]; then
  # An installed program (its own folder no package) works on the package
  # it is started in, as the manual's examples are typed; elsewhere it says
  # where it looked and names --package.
  mkdir -p "$work/installed/bin"
  cp "$program" "$work/installed/bin/"
  here_package=$(package installed-here)
  rm -f "$here_package/$(basename "$program")"
  (cd "$here_package" && "$work/installed/bin/$(basename "$program")" --key-value --random hex) >"$work/out.txt" 2>"$work/err.txt"
  status=$?
  check "installed: the package in the current folder is built" '[ $status -eq $status_built ] && grep -qx "status=0" "$work/out.txt" && [ -f "$here_package/args.txt" ]'
  (cd "$work/installed" && "$work/installed/bin/$(basename "$program")" --random hex) >"$work/out.txt" 2>"$work/err.txt"
  status=$?
  check "installed, outside any package: status 4, naming where it looked and --package" '[ $status -eq $status_script_missing ] && grep -q "Gesucht wurde im Paket \"$work/installed/bin/\"" "$work/err.txt" && grep -q -- "--package ORDNER" "$work/err.txt"'
  # The help, the version and their lines at most 80 characters wide; with
  # standard output closed they have failed, and say so.
  for option in --help --version; do
    (cd "$p" && ./firmwaretool "$option" >&- 2>"$work/err.txt")
    status=$?
    check "$option with standard output closed: status 15 and a write error" '[ $status -eq $status_output_lost ] && grep -q "^firmwaretool: Schreibfehler" "$work/err.txt"'
  done
  run "$p" --help
  check "help: no line wider than 80 characters" '[ "$(python3 -c "import sys; print(max(len(l) for l in open(sys.argv[1], encoding=\"utf-8\").read().split(chr(10))))" "$work/out.txt")" -le 80 ]'
  # No display at all, and a platform named that would abort a QApplication.
  rm -f "$p/args.txt"
  (cd "$p" && env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb ./firmwaretool --serial ABCDEFGH12345678) >"$work/out" 2>"$work/err" </dev/null
  status=$?
  tr -d '\r' <"$work/out" >"$work/out.txt"; tr -d '\r' <"$work/err" >"$work/err.txt"
  check "no display: builds all the same" '[ $status -eq $status_built ] && [ -f "$p/args.txt" ] && [ ! -s "$work/err.txt" ]'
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
  check "batch file: %ERRORLEVEL% is the status" '[ $status -eq $status_built ] && grep -qx "batch ok" "$work/out.txt"'
fi

exit $failed
