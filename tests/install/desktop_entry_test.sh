#!/usr/bin/env bash
# The desktop entry passes desktop-file-validate without a single remark.
#   desktop_entry_test.sh DESKTOP_FILE
set -uo pipefail
file=$1
out=$(desktop-file-validate "$file" 2>&1)
rc=$?
[ -n "$out" ] && echo "$out"
[ $rc -eq 0 ] && [ -z "$out" ] || { echo "FAIL: desktop-file-validate $file (exit $rc)"; exit 1; }
echo "desktop-file-validate: $file is valid"
