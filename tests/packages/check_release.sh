#!/bin/sh
# The release tree refuses to package tracked files with uncommitted
# changes, says which, and leaves no package behind, for all packages and
# for each made alone: in a repository of its own, made of a copy of the
# source tree, with one file changed after.  CPack's own package target
# refuses too.  Sources that are no checkout are refused, with the commands
# that make them one.  Each refusal comes before the cross builds.
# Usage: check_release.sh SOURCE_TREE
set -u
source=$1
. "$(dirname "$0")/lib.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
repo=$work/repo plain=$work/plain log=$work/log

for copy in "$repo" "$plain"; do
	mkdir "$copy" && tar -C "$source" --exclude=./build --exclude=./.git -cf - . | tar -C "$copy" -xf - ||
		{ echo "FAIL: a copy of $source"; exit 1; }
done
git -C "$repo" init -q && git -C "$repo" add -A &&
	git -C "$repo" -c user.name=test -c user.email=test@example.org commit -q -m copy ||
	{ echo "FAIL: a repository of $source"; exit 1; }
echo '// changed' >>"$repo/src/zetnum.cpp"
tree=$repo/build/release
if (cd "$repo" && cmake --preset release && cmake --build --preset release --target packages) \
	>"$log" 2>&1; then
	fail "the release tree packaged uncommitted changes"
fi
grep -q 'uncommitted changes' "$log" && grep -q 'src/zetnum.cpp' "$log" ||
	fail "the refusal does not name the changed file:
$(tail -n 20 "$log")"
# Nor does any package get made alone, nor, in this tree, any program
# cross-built: those are for the packages.
for target in package_freedos package_deb package_windows package_deb_arm64 \
	zetnum_windows zetnum_aarch64; do
	if cmake --build "$tree" --target $target >"$log" 2>&1; then
		fail "the release tree's $target built uncommitted changes"
	fi
	grep -q 'uncommitted changes' "$log" && grep -q 'src/zetnum.cpp' "$log" ||
		fail "$target's refusal does not name the changed file:
$(tail -n 20 "$log")"
done
if cmake --build "$tree" --target package >"$log" 2>&1; then
	fail "the release tree's CPack package target made a package"
fi
grep -q 'no CPack package target: build the packages target' "$log" ||
	fail "CPack's package target: $(tail -n 20 "$log")"
[ -z "$(ls -A "$tree/packages" 2>/dev/null)" ] || fail "a package was left behind:
$(ls -A "$tree/packages")"
[ -z "$(find "$tree" -name '*.deb' -o -name 'zetnum.exe')" ] ||
	fail "cross-built or packaged before the refusal: $(find "$tree" -name '*.deb' -o -name 'zetnum.exe')"

# Sources that are no checkout, such as an unpacked SOURCES.ZIP.
if (cd "$plain" && cmake --preset release && cmake --build --preset release --target packages) \
	>"$log" 2>&1; then
	fail "the release tree packaged sources that are no checkout"
fi
grep -q 'is not a git checkout' "$log" && grep -q -F '    git init -q && git add -A && git ' "$log" &&
	grep -q -F '    tools/package ../COMMIT.TXT' "$log" ||
	fail "the refusal of sources that are no checkout: $(tail -n 20 "$log")"
[ -z "$(find "$plain/build/release" -name '*.deb' -o -name 'zetnum.exe')" ] ||
	fail "sources that are no checkout cross-built before the refusal"

finish "Release tree check"
