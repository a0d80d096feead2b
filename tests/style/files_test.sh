#!/bin/sh
# The C++ files that format_test.sh reads: in a checkout every one that git
# tracks, in any folder (the DOS image's too, but for its assembler
# headers), and no untracked one; in sources that are no
# checkout every one but those of a build tree.  In a small tree of its
# own, with one badly laid out file of each kind.
# Usage: files_test.sh SOURCE_TREE WORK_FOLDER CLANG_FORMAT MAJOR
set -u
source=${1:?usage: files_test.sh source-tree work-folder clang-format major} work=${2:?}
clang_format=${3:?} major=${4:?}
status=0
fail() {
	echo "FAIL: $*"
	status=1
}
bad='int  f( ){return 1;}'

rm -rf "$work"
mkdir -p "$work/tree/src" "$work/tree/tools/deep" "$work/tree/platform/dos" "$work/tree/build/t"
cd "$work/tree" || exit 1
cp "$source/.clang-format" .
echo 'int f();' >src/good.h
echo "$bad" >tools/deep/tracked.cc            # outside the folders of the sources
echo "$bad" >platform/dos/dos.h               # the assembler's, left alone
echo "$bad" >platform/dos/helper.cpp          # C++ beside them
echo "$bad" >scratch.cpp                      # untracked
: >build/t/CMakeCache.txt
echo "$bad" >build/t/generated.h             # a build tree's
cat >.gitignore <<END
scratch.cpp
build/
END
git init -q . && git add .clang-format .gitignore src tools platform &&
	git -c user.name=test -c user.email=test@example.org -c commit.gpgsign=false commit -q -m files || exit 1

# expect WHAT LISTED: format_test.sh fails, listing exactly LISTED.
expect() {
	out=$(sh "$source/tests/style/format_test.sh" "$work/tree" "$clang_format" "$major" 2>&1) &&
		fail "$1: format_test.sh passed: $out"
	listed="FAIL: not formatted (clang-format -i these): $2"
	[ "$out" = "$listed" ] || fail "$1: format_test.sh said \"$out\", not \"$listed\""
}
expect "in a checkout" "platform/dos/helper.cpp tools/deep/tracked.cc"
rm -rf .git
expect "in no checkout" "platform/dos/helper.cpp scratch.cpp tools/deep/tracked.cc"
[ $status -ne 0 ] || echo "the files of a checkout and of sources that are none, read"
exit $status
