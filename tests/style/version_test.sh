#!/bin/sh
# A clang-format of another major version than the style's is refused, in
# a message naming both: by format_test.sh, and by zetnum_tools(... MAJOR)
# when a tree is configured, which fails with ZETNUM_REQUIRE_ALL and else
# leaves the part out in one line.  One of the style's version is taken.
# The clang-formats here only print their version.
# Usage: version_test.sh SOURCE_TREE WORK_FOLDER CMAKE MAJOR
set -u
source=${1:?usage: version_test.sh source-tree work-folder cmake major} work=${2:?} cmake=${3:?}
major=${4:?}
other=$((major + 1))
status=0
fail() {
	echo "FAIL: $*"
	status=1
}

rm -rf "$work"
mkdir -p "$work/right" "$work/wrong" "$work/project"
# Each as clang-format-MAJOR, the name looked for first.
printf '#!/bin/sh\necho "Debian clang-format version %s.0.6"\n' "$major" >"$work/right/clang-format-$major"
printf '#!/bin/sh\necho "Debian clang-format version %s.0.6"\n' "$other" >"$work/wrong/clang-format-$major"
chmod +x "$work/right/clang-format-$major" "$work/wrong/clang-format-$major"
wrong=$work/wrong/clang-format-$major

out=$(sh "$source/tests/style/format_test.sh" "$source" "$wrong" "$major" 2>&1) &&
	fail "format_test.sh took clang-format $other.0.6"
expected="FAIL: $wrong is clang-format $other.0.6, not $major,"
case $out in
"$expected"*) ;;
*) fail "format_test.sh said \"$out\", not \"$expected ...\"" ;;
esac

cat >"$work/project/CMakeLists.txt" <<END
cmake_minimum_required(VERSION 3.25)
project(version_test NONE)
include("$source/cmake/tools.cmake")
zetnum_tools(style "the style test" clang-format-$major PROGRAMS clang-format MAJOR $major)
message(STATUS "style: \${style}")
END
# configure NAME PATH [ARGS...]: configures the project in a tree of its
# own, with PATH first on the PATH; the output in NAME.log.
configure() {
	name=$1 path=$2
	shift 2
	PATH="$path:$PATH" "$cmake" -S "$work/project" -B "$work/$name" "$@" >"$work/$name.log" 2>&1
}
has() {
	grep -q -F -x -e "$2" "$work/$1.log" || fail "$1: no line \"$2\" in:" "$(cat "$work/$1.log")"
}
because="clang-format $major ($wrong is version $other.0.6)"
# Named for the version, it is not mended by installing Debian's.
advice="$wrong shadows Debian's: remove it, or put /usr/bin first in PATH, and install Debian's clang-format-$major"
configure required "$work/wrong" -DZETNUM_REQUIRE_ALL=ON &&
	fail "with ZETNUM_REQUIRE_ALL, clang-format $other.0.6 was taken"
has required "   No $because for the style test: $advice"
configure optional "$work/wrong" || fail "without ZETNUM_REQUIRE_ALL, the configure failed"
has optional "-- Left out the style test, for want of $because: $advice"
has optional "-- style: OFF"
configure right "$work/right" -DZETNUM_REQUIRE_ALL=ON || fail "clang-format $major.0.6 was refused"
has right "-- style: ON"
if grep -q 'Left out' "$work/right.log"; then
	fail "clang-format $major.0.6 was left out: $(cat "$work/right.log")"
fi
[ $status -ne 0 ] || echo "clang-format $other.0.6 refused, $major.0.6 taken"
exit $status
