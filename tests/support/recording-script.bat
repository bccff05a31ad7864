:; d=$(dirname "$0"); printf '[%s]\r\n' "$*" > "$d/args.tmp"; mv "$d/args.tmp" "$d/args.txt"; exit 0 #
@echo off
echo [%*]> "%~dp0args.tmp"
move /y "%~dp0args.tmp" "%~dp0args.txt" >nul
