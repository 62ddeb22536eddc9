#!/usr/bin/env bash
# make install's rules, into a temporary DESTDIR under two prefixes: each
# puts exactly the expected files in place with the expected modes; the
# desktop entry's program and icon are among them; AppStream finds the
# metainfo, the desktop entry and the icons belonging together; and the
# installed program runs.
#   install_test.sh BUILD_DIR VERSION
set -uo pipefail
build=$1 version=$2
fail() { echo "FAIL: $*"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Mode and path of every file under the prefix.
expected_files() {
  local icons="" size
  for size in 128 16 256 32 48 64; do
    icons+="644 share/icons/hicolor/${size}x${size}/apps/greyfallow.png"$'\n'
  done
  sort <<EOF2
755 bin/greyfallow
644 share/applications/greyfallow.desktop
644 share/doc/greyfallow/CC-BY-SA-4.0.txt
644 share/doc/greyfallow/LICENSE
644 share/doc/greyfallow/NOTICE
644 share/doc/greyfallow/README.md
${icons}644 share/man/man6/greyfallow.6.gz
644 share/metainfo/io.github.sleuthmoor.greyfallow.metainfo.xml
EOF2
}

for prefix in /usr/local /opt/greyfallow; do
  dest="$work/dest$(echo "$prefix" | tr / _)"
  out=$(DESTDIR="$dest" timeout -k 5 60 cmake --install "$build" --prefix "$prefix" 2>&1) || fail "install to $prefix: $out"
  root="$dest$prefix"
  [ -d "$root" ] || fail "nothing under $root"
  # Nothing outside the prefix, and exactly the expected files in it.
  outside=$(find "$dest" \( -type f -o -type l \) -not -path "$root/*")
  [ -z "$outside" ] || fail "installed outside $prefix:"$'\n'"$outside"
  got=$(cd "$root" && find . -mindepth 1 \( -type f -o -type l \) -printf '%m %P\n' | sort)
  want=$(expected_files | grep -v '^$')
  [ "$got" = "$want" ] || fail "files under $prefix differ from the expected list:"$'\n'"$(diff <(echo "$want") <(echo "$got"))"

  desktop="$root/share/applications/greyfallow.desktop"
  exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
  icon_name=$(sed -n 's/^Icon=//p' "$desktop")
  [ -x "$root/bin/$exec_name" ] || fail "Exec=$exec_name is not the installed program"
  [ -f "$root/share/icons/hicolor/256x256/apps/$icon_name.png" ] || fail "Icon=$icon_name has no installed icon"
  check=$(timeout -k 5 60 appstreamcli validate-tree --no-net --pedantic "$root" 2>&1) || fail "appstreamcli validate-tree:"$'\n'"$check"
  for size in 16 32 48 64 128 256; do
    info=$(file -b "$root/share/icons/hicolor/${size}x${size}/apps/greyfallow.png")
    [[ $info == "PNG image data, $size x $size, 8-bit/color RGBA"* ]] || fail "icon ${size}x${size}: $info"
  done
  [ "$(timeout -k 5 20 "$root/bin/greyfallow" --version </dev/null)" = "greyfallow $version" ] || fail "the installed program's --version"
  echo "install to $prefix: $(echo "$got" | wc -l) files as expected"
done
