#!/bin/sh
# The Linux build is a program the kernel maps and enters by itself: no
# interpreter (PT_INTERP) and no dynamic section, so no shared library and
# nothing else that runs before it.  Usage: startup_test.sh READELF ZETNUM
set -u
readelf=$1 z=$2
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

headers=$("$readelf" -lW "$z") || { echo "FAIL: $readelf cannot read $z"; exit 1; }
echo "$headers" | grep -q -E '^ +LOAD ' || fail "no LOAD segment in $z:
$headers"
segments=$(echo "$headers" | grep -E '^ +(INTERP|DYNAMIC) ') && fail "$z is started by another program or links one:
$segments"

test $failures -eq 0 && echo "start-up test passed"
exit $failures
