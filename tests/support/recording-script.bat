:; d=$(dirname "$0"); mkdir -p "$d/output"; printf '%s' "$1" | iconv -f UTF-8 -t UTF-16LE > "$d/output/firmware.bin"; printf '[%s]\r\n' "$*" > "$d/args.tmp"; mv "$d/args.tmp" "$d/args.txt"; exit 0 #
@echo off
if not exist "%~dp0output" mkdir "%~dp0output"
cmd /u /c echo %*> "%~dp0output\firmware.bin"
echo [%*]> "%~dp0args.tmp"
move /y "%~dp0args.tmp" "%~dp0args.txt" >nul
