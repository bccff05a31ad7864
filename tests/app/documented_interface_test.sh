#!/bin/bash
# The exit statuses as the program's help lists them are the ones the
# README's table, the users' README's table and the manual page's EXIT
# STATUS document: a status added to the program and left out of a
# document, or a document's status the program does not have, fails.
#   documented_statuses_test.sh PROGRAM SOURCE_DIR
set -u
program=$1
source=$2
failed=0

numbers() { grep -oE '[0-9]+' | sort -n | uniq | tr '\n' ' '; }

program_statuses=$("$program" --help | sed -n '/^Rückgabewerte:/,$p' | grep -E '^ +[0-9]+  ' | numbers)
[ -n "$program_statuses" ] || { echo "FAIL the help lists no exit statuses"; exit 1; }

compare() {
  if [ "$2" = "$program_statuses" ]; then
    echo "ok   $1: $2"
  else
    echo "FAIL $1 documents [$2], the program has [$program_statuses]"
    failed=1
  fi
}

# The tables' rows "| 12 | ...", in the table that begins with its heading.
compare README.md "$(sed -n '/^| Status | Meaning |/,/^$/p' "$source/README.md" | grep -oE '^\| [0-9]+ \|' | numbers)"
compare README.user.md "$(sed -n '/^| Wert | Bedeutung |/,/^$/p' "$source/resources/README.user.md" | grep -oE '^\| [0-9]+ \|' | numbers)"
# The manual page's section, each status a number before its meaning.
compare firmwaretool.1 "$(sed -n '/^\.SH EXIT STATUS/,/^\.SH /p' "$source/resources/firmwaretool.1" | grep -oE '(^|; |: )[0-9]+ ' | numbers)"
exit $failed
