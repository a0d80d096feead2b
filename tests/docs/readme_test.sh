#!/bin/sh
# The README's first command, in a copy of the source tree: it builds the
# command, runs it and prints its exit status, and it leaves alone the trees
# that the tests use: it makes build/release alone, and the default tree
# configured after it lists the tests that it lists in a copy where the
# first command never ran, and passes its script test.  A failure there
# says whether that copy fails too.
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

# The default tree's script test after the first command.  When it fails,
# the same in the fresh copy tells the README's fault from the test's own.
script_test() {
	(cd "$1" && cmake --build --preset default --target zetnum >build.log 2>&1 ||
		{ echo "the default tree did not build zetnum:"; tail -n 20 build.log; exit 1; }
	out=$(ctest --preset default -R '^posix\.script$' --output-on-failure 2>&1) && exit 0
	failed=$(echo "$out" | sed -n 's/^[[:space:]]*[0-9]* - \([^ ]*\) (.*/\1/p')
	echo "${failed:-posix.script} failed:"
	echo "$out" | grep -v -E -e '^[[:space:]]*(Start|Test project|[0-9]+/[0-9]+ Test|[0-9]+ - )' \
		-e '^[[:space:]]*$|tests passed|Label Time Summary|sec\*proc|Total Test time' \
		-e 'tests FAILED|Errors while' |
		tail -n 20
	exit 1)
}
if ! after=$(script_test "$copy"); then
	if without=$(script_test "$fresh"); then
		fail "after the first command, in the default tree of that copy, $after"
	else
		fail "not the README: in a fresh copy of the tree, where the first command never ran, \
the default tree fails as well: $without"
	fi
fi

[ $failures -eq 0 ] && echo "README test passed"
exit $failures
