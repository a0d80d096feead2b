#!/bin/sh
# The Debian package: its form (lib.sh's deb_form: control fields, contents;
# lintian), the command unpacked from it against the black-box tests, which run in the
# given emulator for a package of another processor.
# Usage: check_debian.sh zetnum_VERSION_ARCH.deb VERSION ZETNUM blackbox_tests [emulator...]
# ZETNUM is the tested build, which the package must hold byte for byte.
set -u
deb=$1 version=$2 built=$3 blackbox=$4
shift 4
. "$(dirname "$0")/lib.sh"
package "$deb"
deb_form "$deb" "$version"
lintian_form "$deb"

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
case "$(dpkg-deb -f "$deb" Architecture):$machine" in
amd64:*X86-64 | arm64:AArch64) ;;
*) fail "Architecture: $(dpkg-deb -f "$deb" Architecture), for a program for $machine" ;;
esac
ZETNUM_UNDER_TEST="$work/usr/bin/zetnum" "$@" "$blackbox" || fail "black-box tests of the unpacked zetnum"

finish "Debian package check"
