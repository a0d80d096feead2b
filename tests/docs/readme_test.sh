#!/bin/sh
# The README's first command, in a copy of the source tree: it builds the
# command, runs it and prints its exit status, and it leaves alone the trees
# that the tests use, so that the default workflow still finds its tests.
# Usage: readme_test.sh SOURCE_TREE
set -u
source=${1:?usage: readme_test.sh source-tree}
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT

# The first indented line is the first command, whole.
first=$(sed -n 's/^    //p' "$source/README.md" | head -n 1)
echo "first command: $first"
tar -C "$source" --exclude=./build --exclude=./.git -cf - . | tar -C "$copy" -xf - ||
	{ echo "FAIL: copying the source tree"; exit 1; }

out=$(cd "$copy" && sh -c "$first" 2>&1)
status=$?
[ $status -eq 0 ] || fail "the first command ended with $status: $out"
[ "$(echo "$out" | tail -n 1)" = "exit status: 44" ] ||
	fail "the first command's last line is not \"exit status: 44\": $out"

out=$(cd "$copy" && cmake --preset default && cmake --build --preset default --target zetnum &&
	ctest --preset default -R '^posix\.script$' 2>&1)
status=$?
[ $status -eq 0 ] || fail "the default workflow's tests after the first command: $out"

[ $failures -eq 0 ] && echo "README test passed"
exit $failures
