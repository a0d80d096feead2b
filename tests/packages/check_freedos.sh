#!/bin/sh
# The FreeDOS package: its layout, 8.3 upper-case names, the form of its
# zip and of SOURCES.ZIP (lib.sh's zip_form), the tested image,
# DOS text files, a text about ZETNUM.COM, the sources that git tracks at
# the commit that the package names but for those marked export-ignore,
# and the LSM record.  Those sources, without the boot floppies of the DOS
# kernel tests, configure without those tests, saying so in one line; with
# ZETNUM_REQUIRE_ALL (checked in a tree that has it, so that every tool is
# there), they fail at once in one line naming them.
# Usage: check_freedos.sh ZETNUM.ZIP ZETNUM.COM VERSION SOURCE_TREE CMAKE REQUIRE_ALL (1 or 0)
set -u
zip=$1 com=$2 version=$3 source=$4 cmake=$5 require_all=$6
. "$(dirname "$0")/lib.sh"
package "$zip"
expected="APPINFO/ZETNUM.LSM
BIN/ZETNUM.COM
DOC/ZETNUM/LICENSE.TXT
DOC/ZETNUM/ZETNUM.TXT
SOURCE/ZETNUM/COMMIT.TXT
SOURCE/ZETNUM/SOURCES.ZIP"
names=$(zip_names "$zip")
[ "$names" = "$expected" ] || fail "layout:
$names"
for name in $names; do
	echo "$name" | tr '/' '\n' | grep -v -q -E '^[A-Z0-9_-]{1,8}(\.[A-Z0-9_-]{1,3})?$' &&
		fail "not 8.3 upper case: $name"
done
zip_form "$zip" MS-DOS

unzip -q "$zip" -d "$work" || fail "unzip"
cmp -s "$work/BIN/ZETNUM.COM" "$com" || fail "BIN/ZETNUM.COM is not the tested image $com"
for text in APPINFO/ZETNUM.LSM DOC/ZETNUM/ZETNUM.TXT DOC/ZETNUM/LICENSE.TXT \
	SOURCE/ZETNUM/COMMIT.TXT; do
	is_dos_text "$work/$text" || fail "$text has no CR LF line ends"
done
about "$work/DOC/ZETNUM/ZETNUM.TXT" ZETNUM.COM zetnum.exe cmd.exe Windows

sources=$work/SOURCE/ZETNUM/SOURCES.ZIP
unzip -tq "$sources" >/dev/null || fail "SOURCES.ZIP is broken"
zip_form "$sources" Unix
note=$(tr -d '\r' <"$work/SOURCE/ZETNUM/COMMIT.TXT")
commit=$(echo "$note" | sed -n 's/^ *commit \([0-9a-f]\{40\}\)$/\1/p')
tree=$(echo "$note" | sed -n 's/^ *tree *\([0-9a-f]\{40\}\)$/\1/p')
# The time, on the one line that states it, which the rebuild reads.
[ "$(echo "$note" | grep -c SOURCE_DATE_EPOCH=)" -eq 1 ] &&
	echo "$note" | grep -q -x -E 'Every file in the packages carries its time, SOURCE_DATE_EPOCH=[0-9]+' ||
	fail "COMMIT.TXT does not state its SOURCE_DATE_EPOCH once, on its line: $note"
# The files of the commit but for those git archive leaves out
# (export-ignore), which COMMIT.TXT names; its tree is git's of these files.
if git -C "$source" cat-file -e "$commit^{commit}" 2>/dev/null; then
	shipped=$(GIT_ATTR_NOSYSTEM=1 git -C "$source" archive --format=tar "$commit" | tar -t | grep -v '/$' | LC_ALL=C sort)
	[ "$(unzip -Z1 "$sources" | grep -v '/$' | LC_ALL=C sort)" = "$shipped" ] ||
		fail "SOURCES.ZIP does not hold the files of commit $commit that git archive writes"
	printf '%s\n' "$shipped" >"$work/shipped"
	left_out=$(git -C "$source" ls-tree -r --name-only "$commit" | LC_ALL=C sort |
		LC_ALL=C comm -23 - "$work/shipped")
	[ "$(echo "$note" | sed -n '/left out of SOURCES.ZIP:$/,/^[^ ]/s/^    //p')" = "$left_out" ] ||
		fail "COMMIT.TXT does not name the files left out: $left_out"
	mkdir "$work/files" && unzip -q "$sources" -d "$work/files" && git -C "$work/files" init -q &&
		git -C "$work/files" add -A || fail "making a repository of the files of SOURCES.ZIP"
	[ "$tree" = "$(git -C "$work/files" write-tree)" ] ||
		fail "COMMIT.TXT's tree $tree is not git's tree of the files of SOURCES.ZIP"
else
	fail "COMMIT.TXT names no commit of $source: $commit"
fi
fixtures="tests/dos/kernel/freedos-boot-1440k.img.gz tests/dos/kernel/msdos4-1440k.img.gz"
for fixture in $fixtures; do
	[ -e "$work/files/$fixture" ] && fail "SOURCES.ZIP holds $fixture"
done
named=$(echo $fixtures | sed 's/ / and /')
left="-- Left out the DOS kernel tests, for want of $named: "
"$cmake" -S "$work/files" -B "$work/plain" >"$work/log" 2>&1 ||
	fail "the sources of SOURCES.ZIP do not configure: $(tail -n 20 "$work/log")"
[ "$(grep -c -F -- "$left" "$work/log")" -eq 1 ] || fail "configured: $(cat "$work/log")"
if [ "$require_all" = 1 ]; then
	if "$cmake" -S "$work/files" -B "$work/all" -DZETNUM_REQUIRE_ALL=ON >"$work/log" 2>&1; then
		fail "the sources of SOURCES.ZIP configure with ZETNUM_REQUIRE_ALL"
	else
		grep -q -x -F "   No $named for the DOS kernel tests: they are in a clone of the repository, and not in SOURCES.ZIP" \
			"$work/log" || fail "with ZETNUM_REQUIRE_ALL: $(cat "$work/log")"
	fi
fi

lsm=$(tr -d '\r' <"$work/APPINFO/ZETNUM.LSM")
[ "$(echo "$lsm" | head -n 1)" = Begin3 ] || fail "LSM does not begin with Begin3"
[ "$(echo "$lsm" | tail -n 1)" = End ] || fail "LSM does not end with End"
field() { echo "$lsm" | sed -n "s/^$1: *//p"; }
for f in Title Version Entered-date Description Keywords Author Maintained-by Platforms \
	Copying-policy; do
	[ "$(echo "$lsm" | grep -c "^$f:")" -eq 1 ] && [ -n "$(field "$f")" ] ||
		fail "LSM field $f missing, empty or repeated"
done
[ "$(field Version)" = "$version" ] || fail "LSM version $(field Version), build $version"
[ "$(field Author)" = "the ZETNUM developers" ] || fail "LSM author $(field Author)"
echo "$lsm" | sed '1d;$d' | grep -v -q -E '^[A-Z][A-Za-z-]*: ' && fail "LSM line not Field: value"
field Entered-date | grep -q -E '^[0-9]{4}-[0-9]{2}-[0-9]{2}$' || fail "LSM date $(field Entered-date)"

finish "FreeDOS package check"
