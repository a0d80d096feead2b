#!/bin/sh
# The retries of the last run of a tree's Windows tests: each launch that
# wine did not start and that was tried again (tests/windows/wine.cpp), also
# in a run that passed.  The windows.prefix test empties the list at the
# start of each run.
#
#   retries.sh TREE [NAME]    print the list of the build tree TREE, named
#                             NAME (TREE by default)
#   retries.sh --forget TREE  remove the list, as before a run that may not
#                             come to the Windows tests
set -eu
if [ "$1" = --forget ]; then
	rm -f "$2/tests/windows/prefix.retries"
	exit 0
fi
list=$1/tests/windows/prefix.retries name=${2:-$1}
if [ ! -e "$list" ]; then
	echo "wine retries in $name: the Windows tests did not run"
elif [ ! -s "$list" ]; then
	echo "wine retries in $name: none"
else
	echo "wine retries in $name:"
	sed 's/^/  /' "$list"
fi
