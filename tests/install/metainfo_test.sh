#!/usr/bin/env bash
# The AppStream metainfo validates without errors or warnings, pedantic
# remarks included, and without the network (no URL is fetched).
#   metainfo_test.sh METAINFO_FILE
set -uo pipefail
file=$1
out=$(appstreamcli validate --no-net --pedantic "$file" 2>&1)
rc=$?
echo "$out"
[ $rc -eq 0 ] || { echo "FAIL: appstreamcli validate exit $rc"; exit 1; }
if grep -qE '^ *[EWI]: ' <<<"$out"; then
  echo "FAIL: appstreamcli has remarks"
  exit 1
fi
