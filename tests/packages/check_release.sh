#!/bin/sh
# The release packages are the commit's, whatever the checkout they are
# made in, and only tools/package makes them.  In a repository of its own,
# made of a copy of the source tree at a path with a space in it:
#   - tools/package refuses, naming it and before anything is built, each
#     variable of the environment that would change the packages (a table);
#   - the release tree configured in the work tree, with flags of a user's
#     own in its cache, refuses to make any package or to cross-build, and
#     says that tools/package makes them; CPack's own target refuses too;
#   - a table of ways in which the work tree, git's settings for it, the
#     trees in build/release and the environment differ from a clean
#     clone's, all at once, most of them unseen by git status: the packages
#     that tools/package makes there are, byte for byte, those it makes in a
#     clean clone (both made at once), and its warning names each file
#     that differs from the commit;
#   - a commit whose object of a file holds another's content is refused
#     by the export's check, naming the file, and one with a symbolic link
#     for what SOURCES.ZIP cannot hold; one whose check of the packages'
#     form fails makes no package, and that check fails a bzip2 zip.
# Sources that are no checkout are refused, with the commands that make
# them one.  And only the release tree makes packages of the release's
# version: a version handed to any other tree without the mark of one that
# is no release is refused, and the release tree refuses any other; and
# its package targets refuse compiler or linker flags of a user's own,
# though it configures with them.  A SOURCE_DATE_EPOCH that a zip cannot
# hold is refused.
# Usage: check_release.sh SOURCE_TREE VERSION
set -u
source=$1 version=$2
# The release tree refuses a user's own flags (a table below): the other
# trees here are made as in a shell that sets none.
unset CXXFLAGS ASMFLAGS LDFLAGS
. "$(dirname "$0")/lib.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
repo="$work/a repo" clean=$work/clean plain=$work/plain log=$work/log
mkdir "$work/home"
# tools/package as from a shell that sets nothing else.
tools_package() { env -i PATH="$PATH" HOME="$work/home" "$@" sh tools/package; }

for copy in "$repo" "$plain"; do
	mkdir "$copy" && tar -C "$source" --exclude=./build --exclude=./.git -cf - . | tar -C "$copy" -xf - ||
		{ echo "FAIL: a copy of $source"; exit 1; }
done
git -C "$repo" init -q && git -C "$repo" add -A &&
	git -C "$repo" -c user.name=test -c user.email=test@example.org commit -q -m copy &&
	git clone -q "$repo" "$clean" || { echo "FAIL: a repository of $source"; exit 1; }
# A clean clone's packages, made while the rest runs: the reference.
(cd "$clean" && tools_package) >"$work/clean.log" 2>&1 &
reference=$!
# A commit with a symbolic link, made at the same time: refused for what a
# zip cannot hold, not for an export that is not the commit's.
git clone -q "$repo" "$work/link" && ln -s README.md "$work/link/a link" &&
	git -C "$work/link" add "a link" &&
	git -C "$work/link" -c user.name=test -c user.email=test@example.org commit -q -m link ||
	fail "a commit with a symbolic link"
(cd "$work/link" && tools_package) >"$work/link.log" 2>&1 &
link=$!
# A commit whose check of the release packages' form fails: tools/package
# stops, and puts no package in place.
git clone -q "$repo" "$work/form" &&
	sed -i 's/^finish /fail "a check that fails"; &/' "$work/form/tests/packages/check_form.sh" &&
	git -C "$work/form" -c user.name=test -c user.email=test@example.org commit -q -a -m form ||
	fail "a commit whose check of the packages' form fails"
(cd "$work/form" && tools_package) >"$work/form.log" 2>&1 &
form=$!

# The environment: a row a variable and its value.
while IFS='|' read -r variable value; do
	if (cd "$repo" && tools_package "$variable=$value") >"$log" 2>&1; then
		fail "tools/package made packages with $variable=$value"
	elif ! grep -q -x -F "    $variable=$value" "$log"; then
		fail "the refusal of $variable=$value does not name it: $(tail -n 20 "$log")"
	fi
	if [ -e "$repo/build" ]; then
		fail "with $variable=$value, tools/package made $repo/build before it refused"
	else
		echo "$variable=$value: refused, named, before anything was built"
	fi
done <<'ROWS'
CXX|clang++
CC|clang
ASM|clang
CXXFLAGS|-O0
CPPFLAGS|-DNDEBUG=0
ASMFLAGS|-g
LDFLAGS|-s
CMAKE_CXX_COMPILER_LAUNCHER|ccache
CMAKE_TOOLCHAIN_FILE|/dev/null
CMAKE_INSTALL_MODE|ABS_SYMLINK
CMAKE_GENERATOR|Ninja
CPACK_GENERATOR|TGZ
ZIPOPT|-Z bzip2
ZIP|-0
GZIP|-1
DESTDIR|/tmp
ROWS

# The work tree's release tree, with flags of a user's own in its cache
# (rows of the table below too), packages nothing and cross-builds nothing.
tree=$repo/build/release
(cd "$repo" && cmake --preset release -DCMAKE_ASM_FLAGS_RELEASE=-g \
	-DCMAKE_EXE_LINKER_FLAGS_RELEASE=-Wl,--build-id=sha1 -DCMAKE_CXX_FLAGS_RELEASE_INIT=-O0) \
	>"$log" 2>&1 || fail "the release tree: $(tail -n 20 "$log")"
for target in packages package_freedos package_deb package_windows package_deb_arm64 \
	zetnum_windows zetnum_aarch64; do
	if cmake --build "$tree" --target $target >"$log" 2>&1; then
		fail "the work tree's release tree built $target"
	elif ! logged 'The release packages are made by tools/package alone'; then
		fail "the work tree's release tree's $target: $(tail -n 20 "$log")"
	fi
done
[ -z "$(find "$tree" -name '*.deb' -o -name 'zetnum.exe')" ] ||
	fail "the work tree's release tree cross-built or packaged: $(find "$tree" -name '*.deb' -o -name 'zetnum.exe')"
if cmake --build "$tree" --target package >"$log" 2>&1; then
	fail "the release tree's CPack package target made a package"
fi
grep -q 'no CPack package target: build the packages target' "$log" ||
	fail "CPack's package target: $(tail -n 20 "$log")"

# The configurations of the release tree and of others, as a table each;
# its failures are its status, what it says in $work/tables.log.
tables() {
	failures=0 log=$work/tables.work.log
	exec >"$work/tables.log" 2>&1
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
			-DZETNUM_RELEASE_TREE=ON -DZETNUM_TESTS=OFF -DZETNUM_DOS=OFF -DZETNUM_WINDOWS=OFF \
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
-DZETNUM_RELEASE_TREE=ON -DCMAKE_BUILD_TYPE=Release|$version
-DZETNUM_RELEASE_TREE=ON -DCMAKE_BUILD_TYPE=Release -DZETNUM_PACKAGE_VERSION=$version~dev|refused: ZETNUM_PACKAGE_VERSION is $version~dev, but the release tree
-DZETNUM_RELEASE_TREE=ON -DCMAKE_BUILD_TYPE=Debug|refused: ZETNUM_RELEASE_TREE makes the release packages
ROWS

	# The time of the sources, from SOURCE_DATE_EPOCH: a row its value, and
	# what the refusal says, or - for a tree that configures.
	while IFS='|' read -r epoch expected; do
		rm -rf "$work/tree"
		if SOURCE_DATE_EPOCH=$epoch cmake -S "$repo" -B "$work/tree" -DZETNUM_TESTS=OFF -DZETNUM_DOS=OFF \
			-DZETNUM_WINDOWS=OFF -DZETNUM_DEB_ARM64=OFF >"$log" 2>&1; then
			[ "$expected" = - ] || fail "SOURCE_DATE_EPOCH=$epoch: configured, not refused"
		elif [ "$expected" = - ] || ! logged "$expected"; then
			fail "SOURCE_DATE_EPOCH=$epoch: $(tail -n 20 "$log")"
		fi
	done <<'ROWS'
315532800|-
4354819198|-
315532799|1980-01-01 to 2107-12-31
0|1980-01-01 to 2107-12-31
4354819199|1980-01-01 to 2107-12-31
1766361600000|1980-01-01 to 2107-12-31
1766361600.5|is not a number of seconds
ROWS
	exit $failures
}

# How the checkout differs from a clean clone: a row what, the file that
# tools/package's warning names (- for none), and the shell commands that
# make it so in the repository, run in turn.  git status sees none of the
# rows before its own.
rows=
printf 'int marker = 1;\n' >"$work/marker.h"
while IFS='|' read -r what named make; do
	if [ "$what" = "git status sees" ]; then
		[ -z "$(git -C "$repo" status --porcelain)" ] ||
			fail "git status sees the rows above: $(git -C "$repo" status --porcelain)"
		continue
	fi
	(cd "$repo" && eval "$make") || fail "$what: $make"
	rows="$rows$what|$named
"
done <<ROWS
a clean filter of .git/info/attributes hides a change|src/usage.h|echo 'src/usage.h filter=hide' >>.git/info/attributes && git config filter.hide.clean 'git show HEAD:src/usage.h' && sed -i s/127/126/ src/usage.h
core.checkStat=minimal, core.trustctime=false and a change of the same size, its time put back|LICENSE|git config core.checkStat minimal && git config core.trustctime false && touch -d 2001-01-01 LICENSE && git update-index --refresh >/dev/null && sed -i '1s/^./X/' LICENSE && touch -d 2001-01-01 LICENSE
a smudge filter of .git/info/attributes|-|echo 'README.md filter=mark' >>.git/info/attributes && git config filter.mark.smudge 'sed s/ZETNUM/ZETNUN/'
export-ignore in .git/info/attributes|-|echo 'src/zetnum.h export-ignore' >>.git/info/attributes
git replace of a blob|-|git replace \$(git rev-parse HEAD:src/parse_decimal.cpp) \$(echo '// replaced' | git hash-object -w --stdin)
git status sees||
a tracked file changed|src/zetnum.cpp|echo '// changed' >>src/zetnum.cpp
an untracked header found before the system's|src/io.h|printf '#include_next <io.h>\\nstatic const char marker[] = "not the commit";\\n' >src/io.h
an assume-unchanged file changed|platform/windows/main.cpp|git update-index --assume-unchanged platform/windows/main.cpp && echo '// changed' >>platform/windows/main.cpp
a skip-worktree file changed|platform/linux/main.cpp|git update-index --skip-worktree platform/linux/main.cpp && echo '// changed' >>platform/linux/main.cpp
CMAKE_ASM_FLAGS_RELEASE, CMAKE_EXE_LINKER_FLAGS_RELEASE and CMAKE_CXX_FLAGS_RELEASE_INIT in build/release's cache (above)|-|:
a cache seeded in build/release/windows|-|mkdir -p build/release/windows && echo 'CMAKE_CXX_FLAGS:STRING=-include $work/marker.h' >build/release/windows/CMakeCache.txt
a cache seeded in build/release/aarch64|-|mkdir -p build/release/aarch64 && echo 'CMAKE_CXX_FLAGS:STRING=-include $work/marker.h' >build/release/aarch64/CMakeCache.txt
git settings, another repository and make's flags in the environment (GIT_CONFIG_PARAMETERS, GIT_DIR, MAKEFLAGS, below)|-|git init -q "$work/other"
a compiler first in PATH (below) that builds with -O0|-|mkdir "$work/bin" && printf '#!/bin/sh\\nexec /usr/bin/g++ "\$@" -O0\\n' >"$work/bin/c++" && chmod +x "$work/bin/c++" && cp "$work/bin/c++" "$work/bin/g++"
ROWS
# The tables of configurations below run while the repository's packages
# are made.
tables &
configurations=$!
(cd "$repo" && tools_package "GIT_CONFIG_PARAMETERS='core.autocrlf'='true' 'core.bigfilethreshold'='1'" \
	GIT_DIR="$work/other/.git" GIT_WORK_TREE="$work/other" MAKEFLAGS='CXX_FLAGS=-O0 -DMARK=1' \
	PATH="$work/bin:$PATH") \
	>"$work/repo.log" 2>&1 || fail "tools/package in the repository: $(tail -n 20 "$work/repo.log")"
wait $reference || fail "tools/package in a clean clone: $(tail -n 20 "$work/clean.log")"
grep -i -w -E 'warning|error|fail(ed)?' "$work/clean.log" &&
	fail "tools/package in a clean clone made its packages with the lines above"
made=$(ls -A "$clean/build/release/packages")
[ "$(ls -A "$repo/build/release/packages")" = "$made" ] && [ -n "$made" ] ||
	fail "packages in a clean clone: $made; in the repository: $(ls -A "$repo/build/release/packages")"
same=yes
for name in $made; do
	cmp -s "$clean/build/release/packages/$name" "$repo/build/release/packages/$name" || {
		fail "$name is not that of a clean clone"
		same=no
	}
done
log=$work/repo.log
while IFS='|' read -r what named; do
	[ -n "$what" ] || continue
	result="the same packages as a clean clone's: $same"
	if [ "$named" != - ]; then
		if logged "differ from commit" && grep -q -E "^    [a-z ]+: $named\$" "$log"; then
			result="$result; tools/package names $named"
		else
			fail "$what: the warning does not name $named: $(cat "$log")"
		fi
	fi
	echo "$what: $result"
done <<EOF
$rows
EOF
log=$work/log

# Sources that are no checkout, such as an unpacked SOURCES.ZIP.
if (cd "$plain" && tools_package) >"$log" 2>&1; then
	fail "tools/package packaged sources that are no checkout"
fi
logged 'is not a git checkout' && grep -q -F '    git init -q && git add -A && git ' "$log" &&
	grep -q -F '    tools/package ../COMMIT.TXT' "$log" ||
	fail "the refusal of sources that are no checkout: $(tail -n 20 "$log")"
[ ! -e "$plain/build" ] || fail "sources that are no checkout were built before the refusal"

# An object of the commit's that is not what its name says (a fault of the
# disk, say; git status sees nothing): refused, the file named, before
# anything is built.
git clone -q --no-hardlinks "$repo" "$work/corrupt" && (
	cd "$work/corrupt" && blob=$(git rev-parse HEAD:src/usage.h) &&
		other=$(sed s/127/126/ src/usage.h | git hash-object -w --stdin) &&
		loose() { echo ".git/objects/$(echo "$1" | cut -c1-2)/$(echo "$1" | cut -c3-)"; } &&
		rm "$(loose "$blob")" && cp "$(loose "$other")" "$(loose "$blob")"
) || fail "an object made to hold another's content"
if (cd "$work/corrupt" && tools_package) >"$log" 2>&1; then
	fail "tools/package packaged a commit whose object of src/usage.h holds another file"
elif ! logged 'are not those of commit' || ! grep -q -E "^> 100644 [0-9a-f]+[[:space:]]src/usage.h\$" "$log" ||
	[ -e "$work/corrupt/build/package/source/build" ]; then
	fail "the refusal of an object that is not what its name says: $(tail -n 20 "$log")"
else
	echo "an object that holds another's content: refused by the export's check, naming src/usage.h"
fi

log=$work/form.log
if wait $form; then
	fail "tools/package made packages that failed the check of their form"
elif ! logged 'FAIL: a check that fails' || ! logged 'The release packages fail the checks above: none is put in' ||
	[ -e "$work/form/build/release/packages" ]; then
	fail "packages that fail the check of their form: $(tail -n 20 "$log")"
else
	echo "a commit whose check of the packages' form does not pass: stopped, no package put in place"
fi
# The check fails a zip that is not Deflate at its best (bzip2).
mkdir "$work/bzip2" && (cd "$work/bzip2" && mkdir files && unzip -q "$clean"/build/release/packages/*-win64.zip -d files &&
		cd files && zip -q -r -X -Z bzip2 "../zetnum-$version-win64.zip" . && cd .. && rm -r files) ||
	fail "a zip made with bzip2"
if sh "$(dirname "$0")/check_form.sh" "$work/bzip2" "$version" >"$log" 2>&1; then
	fail "check_form.sh passed a zip made with bzip2"
elif ! logged 'not Deflate at its best'; then
	fail "check_form.sh on a zip made with bzip2: $(tail -n 20 "$log")"
else
	echo "a zip made with bzip2: refused by the check of the packages' form"
fi
log=$work/link.log
if wait $link; then
	fail "tools/package packaged a commit with a symbolic link"
elif ! logged 'The sources hold what a zip of files cannot: 120000 blob' || logged 'are not those of commit'; then
	fail "the refusal of a commit with a symbolic link: $(tail -n 20 "$log")"
else
	echo "a commit with a symbolic link: refused, for what SOURCES.ZIP cannot hold"
fi
log=$work/log

wait $configurations || failures=$((failures + $?))
cat "$work/tables.log"

finish "Release tree check"
