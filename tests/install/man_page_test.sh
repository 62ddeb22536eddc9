#!/usr/bin/env bash
# The manual page renders with every warning switched on and none printed,
# both through groff and the way man and lintian read the installed,
# compressed page; and it names every option the program's --help lists.
#   man_page_test.sh PAGE PAGE_GZ PROGRAM
set -uo pipefail
page=$1 page_gz=$2 program=$3
fail() { echo "FAIL: $*"; exit 1; }

warnings=$(groff -ww -z -t -man -Tutf8 "$page" 2>&1) || fail "groff failed: $warnings"
[ -z "$warnings" ] || fail "groff warns:"$'\n'"$warnings"
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page_gz" 2>&1 >/dev/null) ||
  fail "man failed: $warnings"
[ -z "$warnings" ] || fail "man warns:"$'\n'"$warnings"

text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page_gz" 2>/dev/null | col -b)
for section in NAME SYNOPSIS DESCRIPTION OPTIONS CONTROLS "EXIT STATUS" FILES; do
  grep -qx "$section" <<<"$text" || fail "no $section section"
done
options=$(timeout -k 5 20 "$program" --help </dev/null | grep -oE '^  --[a-z]+' | tr -d ' ')
[ -n "$options" ] || fail "no options read from $program --help"
for option in $options; do
  grep -qE -- "(^|[^-a-z])$option([^-a-z]|$)" <<<"$text" || fail "$option (from --help) is not in the page"
done
echo "man page renders without warnings and names:" $options
