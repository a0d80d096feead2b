#!/bin/sh
# The Linux build is a program the kernel maps and enters by itself: no
# interpreter (PT_INTERP) and no dynamic section, so no shared library, and
# none of what a C library's start-up needs and runs before main: thread-
# local storage, RELRO, initializer arrays.  Usage: startup_test.sh READELF ZETNUM
set -u
readelf=$1 z=$2
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

headers=$("$readelf" -lW "$z") || { echo "FAIL: $readelf cannot read $z"; exit 1; }
echo "$headers" | grep -q -E '^ +LOAD ' || fail "no LOAD segment in $z:
$headers"
segments=$(echo "$headers" | grep -E '^ +(INTERP|DYNAMIC|TLS|GNU_RELRO) ') &&
	fail "$z is started by another program or by a C library:
$segments"

sections=$("$readelf" -SW "$z") || { echo "FAIL: $readelf cannot read $z"; exit 1; }
found=$(echo "$sections" | grep -o -E '\.(interp|dynamic|tdata|tbss|init_array|preinit_array|fini_array|init|fini)( |$)') &&
	fail "$z has sections that only a start-up before it uses:
$found"

test $failures -eq 0 && echo "start-up test passed"
exit $failures
