#!/usr/bin/env bash
# The layer check passes on the project's tree and names the one wrong
# include of the fixture tree (a screen header reaching up into lifecycle),
# and the toolkit rule catches an X11 header below the front ends.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
check="$root/scripts/check-layers"
fail() { echo "FAIL: $*"; exit 1; }

out=$("$check" "$root" 2>&1) || fail "the project's tree breaks the layer order:"$'\n'"$out"

out=$("$check" "$here/fixture" 2>&1) && fail "the fixture passed"
expected='runtime/screen/cells.h:3: "runtime/lifecycle/program.h": runtime/screen may include only itself and: runtime/strings, runtime/core, runtime/platform'
[ "$(echo "$out" | grep -c ':[0-9]*: ')" = 1 ] || fail "expected exactly one broken include, got:"$'\n'"$out"
echo "$out" | grep -qxF "$expected" || fail "expected the line"$'\n'"$expected"$'\n'"got:"$'\n'"$out"

tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/runtime/display" "$tree/frontends/desktop"
printf '#include <X11/Xlib.h>\n' > "$tree/runtime/display/window.cpp"
printf '#include <X11/Xlib.h>\n#include <GL/gl.h>\n' > "$tree/frontends/desktop/window.cpp"
out=$("$check" "$tree" 2>&1) && fail "an X11 header in runtime/display passed"
[ "$(echo "$out" | grep -c ':[0-9]*: ')" = 1 ] || fail "expected one broken include, got:"$'\n'"$out"
echo "$out" | grep -qF 'runtime/display/window.cpp:1: <X11/Xlib.h>: only the front ends' || fail "got:"$'\n'"$out"

mkdir -p "$tree/runtime/extras"
printf 'int x;\n' > "$tree/runtime/extras/x.cpp"
rm "$tree/runtime/display/window.cpp"
out=$("$check" "$tree" 2>&1) && fail "a folder outside the table passed"
echo "$out" | grep -qF 'folder runtime/extras is not in the layer table' || fail "got:"$'\n'"$out"
echo "layer check: tree clean, fixture and toolkit cases caught"
