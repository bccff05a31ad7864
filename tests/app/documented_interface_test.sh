#!/bin/bash
# What the program's help lists is what its documents say: the exit
# statuses of docs/command-line.md's table, the users' README's table and the manual
# page's EXIT STATUS; the options of the manual page's OPTIONS, the bash
# completion and both READMEs; the serial types of the manual page, the
# bash completion and both READMEs. Something added to the program and left
# out of a document, or a document's that the program does not have, fails.
#   documented_interface_test.sh PROGRAM SOURCE_DIR
set -u
program=$1
source=$2
failed=0
help=$("$program" --help)

numbers() { grep -oE '[0-9]+' | sort -n | uniq | tr '\n' ' '; }
words() { tr ' ' '\n' | grep -v '^$' | sort -u | tr '\n' ' '; }

compare() {  # WHAT DOCUMENT DOCUMENTED PROGRAM'S
  if [ "$3" = "$4" ]; then
    echo "ok   $2 $1: $3"
  else
    echo "FAIL $2 documents $1 [$3], the program has [$4]"
    failed=1
  fi
}

# Exit statuses: the help's list, then the tables' rows "| 12 | ...", in the
# table that begins with its heading, and the manual page's section, each
# status a number before its meaning.
statuses=$(sed -n '/^Rückgabewerte:/,$p' <<<"$help" | grep -E '^ +[0-9]+  ' | numbers)
[ -n "$statuses" ] || { echo "FAIL the help lists no exit statuses"; exit 1; }
compare statuses command-line.md "$(sed -n '/^| Status | Meaning |/,/^$/p' "$source/docs/command-line.md" | grep -oE '^\| [0-9]+ \|' | numbers)" "$statuses"
compare statuses README.user.md "$(sed -n '/^| Wert | Bedeutung |/,/^$/p' "$source/resources/README.user.md" | grep -oE '^\| [0-9]+ \|' | numbers)" "$statuses"
compare statuses firmwaretool.1 "$(sed -n '/^\.SH EXIT STATUS/,/^\.SH /p' "$source/resources/firmwaretool.1" | grep -oE '(^|; |: )[0-9]+ ' | numbers)" "$statuses"

# Options: each line of the help's list begins with the option's names.
options=$(grep -E '^  (--|/\?)' <<<"$help" | sed -E 's/^  //; s/  .*//; s/ [A-Z]+$//; s/,//g' | words)
[ -n "$options" ] || { echo "FAIL the help lists no options"; exit 1; }
# The manual page's OPTIONS: the names that begin a .TP entry's line.
man_options=$(sed -n '/^\.SH OPTIONS/,/^\.SH /p' "$source/resources/firmwaretool.1" |
  grep -A1 '^\.TP' | grep -E '^\.B' | sed -E 's/\\-/-/g; s/^\.BI? //; s/^\.BR //; s/"[^"]*SERIAL"|"[^"]*TYPE"|"[^"]*FOLDER"|"[^"]*SECONDS"//; s/[",]//g' | words)
compare options firmwaretool.1 "$man_options" "$options"
# The completion's list of options.
completion="$source/resources/firmwaretool.bash-completion"
completed=$(sed -n '/compgen -W "--/,/-- "\$cur"/p' "$completion" | tr -d '\\\n' |
  sed -E 's/.*compgen -W "([^"]*)".*/\1/' | words)
# The completion offers no "/?": bash would take it for a pattern.
compare options "$(basename "$completion")" "$completed" "$(sed 's|/? ||' <<<"$options")"
# The READMEs and the command line's document name every option somewhere.
for document in README.md docs/command-line.md resources/README.user.md; do
  missing=""
  for option in $options; do
    grep -qF -- "\`$option" "$source/$document" || grep -qF -- "$option " "$source/$document" ||
      missing="$missing $option"
  done
  compare "options missing" "$(basename "$document")" "${missing# }" ""
done

# Serial types: the refusal of an unknown one lists them all.
types=$("$program" --random '?' 2>&1 | sed -nE 's/.*\(möglich: ([^)]*)\).*/\1/p' | tr -d ',' | words)
[ -n "$types" ] || { echo "FAIL the program names no serial types"; exit 1; }
compare types "$(basename "$completion")" "$(sed -nE '/--random\)/,/;;/s/.*compgen -W "([^"]*)".*/\1/p' "$completion" | words)" "$types"
compare types firmwaretool.1 "$(sed -n '/\.BI \\-\\-random/,/^\.TP/p' "$source/resources/firmwaretool.1" | grep -E '^\.BR' | sed -E 's/\\-/-/g; s/^\.BR //; s/"[^"]*"//g; s/,//g' | words)" "$types"
for document in README.md resources/README.user.md; do
  missing=""
  for type in $types; do grep -qE -- "(^|[^a-z-])$type([^a-z-]|$)" "$source/$document" || missing="$missing $type"; done
  compare "types missing" "$(basename "$document")" "${missing# }" ""
done
exit $failed
