#!/bin/bash
# Holds every #include of the program's folders to the one-way rule of
# layers.txt: a folder includes only its own headers and those of the
# folders listed for it there. A folder of the program that layers.txt does
# not know fails too. Tests, benchmarks, fuzzers and examples may include
# anything.
#   architecture_check.sh SOURCE_DIR
set -u
cd "$1" || exit 2

declare -A allowed=()
while read -r folder library uses; do
  allowed[$folder]="$uses"
done < <(sed -e 's/#.*//' -e '/^[[:space:]]*$/d' layers.txt)

# The program's top folders: an include below one of them is the program's,
# in quotes or in angle brackets; others (<sys/stat.h>) are the system's.
declare -A top=()
for folder in "${!allowed[@]}"; do top[${folder%%/*}]=1; done

failed=0
# Every folder that holds the program's sources must be one of layers.txt.
while IFS= read -r folder; do
  if [ -z "${allowed[$folder]+known}" ]; then
    echo "$folder holds sources but is no folder of layers.txt"
    failed=1
  fi
done < <(find . \( -path ./build -o -path ./tests -o -path ./bench -o -path ./fuzz -o \
  -path ./examples -o -path ./.git \) -prune -o \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) \
  -printf '%h\n' | sed 's|^\./||' | sort -u)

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
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]\([^">]*\)[">].*/\1/p' "$file" |
      grep '/' | while IFS= read -r path; do [ -n "${top[${path%%/*}]+ours}" ] && echo "$path"; done)
  done
done
[ $failed -eq 0 ] && echo "every include follows the one-way rule"
exit $failed
