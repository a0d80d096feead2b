#!/bin/sh
# The release tree refuses to package tracked files with uncommitted
# changes, says which, and leaves no package behind, for all packages and
# for each made alone: in a repository of its own, made of a copy of the
# source tree, with one file changed after.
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
# Nor does a package that holds no sources get made alone.
for target in package_deb package_windows; do
	if cmake --build "$repo/build/release" --target $target >"$log" 2>&1; then
		fail "the release tree's $target packaged uncommitted changes"
	fi
	grep -q 'uncommitted changes' "$log" && grep -q 'src/zetnum.cpp' "$log" ||
		fail "$target's refusal does not name the changed file:
$(tail -n 20 "$log")"
done
[ -z "$(ls -A "$repo/build/release/packages" 2>/dev/null)" ] || fail "a package was left behind:
$(ls -A "$repo/build/release/packages")"

finish "Release tree check"
