#!/bin/sh
# The Debian package: its control fields, and no others (no Depends, for a
# program that loads nothing), its contents, lintian, and the
# command unpacked from it against the black-box tests, which run in the
# given emulator for a package of another processor.
# Usage: check_debian.sh zetnum_VERSION_ARCH.deb VERSION ZETNUM blackbox_tests [emulator...]
# ZETNUM is the tested build, which the package must hold byte for byte.
set -u
deb=$1 version=$2 built=$3 blackbox=$4
shift 4
. "$(dirname "$0")/lib.sh"
package "$deb"
control() { dpkg-deb -f "$deb" "$1"; }
[ "$(control Package)" = zetnum ] || fail "Package: $(control Package)"
[ "$(control Version)" = "$version" ] || fail "Version: $(control Version), build $version"
[ "$(control Section)" = utils ] || fail "Section: $(control Section)"
control Maintainer | grep -q -E '^[^<]+ <[^@ ]+@[^> ]+>$' || fail "Maintainer: $(control Maintainer)"
[ -n "$(control Description)" ] || fail "no Description"
[ "$(control Priority)" = optional ] || fail "Priority: $(control Priority)"
# These fields and no other: no Depends, Pre-Depends, Recommends and the
# like, for the program needs no other package (below: it loads nothing).
fields=$(dpkg-deb -f "$deb" | sed -n 's/^\([^ :][^:]*\):.*/\1/p' | LC_ALL=C sort | tr '\n' ' ')
[ "$fields" = "Architecture Description Installed-Size Maintainer Package Priority Section Version " ] ||
	fail "control fields: $fields
$(dpkg-deb -f "$deb")"

files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | LC_ALL=C sort)
[ "$files" = "./usr/bin/zetnum
./usr/share/doc/zetnum/changelog.gz
./usr/share/doc/zetnum/copyright
./usr/share/lintian/overrides/zetnum
./usr/share/man/man1/zetnum.1.gz" ] || fail "contents:
$files"

report=$(lintian --fail-on error,warning "$deb" 2>&1) || fail "lintian: $report"

dpkg-deb -x "$deb" "$work" || fail "dpkg-deb -x"
cmp "$built" "$work/usr/bin/zetnum" || fail "usr/bin/zetnum is not the tested build $built"
# Linked static, with no interpreter and no library to load, as every
# tree builds it (with no C library, or, in the hosted tree, with it inside
# the program): so its package depends on none.
loads=$(readelf -l -d "$work/usr/bin/zetnum" |
	sed -n 's/.*program interpreter: \(.*\)\]$/\1/p; s/.*(NEEDED).*Shared library: \[\(.*\)\]$/\1/p' | tr '\n' ' ')
[ -z "$loads" ] || fail "usr/bin/zetnum loads ${loads% }: its package would depend on the packages that hold them"
# The architecture is the one the command is built for.
machine=$(readelf -h "$work/usr/bin/zetnum" | sed -n 's/^ *Machine: *//p')
case "$(control Architecture):$machine" in
amd64:*X86-64 | arm64:AArch64) ;;
*) fail "Architecture: $(control Architecture), for a program for $machine" ;;
esac
ZETNUM_UNDER_TEST="$work/usr/bin/zetnum" "$@" "$blackbox" || fail "black-box tests of the unpacked zetnum"

finish "Debian package check"
