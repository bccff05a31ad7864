#!/bin/sh
# Runs a Windows program under Wine in the build tree's private prefix and
# Xvfb display, which tests/wine/wine-session.sh starts. FT_WINE_STATE names
# that state folder; the exit code is the program's.
: "${FT_WINE_STATE:?FT_WINE_STATE is not set}"
WINEPREFIX="$FT_WINE_STATE/prefix"
WINEARCH=win32
WINEDEBUG=${WINEDEBUG:--all}
WINEDLLOVERRIDES="mscoree,mshtml="
DISPLAY=$(cat "$FT_WINE_STATE/display")
export WINEPREFIX WINEARCH WINEDEBUG WINEDLLOVERRIDES DISPLAY
exec wine "$@"
