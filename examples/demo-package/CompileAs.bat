:; # CompileAs.bat SERIAL: builds the demonstration firmware for one serial
:; # number and leaves it in output/ as a .hex file named after the serial.
:; #
:; # This one file serves cmd.exe and /bin/sh. To cmd.exe a line that begins
:; # with a colon is a label and is skipped; to sh the ":" is a command that
:; # does nothing, so the rest of such a line runs. sh stops at its "exit"
:; # and never reads the cmd.exe half further down.
:; #
:; # ---- sh half: the Linux program runs  /bin/sh CompileAs.bat SERIAL ----
:; set -u
:; pkg=$(CDPATH= cd -- "$(dirname -- "$0")" && pwd) || exit 1
:; out=$pkg/output
:; log=$out/build.log
:; mkdir -p "$out" && : >"$log" || { echo "Kann $log nicht anlegen."; exit 1; }
:; say() { printf '%s\n' "$*"; printf '%s\n' "$*" >>"$log"; }
:; if [ $# -ne 1 ] || [ -z "$1" ]; then say "Aufruf: sh CompileAs.bat SERIENNUMMER"; exit 2; fi
:; serial=$1
:; # File name: every character outside A-Z a-z 0-9 - _ becomes "_". sed
:; # sees whole UTF-8 characters, tr then catches any stray byte.
:; name=$(printf '%s' "$serial" | LC_ALL=C.UTF-8 sed 's/[^A-Za-z0-9_-]/_/g' | LC_ALL=C tr -c 'A-Za-z0-9_-' '_')
:; hex=$out/$name.hex
:; elf=$out/$name.elf
:; # A firmware left from an earlier run must not pass for this one.
:; rm -f "$hex" "$elf"
:; missing=0
:; if ! command -v avr-gcc >/dev/null 2>&1 || ! command -v avr-objcopy >/dev/null 2>&1; then
:;   say "avr-gcc oder avr-objcopy nicht gefunden (unter Debian: Pakete gcc-avr und avr-libc)."
:;   missing=1
:; fi
:; if [ ! -f "$pkg/usbdrv/usbconfig.h" ]; then
:;   say "usbdrv/usbconfig.h fehlt: das Firmware-Tool schreibt diese Datei vor dem Aufruf."
:;   missing=1
:; fi
:; if [ "$missing" -ne 0 ]; then say "Keine Firmware erstellt."; exit 3; fi
:; say "Seriennummer: $serial"
:; say "Kompiliere firmware/main.c, Ziel ATmega8 ..."
:; msgs=$(avr-gcc -mmcu=atmega8 -Os -Wall -o "$elf" "$pkg/firmware/main.c" 2>&1); rc=$?
:; [ -z "$msgs" ] || say "$msgs"
:; if [ "$rc" -ne 0 ]; then rm -f "$elf"; say "Kompilieren fehlgeschlagen. Keine Firmware erstellt."; exit 1; fi
:; if ! avr-objcopy -O ihex -R .eeprom "$elf" "$hex" >>"$log" 2>&1; then
:;   rm -f "$elf" "$hex"; say "avr-objcopy fehlgeschlagen. Keine Firmware erstellt."; exit 1
:; fi
:; rm -f "$elf"
:; say "Firmware erstellt: output/$name.hex"
:; exit 0
@echo off
rem ---- cmd.exe half: the Windows program starts this file with the serial
rem number as its parameters; the current folder may be any folder.
setlocal EnableExtensions DisableDelayedExpansion
set "PKG=%~dp0"
set "OUT=%PKG%output"
set "LOG=%OUT%\build.log"
if not exist "%OUT%\" mkdir "%OUT%" 2>nul
type nul >"%LOG%" 2>nul
if not exist "%LOG%" (
  echo Kann output\build.log nicht anlegen.
  exit /b 1
)

rem All parameters form the serial, quoted or not; the program allows no
rem double quote in a serial, so any quote here only wraps it.
set "SERIAL=%*"
if defined SERIAL set "SERIAL=%SERIAL:"=%"
if not defined SERIAL (
  echo Aufruf: CompileAs.bat SERIENNUMMER
  >>"%LOG%" echo Aufruf: CompileAs.bat SERIENNUMMER
  exit /b 2
)

rem File name: every character outside A-Z a-z 0-9 - _ becomes "_". "!" is
rem replaced first, so it cannot upset the delayed expansion below. Each
rem character is fetched with "call set" (64 at most, far more than a serial
rem has), and "==" compares case sensitively.
set "KEEPCHARS=A B C D E F G H I J K L M N O P Q R S T U V W X Y Z a b c d e f g h i j k l m n o p q r s t u v w x y z 0 1 2 3 4 5 6 7 8 9 - _"
set "PLAIN=%SERIAL:!=_%"
setlocal EnableDelayedExpansion
set "NAME="
for /l %%i in (0,1,63) do (
  set "C="
  call set "C=%%PLAIN:~%%i,1%%"
  if defined C (
    set "KEEP="
    for %%a in (%KEEPCHARS%) do if "!C!"=="%%a" set "KEEP=1"
    if defined KEEP (set "NAME=!NAME!!C!") else set "NAME=!NAME!_"
  )
)
endlocal & set "NAME=%NAME%"

rem A firmware left from an earlier run must not pass for this one.
set "HEX=%OUT%\%NAME%.hex"
set "ELF=%OUT%\%NAME%.elf"
if exist "%HEX%" del "%HEX%"
if exist "%ELF%" del "%ELF%"

rem The compiler may be on PATH. "where" prints where it is; the second
rem search by the PATH modifier covers a "where" that prints nothing.
set "GCC="
set "OBJCOPY="
for /f "delims=" %%G in ('where avr-gcc.exe 2^>nul') do if not defined GCC set "GCC=%%G"
for /f "delims=" %%G in ('where avr-objcopy.exe 2^>nul') do if not defined OBJCOPY set "OBJCOPY=%%G"
if not defined GCC for %%X in (avr-gcc.exe) do set "GCC=%%~$PATH:X"
if not defined OBJCOPY for %%X in (avr-objcopy.exe) do set "OBJCOPY=%%~$PATH:X"

set "MISSING="
if not defined GCC set "MISSING=1"
if not defined OBJCOPY set "MISSING=1"
if defined MISSING (
  echo avr-gcc.exe oder avr-objcopy.exe nicht im PATH gefunden.
  >>"%LOG%" echo avr-gcc.exe oder avr-objcopy.exe nicht im PATH gefunden.
)
if not exist "%PKG%usbdrv\usbconfig.h" (
  set "MISSING=1"
  echo usbdrv\usbconfig.h fehlt: das Firmware-Tool schreibt diese Datei vor dem Aufruf.
  >>"%LOG%" echo usbdrv\usbconfig.h fehlt: das Firmware-Tool schreibt diese Datei vor dem Aufruf.
)
if defined MISSING (
  echo Keine Firmware erstellt.
  >>"%LOG%" echo Keine Firmware erstellt.
  exit /b 3
)

echo Seriennummer: %SERIAL%
>>"%LOG%" echo Seriennummer: %SERIAL%
echo Kompiliere firmware\main.c, Ziel ATmega8 ...
>>"%LOG%" echo Kompiliere firmware\main.c, Ziel ATmega8 ...
"%GCC%" -mmcu=atmega8 -Os -Wall -o "%ELF%" "%PKG%firmware\main.c" >>"%LOG%" 2>&1
if errorlevel 1 (
  if exist "%ELF%" del "%ELF%"
  echo Kompilieren fehlgeschlagen, Meldungen in output\build.log. Keine Firmware erstellt.
  >>"%LOG%" echo Kompilieren fehlgeschlagen. Keine Firmware erstellt.
  exit /b 1
)
"%OBJCOPY%" -O ihex -R .eeprom "%ELF%" "%HEX%" >>"%LOG%" 2>&1
if errorlevel 1 (
  if exist "%ELF%" del "%ELF%"
  if exist "%HEX%" del "%HEX%"
  echo avr-objcopy fehlgeschlagen, Meldungen in output\build.log. Keine Firmware erstellt.
  >>"%LOG%" echo avr-objcopy fehlgeschlagen. Keine Firmware erstellt.
  exit /b 1
)
del "%ELF%"
echo Firmware erstellt: output\%NAME%.hex
>>"%LOG%" echo Firmware erstellt: output\%NAME%.hex
exit /b 0
