#!/usr/bin/env bash
# The Debian package, made by CPack from this build: exactly the expected
# files, the game in /usr/games, dependencies read from the program's
# libraries, not one lintian tag down to the pedantic and experimental
# ones, and the sizes the README gives.
#   package_test.sh BUILD_DIR VERSION README
set -uo pipefail
build=$1 version=$2 readme=$3
fail() { echo "FAIL: $*"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

out=$(timeout -k 5 120 cpack --config "$build/CPackConfig.cmake" -B "$work" 2>&1) || fail "cpack:"$'\n'"$out"
deb=$(ls "$work"/greyfallow_*.deb 2>/dev/null)
[ "$deb" = "$work/greyfallow_${version}_$(dpkg --print-architecture).deb" ] || fail "package file: $deb"$'\n'"$out"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = greyfallow ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Section)" = games ] || fail "Section: $(field Section)"
depends=$(field Depends)
for library in libc6 libstdc++6 libglut3.12 libglew2.2 libx11-6 libncursesw6 libedit2; do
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

# lintian leaves its caches in TMPDIR; the trap takes them with the rest.
# Every tag fails the test, remarks included: a tag that is wrong for this
# package would go in an override with its reason, and there is none. The
# hardening tags are among them (the program is built with Debian's
# hardening flags; lintian shows a missing one even as a remark).
report=$(TMPDIR="$work" timeout -k 5 150 lintian --allow-root -I -E --pedantic \
  --fail-on error,warning,info,pedantic,experimental "$deb" 2>&1)
rc=$?
[ -n "$report" ] && echo "$report"
tags=$(grep -E '^[EWIPX]: ' <<<"$report")
[ $rc -eq 0 ] && [ -z "$tags" ] || fail "lintian has something to say (exit $rc)"

# The README's figures, within 5 %: they hold across small changes of the
# code and catch a figure left behind when the package grows or shrinks.
deb_bytes=$(stat -c %s "$deb")
deb_kib=$(((deb_bytes + 512) / 1024))
installed_kib=$(field Installed-Size)
said=$(tr '\n' ' ' <"$readme" | grep -oE 'The \.deb is about [0-9]+ KiB; +installed, [0-9]+ KiB' | grep -oE '[0-9]+')
said_deb=$(sed -n 1p <<<"$said") said_installed=$(sed -n 2p <<<"$said")
[ -n "$said_deb" ] && [ -n "$said_installed" ] || fail "no 'The .deb is about N KiB; installed, M KiB' in $readme"
near() { awk -v got="$1" -v said="$2" 'BEGIN { exit !(got >= said * 0.95 && got <= said * 1.05) }'; }
near "$deb_kib" "$said_deb" && near "$installed_kib" "$said_installed" ||
  fail "the README says the .deb is about $said_deb KiB and installs $said_installed KiB;" \
    "this build gives $deb_kib KiB ($deb_bytes bytes) and $installed_kib KiB"
echo "$(basename "$deb"): $deb_bytes bytes ($deb_kib KiB), Installed-Size $installed_kib KiB; Depends: $depends"
