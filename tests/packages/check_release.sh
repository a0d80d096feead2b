#!/bin/sh
# The release tree refuses to package tracked files with uncommitted
# changes, says which, and leaves no package behind: in a repository of
# its own, made of a copy of the source tree, with one file changed after.
# Usage: check_release.sh SOURCE_TREE
set -u
source=$1
. "$(dirname "$0")/lib.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
repo=$work/repo log=$work/log

mkdir "$repo" &&
	tar -C "$source" --exclude=./build --exclude=./.git -cf - . | tar -C "$repo" -xf - &&
	git -C "$repo" init -q && git -C "$repo" add -A &&
	git -C "$repo" -c user.name=test -c user.email=test@example.org commit -q -m copy ||
	{ echo "FAIL: a repository of $source"; exit 1; }
echo '// changed' >>"$repo/src/zetnum.cpp"
if (cd "$repo" && cmake --preset release && cmake --build --preset release --target packages) \
	>"$log" 2>&1; then
	fail "the release tree packaged uncommitted changes"
fi
grep -q 'uncommitted changes' "$log" && grep -q 'src/zetnum.cpp' "$log" ||
	fail "the refusal does not name the changed file:
$(tail -n 20 "$log")"
[ -e "$repo/build/release/packages/ZETNUM.ZIP" ] && fail "a package was left behind"

finish "Release tree check"
