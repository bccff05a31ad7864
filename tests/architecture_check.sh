#!/bin/bash
# Holds every #include of the program's folders to the one-way rule: a
# folder includes only its own headers and those of the folders listed for
# it here. Tests, benchmarks and fuzzers may include anything.
#   architecture_check.sh SOURCE_DIR
set -u
cd "$1" || exit 2

# folder: the folders it may include besides itself
declare -A allowed=(
  [serial]=""
  [platform]=""
  [platform/posix]="platform"
  [platform/windows]="platform"
  [firmware]="serial platform"
  [ui]=""
  [ui/qt]="ui"
  [ui/win32]="ui platform platform/windows"
  [app/display]="ui"
  [app/mainform]="app/display ui serial firmware platform"
  [app/command_line]="app/display firmware serial platform"
  [app]="app/mainform app/command_line app/display ui platform"
)

failed=0
for folder in "${!allowed[@]}"; do
  for file in "$folder"/*.h "$folder"/*.cpp; do
    [ -e "$file" ] || continue
    while IFS= read -r include; do
      target=$(dirname "$include")
      [ "$target" = "$folder" ] && continue
      ok=0
      for permitted in ${allowed[$folder]}; do
        [ "$target" = "$permitted" ] && ok=1
      done
      if [ $ok -eq 0 ]; then
        echo "$file includes \"$include\": $folder may not use $target"
        failed=1
      fi
    done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file" | grep '/')
  done
done
[ $failed -eq 0 ] && echo "every include follows the one-way rule"
exit $failed
