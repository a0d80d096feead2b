#!/bin/sh
# A CMake user's first command, cmake --workflow --preset default, in a
# fresh copy of the source tree made a repository of its own (the FreeDOS
# package holds its sources from git), with nothing built before it: it
# builds every program itself and passes all its tests.  With REQUIRE_ALL
# ON, as from tools/test-all, where every tool is there, no part may be left
# out.  It prints the workflow's time, and the copy's list of wine retries
# (retries.sh), which it also writes to RETRIES, when given, for the summary
# at the end of tools/test-all.
# Usage: workflow_test.sh SOURCE_TREE REQUIRE_ALL [RETRIES]
set -u
source=${1:?usage: workflow_test.sh source-tree require-all [retries]} require_all=${2:-OFF}
retries=${3:-/dev/null}
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT

tar -C "$source" --exclude=./build --exclude=./.git -cf - . | tar -C "$copy" -xf - &&
	git -C "$copy" init -q && git -C "$copy" add -A &&
	git -C "$copy" -c user.name=test -c user.email=test@example.org commit -q -m copy ||
	{ echo "FAIL: a repository of $source"; exit 1; }
[ ! -e "$copy/build" ] || { echo "FAIL: the copy has a build folder"; exit 1; }

log=$copy/workflow.log
start=$(date +%s)
status=0
(cd "$copy" && cmake --workflow --preset default) >"$log" 2>&1 || status=1
sh "$copy/tests/windows/retries.sh" "$copy/build/default" "the fresh copy's build/default" |
	tee "$retries"
if [ $status -ne 0 ]; then
	echo "FAIL: cmake --workflow --preset default in a fresh copy:"
	tail -n 60 "$log"
	exit 1
fi
# Every test ran and passed, and, where every tool is there, no part was
# left out.
grep -E '^100% tests passed, 0 tests failed out of [1-9]' "$log" ||
	{ echo "FAIL: no passing test run:"; tail -n 30 "$log"; exit 1; }
if grep -E -n '\*\*\*Skipped|Not Run|\[  SKIPPED \]' "$log"; then
	echo "FAIL: a test was skipped or not run"
	exit 1
fi
if [ "$require_all" = ON ] && grep -n '^-- Left out' "$log"; then
	echo "FAIL: a part was left out"
	exit 1
fi
echo "default workflow test passed in $(($(date +%s) - start)) s"
