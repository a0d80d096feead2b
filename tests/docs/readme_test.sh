#!/bin/sh
# The README's first command, in a copy of the source tree: it builds the
# command, runs it and prints its exit status, and it leaves alone the trees
# that the tests use: it makes build/release alone, and the default tree
# configured after it lists the tests that it lists in a copy where the
# first command never ran.
# Usage: readme_test.sh SOURCE_TREE
set -u
source=${1:?usage: readme_test.sh source-tree}
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
copy=$(mktemp -d) fresh=$(mktemp -d)
trap 'rm -rf "$copy" "$fresh"' EXIT

# The first indented line is the first command, whole.
first=$(sed -n 's/^    //p' "$source/README.md" | head -n 1)
echo "first command: $first"
for to in "$copy" "$fresh"; do
	tar -C "$source" --exclude=./build --exclude=./.git -cf - . | tar -C "$to" -xf - ||
		{ echo "FAIL: copying the source tree"; exit 1; }
done

out=$(cd "$copy" && sh -c "$first" 2>&1)
status=$?
[ $status -eq 0 ] || fail "the first command ended with $status: $out"
[ "$(echo "$out" | tail -n 1)" = "exit status: 44" ] ||
	fail "the first command's last line is not \"exit status: 44\": $out"

trees=$(ls "$copy/build" 2>&1)
[ "$trees" = release ] || fail "the first command made other trees than build/release: $trees"

# The tests a default tree lists once configured, before any build.
listed() {
	(cd "$1" && cmake --preset default >/dev/null && ctest --preset default -N) 2>&1 |
		grep -E '^ +Test +#'
}
before=$(listed "$fresh") after=$(listed "$copy")
[ -n "$before" ] || fail "a fresh default tree lists no tests"
[ "$after" = "$before" ] || fail "after the first command, the default tree lists other tests:
$after
where a fresh one lists:
$before"

out=$(cd "$copy" && cmake --build --preset default --target zetnum &&
	ctest --preset default -R '^posix\.script$' 2>&1)
status=$?
[ $status -eq 0 ] || fail "the default workflow's tests after the first command: $out"

[ $failures -eq 0 ] && echo "README test passed"
exit $failures
