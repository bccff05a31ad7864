#!/bin/bash
# The bash completion, loaded into a plain bash as bash-completion loads it,
# asked for the words of a few command lines.
#   bash_completion_test.sh COMPLETION_FILE
set -uo pipefail
completion=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/Paket A" "$work/Paket Bä" "$work/anderes"
touch "$work/Paket.txt"
failures=0

# complete LINE: the completions of the last word of LINE (a trailing blank
# asks for a new word), one a line, sorted.
complete_line() {
  (cd "$work" && bash --norc --noprofile -c '
    source "$1" || exit 1
    [[ $(complete -p firmwaretool) == "complete -F _firmwaretool firmwaretool" ]] || exit 1
    read -r -a COMP_WORDS <<<"$2"
    [[ $2 == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    _firmwaretool firmwaretool "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf "%s\n" "${COMPREPLY[@]}" | LC_ALL=C sort' bash "$completion" "$1")
}

# Each case: the command line | the completions, separated by blanks.
while IFS='|' read -r line want; do
  got=$(complete_line "$line" | paste -sd' ')
  if [ "$got" != "$want" ]; then
    echo "FAIL: '$line' completes to '$got', not '$want'" >&2
    failures=$((failures + 1))
  fi
done <<'CASES'
firmwaretool --r|--random --record-bus --reuse
firmwaretool --ver|--version
firmwaretool --serial 0000000000000042 --p|--package
firmwaretool --random |decimal hex letters letters-digits
firmwaretool --random letters|letters letters-digits
firmwaretool --package |Paket A Paket Bä anderes
firmwaretool --package Pak|Paket A Paket Bä
firmwaretool --serial |
firmwaretool -- --|
firmwaretool --x|
CASES

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "the completions are right"
