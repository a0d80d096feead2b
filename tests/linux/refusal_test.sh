#!/bin/sh
# startup_test.sh must refuse a static program that a C library starts, for
# what that start-up left in it. What startup_test.sh said is shown only
# when it did not.
# Usage: refusal_test.sh READELF PROGRAM
set -u
said=$(/bin/sh "$(dirname "$0")/startup_test.sh" "$@") && {
	echo "startup_test.sh took $2, which a C library starts:"
	echo "$said"
	exit 1
}
echo "$said" | grep -q 'is started by another program or by a C library' || {
	echo "startup_test.sh refused $2, but not for its start-up:"
	echo "$said"
	exit 1
}
echo "startup_test.sh refuses $2, which a C library starts"
