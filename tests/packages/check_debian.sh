#!/bin/sh
# The Debian package: its control fields and contents, lintian, and the
# command unpacked from it against the black-box tests.
# Usage: check_debian.sh zetnum_VERSION_amd64.deb VERSION blackbox_tests
set -u
deb=$1 version=$2 blackbox=$3
. "$(dirname "$0")/lib.sh"
package "$deb"
control() { dpkg-deb -f "$deb" "$1"; }
[ "$(control Package)" = zetnum ] || fail "Package: $(control Package)"
[ "$(control Version)" = "$version" ] || fail "Version: $(control Version), build $version"
[ "$(control Architecture)" = "$(dpkg --print-architecture)" ] ||
	fail "Architecture: $(control Architecture)"
[ "$(control Section)" = utils ] || fail "Section: $(control Section)"
control Maintainer | grep -q -E '^[^<]+ <[^@ ]+@[^> ]+>$' || fail "Maintainer: $(control Maintainer)"
[ -n "$(control Description)" ] || fail "no Description"

files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | LC_ALL=C sort)
[ "$files" = "./usr/bin/zetnum
./usr/share/doc/zetnum/changelog.gz
./usr/share/doc/zetnum/copyright
./usr/share/lintian/overrides/zetnum
./usr/share/man/man1/zetnum.1.gz" ] || fail "contents:
$files"

report=$(lintian --fail-on error,warning "$deb" 2>&1) || fail "lintian: $report"

dpkg-deb -x "$deb" "$work" || fail "dpkg-deb -x"
ZETNUM_UNDER_TEST="$work/usr/bin/zetnum" "$blackbox" || fail "black-box tests of the unpacked zetnum"

finish "Debian package check"
