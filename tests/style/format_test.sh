#!/bin/sh
# Every C++ file of the source tree is as clang-format MAJOR, with the
# repository's .clang-format, would make it; it lists each file that it
# would change.  Another major version of clang-format lays out some C++
# otherwise, so one of another is refused.  In a git checkout the files are
# those that git tracks; in sources that are none (an unpacked SOURCES.ZIP)
# every one of the tree, but for build trees (a folder with a
# CMakeCache.txt).  The DOS image's headers (platform/dos/*.h) are the
# assembler's, not C++, and keep their own layout; any C++ file there is
# read.
# Usage: format_test.sh SOURCE_TREE CLANG_FORMAT MAJOR
set -u
source=${1:?usage: format_test.sh source-tree clang-format major} clang_format=${2:?} major=${3:?}
cd "$source" || exit 1

version=$("$clang_format" --version 2>/dev/null | sed -n 's/.*version \([0-9][0-9.]*\).*/\1/p')
if [ "${version%%.*}" != "$major" ]; then
	echo "FAIL: $clang_format is clang-format ${version:-of no version}, not $major," \
		"whose layout the style is: install Debian's clang-format-$major"
	exit 1
fi

cpp='\.(cpp|cc|cxx|h|hh|hpp)$'
if [ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$(pwd -P)" ]; then
	from="tracked by git"
	files=$(git ls-files | grep -E "$cpp")
else
	from="of the tree (no git checkout)"
	files=$(find . -name .git -prune -o -type d -exec test -e '{}/CMakeCache.txt' ';' -prune -o \
		-type f -print | sed 's|^\./||' | grep -E "$cpp")
fi
files=$(echo "$files" | grep -v '^platform/dos/[^/]*\.h$' | LC_ALL=C sort)
[ -n "$files" ] || { echo "FAIL: no C++ files in $source"; exit 1; }
unformatted=
for f in $files; do
	[ -e "$f" ] || continue # removed, and not yet committed
	"$clang_format" --style=file "$f" | cmp -s - "$f" || unformatted="$unformatted $f"
done
if [ -n "$unformatted" ]; then
	echo "FAIL: not formatted (clang-format -i these):$unformatted"
	exit 1
fi
echo "$(echo "$files" | wc -l) C++ files $from formatted as clang-format $version formats them"
