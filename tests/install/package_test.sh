#!/usr/bin/env bash
# The Debian package, made by CPack from this build: exactly the expected
# files, the game in /usr/games, dependencies read from the program's
# libraries, and no lintian errors (warnings and remarks are printed).
#   package_test.sh BUILD_DIR VERSION
set -uo pipefail
build=$1 version=$2
fail() { echo "FAIL: $*"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

out=$(cpack --config "$build/CPackConfig.cmake" -B "$work" 2>&1) || fail "cpack:"$'\n'"$out"
deb=$(ls "$work"/greyfallow_*.deb 2>/dev/null)
[ "$deb" = "$work/greyfallow_${version}_$(dpkg --print-architecture).deb" ] || fail "package file: $deb"$'\n'"$out"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = greyfallow ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Section)" = games ] || fail "Section: $(field Section)"
depends=$(field Depends)
for library in libc6 libstdc++6 libglut3.12 libglew2.2 libx11-6 libncursesw6; do
  [[ ", $depends," == *", $library "* || ", $depends," == *", $library,"* ]] || fail "Depends lacks $library: $depends"
done

want="755 ./usr/games/greyfallow
644 ./usr/share/applications/greyfallow.desktop
644 ./usr/share/doc/greyfallow/CC-BY-SA-4.0.txt
644 ./usr/share/doc/greyfallow/NOTICE
644 ./usr/share/doc/greyfallow/README.md
644 ./usr/share/doc/greyfallow/changelog.gz
644 ./usr/share/doc/greyfallow/copyright"
for size in 16 32 48 64 128 256; do
  want+=$'\n'"644 ./usr/share/icons/hicolor/${size}x${size}/apps/greyfallow.png"
done
want+=$'\n'"644 ./usr/share/man/man6/greyfallow.6.gz
644 ./usr/share/metainfo/io.github.sleuthmoor.greyfallow.metainfo.xml"
want=$(echo "$want" | sort)
# Regular files with their modes (dpkg-deb -c shows them as rwx letters).
got=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {
  m = 0; p = substr($1, 2, 9)
  for (i = 1; i <= 9; i++) if (substr(p, i, 1) != "-") m += 2 ^ (9 - i)
  printf "%o %s\n", m, $6 }' | sort)
[ "$got" = "$want" ] || fail "package files differ from the expected list:"$'\n'"$(diff <(echo "$want") <(echo "$got"))"
owners=$(dpkg-deb -c "$deb" | awk '{print $2}' | sort -u)
[ "$owners" = root/root ] || fail "files not owned by root: $owners"
dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/games/greyfallow > "$work/program"
[[ $(file -b "$work/program") == *", stripped"* ]] || fail "the program is not stripped: $(file -b "$work/program")"

report=$(lintian --allow-root --fail-on error --display-info "$deb" 2>&1)
rc=$?
[ -n "$report" ] && echo "$report"
[ $rc -eq 0 ] || fail "lintian reports errors (exit $rc)"
echo "$(basename "$deb"): $(stat -c %s "$deb") bytes, Installed-Size $(field Installed-Size) KiB; Depends: $depends"
