#!/usr/bin/env bash
# compare_to_chars.sh NATIVE WEB_JS: the to_chars table from the native
# build and from the web build (run with node) must be the same; prints
# "same", or the first lines that differ.
set -uo pipefail
native=$("$1") || { echo "the native table failed"; exit 1; }
# Node's own fetch cannot load the program's .wasm from a path.
web=$(node --no-experimental-fetch "$2" 2>&1) || { echo "the web table failed: ${web: -2000}"; exit 1; }
if [ "$native" = "$web" ]; then
  echo "same ($(wc -l <<<"$native") lines)"
else
  diff <(echo "$native") <(echo "$web") | head -20
  exit 1
fi
