#!/bin/sh
# Every C++ file of the source tree is as clang-format, with the
# repository's .clang-format, would make it; it lists each file that it
# would change.  The DOS image's headers are the assembler's, not C++, and
# keep their own layout.
# Usage: format_test.sh SOURCE_TREE CLANG_FORMAT
set -u
source=${1:?usage: format_test.sh source-tree clang-format} clang_format=${2:?}
cd "$source" || exit 1
files=$(find src platform tests bench \( -name '*.cpp' -o -name '*.h' \) ! -path 'platform/dos/*' |
	LC_ALL=C sort)
[ -n "$files" ] || { echo "FAIL: no C++ files in $source"; exit 1; }
unformatted=
for f in $files; do
	"$clang_format" --style=file "$f" | cmp -s - "$f" || unformatted="$unformatted $f"
done
if [ -n "$unformatted" ]; then
	echo "FAIL: not formatted (clang-format -i these):$unformatted"
	exit 1
fi
echo "$(echo "$files" | wc -l) files formatted"
