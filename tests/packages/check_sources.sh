#!/bin/sh
# The source archive, made from a small repository: only what git tracks at
# the commit, never untracked or ignored files nor those marked
# export-ignore (a file, and a folder), a note of the commit and of the
# files left out, and a clear refusal of uncommitted changes on the release
# path.  Unpacked and made a repository of its own as the note says, it
# makes the same archive and note again, given the note, with or without
# the files left out; and refuses, given the note, files that are not the
# commit's, and a note with a figure changed, or makes what differs from
# the release.  The refusal of sources that are no checkout gives
# the note's commands.
# Usage: check_sources.sh sources.cmake CMAKE
set -u
script=$1 cmake=$2
. "$(dirname "$0")/lib.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
[ -n "${KEEP:-}" ] && trap - EXIT
repo=$work/repo zip=$work/SOURCES.ZIP note=$work/COMMIT.TXT log=$work/log

# archive FOLDER [RELEASE_TREE [REBUILD]]: makes the archive, its output in
# $log; made again, at the time the note states.
archive() {
	rm -rf "$zip" "$note" "$work/stage"
	epoch=-DEPOCH=1000000000
	[ -n "${3-}" ] && epoch=
	"$cmake" -DSOURCE="$1" -DARCHIVE="$zip" -DNOTE="$note" -DSTAGE="$work/stage" \
		$epoch -DVERSION=1.0 -DRELEASE=ON -DRELEASE_TREE="${2-OFF}" \
		-DREBUILD="${3-}" -P "$script" >"$log" 2>&1
}
archived() { unzip -Z1 "$zip" | grep -v '/$' | LC_ALL=C sort | tr '\n' ' '; }

mkdir -p "$repo/.ci" "$repo/src" "$repo/tests/third"
echo 'echo ci' >"$repo/.ci/run"
chmod 755 "$repo/.ci/run"
echo core >"$repo/.gitignore"
echo 'int a;' >"$repo/src/a.cpp"
printf 'tests/disk.gz export-ignore\ntests/third export-ignore\n' >"$repo/.gitattributes"
echo disk >"$repo/tests/disk.gz"
echo boot >"$repo/tests/third/boot.img"
git -C "$repo" init -q &&
	git -C "$repo" add -A &&
	git -C "$repo" -c user.name=test -c user.email=test@example.org commit -q -m fixture ||
	{ echo "FAIL: the fixture repository"; exit 1; }
commit=$(git -C "$repo" rev-parse HEAD)
echo scratch >"$repo/src/scratch.cpp"
echo dump >"$repo/tests/core"

# Untracked and ignored files beside the tracked ones: never archived; on
# the release path the untracked one is refused, named, and the ignored one
# is not.  The tree is made without a trace in the repository.
objects=$(git -C "$repo" count-objects -v)
if archive "$repo" ON; then
	fail "an untracked file was not refused on the release path"
else
	grep -q -F '?? src/scratch.cpp' "$log" || fail "the refusal does not name the untracked file: $(cat "$log")"
fi
archive "$repo" || fail "a checkout with untracked and ignored files: $(cat "$log")"
[ "$(archived)" = ".ci/run .gitattributes .gitignore src/a.cpp " ] || fail "archived: $(archived)"
rm "$repo/src/scratch.cpp"
archive "$repo" ON || fail "a clean checkout with an ignored file: $(cat "$log")"
[ "$(archived)" = ".ci/run .gitattributes .gitignore src/a.cpp " ] || fail "archived: $(archived)"
[ "$(git -C "$repo" count-objects -v)" = "$objects" ] || fail "objects were written to the repository"
grep -q "$commit" "$note" || fail "the note does not name commit $commit"
[ "$(sed -n '/left out of SOURCES.ZIP:$/,/^[^ ]/s/^    //p' "$note")" = "tests/disk.gz
tests/third/boot.img" ] || fail "the note does not name the files left out: $(cat "$note")"
grep -q 'NOT A RELEASE' "$note" && fail "a clean checkout's note says it is not a release"
[ "$(unzip -Z "$zip" .ci/run | cut -c 1-10)" = -rwxr-xr-x ] || fail "the program .ci/run: $(unzip -Z "$zip" .ci/run)"

# The archive unpacked and made a repository as the note says, at once
# and with a file changed.
mv "$zip" "$work/release.zip" && mv "$note" "$work/release.txt" || fail "keeping the archive"
import=$(sed -n 's/^    \(git init .*\)$/\1/p' "$work/release.txt")
[ -n "$import" ] || fail "the note gives no commands to make a repository: $(cat "$work/release.txt")"
mkdir "$work/unpacked" && unzip -q "$work/release.zip" -d "$work/unpacked" &&
	(cd "$work/unpacked" && eval "$import") || fail "the note's commands: $import"
tree=$(sed -n 's/^    tree   //p' "$work/release.txt")
[ "$tree" = "$(git -C "$work/unpacked" rev-parse HEAD^{tree})" ] ||
	fail "the note's tree $tree is not that of the unpacked archive"
# With the files left out put back, as a clone would have them, too.
for again in unpacked 'with the files left out put back'; do
	if [ "$again" != unpacked ]; then
		cp -R "$repo/tests" "$work/unpacked/" && git -C "$work/unpacked" add -A &&
			git -C "$work/unpacked" -c user.name=test -c user.email=test@example.org commit -q -m fixtures ||
			fail "putting back the files left out"
	fi
	archive "$work/unpacked" ON "$work/release.txt" || fail "made again, $again: $(cat "$log")"
	cmp -s "$zip" "$work/release.zip" || fail "made again, $again, the archive differs"
	cmp -s "$note" "$work/release.txt" ||
		fail "made again, $again, the note differs: $(diff "$work/release.txt" "$note")"
done

# Each figure of the note changed, as a hand could: the note is refused,
# with what the refusal says, or what is made again differs from the
# release; and what it says of packages that are not a release, and DOS
# line ends, change nothing.  A case a line: what#sed script#what follows.
other=0123456789abcdef0123456789abcdef01234567
while IFS='#' read -r what edit expected; do
	sed "$edit" "$work/release.txt" >"$work/changed.txt"
	if cmp -s "$work/changed.txt" "$work/release.txt"; then
		fail "$what: the edit changes nothing"
	elif archive "$work/unpacked" ON "$work/changed.txt"; then
		cmp -s "$zip" "$work/release.zip" && cmp -s "$note" "$work/release.txt"
		case $expected:$? in
		same:0 | differs:1) ;;
		same:1) fail "$what: made again other than the release: $(diff "$work/release.txt" "$note")" ;;
		differs:0) fail "$what: made again the same as the release" ;;
		*) fail "$what: not refused" ;;
		esac
	elif [ "$expected" = same ] || [ "$expected" = differs ] || ! logged "$expected"; then
		fail "$what: $(cat "$log")"
	fi
done <<EOF
the commit#s/^    commit $commit$/    commit $other/#is not the COMMIT.TXT that the release
the commit to check out#s/checkout $commit$/checkout $other/#is not the COMMIT.TXT that the release
the commit, on both its lines#s/$commit/$other/#differs
the tree#s/^    tree   .*/    tree   $other/#are not those of the release
the time#s/SOURCE_DATE_EPOCH=1000000000$/SOURCE_DATE_EPOCH=1000000001/#is not the COMMIT.TXT that the release
its date#s/01:46:40 UTC/01:46:41 UTC/#is not the COMMIT.TXT that the release
the time and its date#s/=1000000000$/=1000000001/;s/01:46:40 UTC/01:46:41 UTC/#differs
the time twice#s/^    git checkout .*/&\n    SOURCE_DATE_EPOCH=1000000000 tools\/package/#states a SOURCE_DATE_EPOCH on a line of its own, once
the files left out#/^    tests\/disk.gz$/d#differs
not a release#s/^(.*)\.$/&\n\nNOT A RELEASE: these packages, of version 1.0~dev, were made by a tree\nother than the release tree./#same
DOS line ends#s/$/\r/#same
EOF

echo 'int c;' >"$work/unpacked/src/a.cpp"
git -C "$work/unpacked" -c user.name=test -c user.email=test@example.org commit -q -a -m changed
if archive "$work/unpacked" ON "$work/release.txt"; then
	fail "files of another tree were archived as the note's commit"
else
	logged 'are not those of the release' || fail "the refusal of another tree: $(cat "$log")"
fi

# A tracked file changed: refused on the release path, else the commit's
# content archived and the change noted.
echo 'int b;' >"$repo/src/a.cpp"
if archive "$repo" ON; then
	fail "uncommitted changes were not refused"
else
	grep -q 'uncommitted changes' "$log" && grep -q 'src/a.cpp' "$log" ||
		fail "the refusal does not say what is uncommitted: $(cat "$log")"
fi
archive "$repo" || fail "uncommitted changes outside a release: $(cat "$log")"
[ "$(unzip -p "$zip" src/a.cpp)" = 'int a;' ] || fail "the archive holds the working file, not the commit's"
grep -q 'NOT A RELEASE' "$note" && grep -q 'src/a.cpp' "$note" ||
	fail "the note does not say what is uncommitted: $(cat "$note")"

# Not the top of a checkout: a folder inside one, and a folder outside any.
mkdir "$work/plain"
for folder in "$repo/src" "$work/plain"; do
	if archive "$folder"; then
		fail "$folder is archived"
	else
		logged 'is not a git checkout' && grep -q -F "$import" "$log" ||
			fail "$folder: $(cat "$log")"
	fi
done

finish "source archive check"
