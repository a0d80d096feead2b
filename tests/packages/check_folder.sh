#!/bin/sh
# The packages folder holds the packages and nothing else: their staging
# folders are elsewhere.
# Usage: check_folder.sh FOLDER PACKAGE...
set -u
folder=$1
shift
found=$(ls -A "$folder" | LC_ALL=C sort)
expected=$(printf '%s\n' "$@" | LC_ALL=C sort)
if [ "$found" != "$expected" ]; then
	echo "FAIL: $folder holds:
$found"
	exit 1
fi
echo "packages folder check passed"
