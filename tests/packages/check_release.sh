#!/bin/sh
# The release tree refuses to package files that differ from the commit, a
# tracked file changed or an untracked one (a header that the build would
# find before the system's), also when git is told to overlook it, says
# which, and leaves no package behind, for all packages and for each made
# alone: in a repository of its own, made of a copy of the source tree,
# with one such file after.  The reproducibility test, which would build
# the commit and not those files, refuses them too, and so does CPack's own
# package target.  Sources that are no checkout are refused, with the
# commands that make them one.  Each refusal comes before the cross builds.
# And only the release tree makes packages of the release's version: a
# version handed to any other tree without the mark of one that is no
# release is refused, and the release tree refuses any other; and its
# package targets refuse compiler or linker flags of a user's own, though
# it configures with them.
# Usage: check_release.sh SOURCE_TREE VERSION
set -u
source=$1 version=$2
# The release tree refuses a user's own flags (a table below): the other
# trees here are made as in a shell that sets none.
unset CXXFLAGS ASMFLAGS LDFLAGS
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
tree=$repo/build/release
(cd "$repo" && cmake --preset release) >"$log" 2>&1 || fail "the release tree: $(tail -n 20 "$log")"

# A row a file that differs from the commit: its name, and the command that
# makes it so, in the repository: a change; an untracked header, also one
# that only this checkout's excludes ignore, or a .gitignore not committed;
# a change to a file that git is told not to look at (assume-unchanged,
# skip-worktree).
refused() {
	grep -q 'files differ from the commit' "$log" && grep -q -F " $file" "$log" ||
		fail "$1's refusal does not name $file:
$(tail -n 20 "$log")"
}
while IFS='|' read -r file make; do
	(cd "$repo" && eval "$make") || fail "making $file differ"
	if cmake --build "$tree" --target packages >"$log" 2>&1; then
		fail "the release tree packaged $file"
	fi
	refused packages
	# Nor does any package get made alone, nor, in this tree, any program
	# cross-built: those are for the packages.
	for target in package_freedos package_deb package_windows package_deb_arm64 \
		zetnum_windows zetnum_aarch64; do
		if cmake --build "$tree" --target $target >"$log" 2>&1; then
			fail "the release tree's $target built with $file"
		fi
		refused $target
	done
	if sh "$source/tests/release/reproducible_test.sh" "$repo" >"$log" 2>&1; then
		fail "the reproducibility test passed with $file"
	fi
	refused reproducible_test.sh
	grep -q 'packages made' "$log" && fail "the reproducibility test made packages with $file"
	[ -z "$(ls -A "$tree/packages" 2>/dev/null)" ] || fail "with $file, a package was left behind:
$(ls -A "$tree/packages")"
	[ -z "$(find "$tree" -name '*.deb' -o -name 'zetnum.exe')" ] ||
		fail "with $file, cross-built or packaged before the refusal: $(find "$tree" -name '*.deb' -o -name 'zetnum.exe')"
	# A new index, without the marks of files not looked at.
	: >"$repo/.git/info/exclude" && rm "$repo/.git/index" && git -C "$repo" reset -q --hard &&
		git -C "$repo" clean -q -f -d -x -e /build/ || fail "cleaning the repository"
	# Ignored ones too (the row's own .gitignore): the next row starts clean.
	cmake -DSOURCE="$repo" -DREQUIRE_CLEAN=ON -P "$source/packaging/sources.cmake" >"$log" 2>&1 ||
		fail "after $file, the repository still differs from its commit: $(cat "$log")"
done <<'ROWS'
src/zetnum.cpp|echo '// changed' >>src/zetnum.cpp
src/io.h|printf '#include_next <io.h>\nstatic const char marker[] = "not the commit";\n' >src/io.h
src/io.h|echo io.h >>.git/info/exclude && echo '#include_next <io.h>' >src/io.h
src/io.h|printf 'io.h\n.gitignore\n' >src/.gitignore && echo '#include_next <io.h>' >src/io.h
src/zetnum.cpp|git update-index --assume-unchanged src/zetnum.cpp && echo '// changed' >>src/zetnum.cpp
src/usage.h|git update-index --skip-worktree src/usage.h && echo '// changed' >>src/usage.h
ROWS
if cmake --build "$tree" --target package >"$log" 2>&1; then
	fail "the release tree's CPack package target made a package"
fi
grep -q 'no CPack package target: build the packages target' "$log" ||
	fail "CPack's package target: $(tail -n 20 "$log")"

# Flags of a user's own: a row the words that the release tree is
# configured with, cache variables (-D) or the environment, those of the
# environment its packages target is built in, and what the refusal says.
while IFS='|' read -r configured built expected; do
	rm -rf "$work/flags"
	cache= environment=
	for word in $configured; do
		case $word in
		-D*) cache="$cache $word" ;;
		*) environment="$environment $word" ;;
		esac
	done
	# The variables are words.
	# shellcheck disable=SC2086
	env $environment cmake -S "$repo" -B "$work/flags" -DCMAKE_BUILD_TYPE=Release \
		-DZETNUM_REQUIRE_CLEAN=ON -DZETNUM_TESTS=OFF -DZETNUM_DOS=OFF -DZETNUM_WINDOWS=OFF \
		-DZETNUM_DEB_ARM64=OFF $cache >"$log" 2>&1 ||
		fail "the release tree with $configured did not configure: $(tail -n 20 "$log")"
	# shellcheck disable=SC2086
	if env $built cmake --build "$work/flags" --target packages >"$log" 2>&1; then
		fail "the release tree packaged with $configured $built"
	elif ! grep -q -F "$expected" "$log"; then
		fail "with $configured $built, the refusal does not say \"$expected\": $(tail -n 20 "$log")"
	fi
	[ -z "$(ls -A "$work/flags/packages" 2>/dev/null)" ] ||
		fail "with $configured $built, a package was left behind"
done <<'ROWS'
-DCMAKE_CXX_FLAGS=-fno-inline||CMAKE_CXX_FLAGS is '-fno-inline'
CXXFLAGS=-fno-inline||CMAKE_CXX_FLAGS is '-fno-inline'
-DCMAKE_CXX_FLAGS_RELEASE=-O1||CMAKE_CXX_FLAGS_RELEASE is '-O1', not '-O3 -DNDEBUG'
LDFLAGS=-s||CMAKE_EXE_LINKER_FLAGS is '-s'
-DZETNUM_DOS=ON -DCMAKE_ASM_FLAGS=-g||CMAKE_ASM_FLAGS is '-g'
|CXXFLAGS=-fno-inline|CXXFLAGS is '-fno-inline' in the environment
|LDFLAGS=-s|LDFLAGS is '-s' in the environment
|ASMFLAGS=-g|ASMFLAGS is '-g' in the environment
ROWS

# Sources that are no checkout, such as an unpacked SOURCES.ZIP.
if (cd "$plain" && cmake --preset release && cmake --build --preset release --target packages) \
	>"$log" 2>&1; then
	fail "the release tree packaged sources that are no checkout"
fi
logged 'is not a git checkout' && grep -q -F '    git init -q && git add -A && git ' "$log" &&
	grep -q -F '    tools/package ../COMMIT.TXT' "$log" ||
	fail "the refusal of sources that are no checkout: $(tail -n 20 "$log")"
[ -z "$(find "$plain/build/release" -name '*.deb' -o -name 'zetnum.exe')" ] ||
	fail "sources that are no checkout cross-built before the refusal"

# The version a tree's packages get, as CPack has it, or the refusal: a row
# the cache variables of a tree of its own (with no cross-built part), and
# that version or what the refusal says.
while IFS='|' read -r variables expected; do
	rm -rf "$work/tree"
	# The variables are words.
	# shellcheck disable=SC2086
	if cmake -S "$repo" -B "$work/tree" -DZETNUM_TESTS=OFF -DZETNUM_DOS=OFF -DZETNUM_WINDOWS=OFF \
		-DZETNUM_DEB_ARM64=OFF $variables >"$log" 2>&1; then
		made=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' \
			"$work/tree/packaging/cpack/CPackConfig.cmake")
		[ "$made" = "$expected" ] || fail "$variables: the packages' version is $made, not $expected"
	else
		case $expected in
		refused:*)
			grep -q -F "${expected#refused: }" "$log" ||
				fail "$variables: the refusal does not say '${expected#refused: }': $(tail -n 20 "$log")"
			;;
		*) fail "$variables: refused: $(tail -n 20 "$log")" ;;
		esac
	fi
done <<ROWS
-DCMAKE_BUILD_TYPE=Release|$version~dev
-DZETNUM_HOSTED=ON|$version~hosted
-DZETNUM_PACKAGE_VERSION=$version~dev|$version~dev
-DZETNUM_PACKAGE_VERSION=$version|refused: ZETNUM_PACKAGE_VERSION is $version, a version without the mark
-DZETNUM_PACKAGE_VERSION=$version -DCMAKE_BUILD_TYPE=Release|refused: ZETNUM_PACKAGE_VERSION is $version, a version without the mark
-DZETNUM_PACKAGE_VERSION=9.9|refused: ZETNUM_PACKAGE_VERSION is 9.9, a version without the mark
-DZETNUM_REQUIRE_CLEAN=ON -DCMAKE_BUILD_TYPE=Release|$version
-DZETNUM_REQUIRE_CLEAN=ON -DCMAKE_BUILD_TYPE=Release -DZETNUM_PACKAGE_VERSION=$version~dev|refused: ZETNUM_PACKAGE_VERSION is $version~dev, but the release tree
-DZETNUM_REQUIRE_CLEAN=ON -DCMAKE_BUILD_TYPE=Debug|refused: ZETNUM_REQUIRE_CLEAN makes the release packages
ROWS

finish "Release tree check"
