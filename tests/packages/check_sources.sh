#!/bin/sh
# The source archive, made from a small repository: only what git tracks at
# the commit, never untracked or ignored files, a note of the commit, and a
# clear refusal of uncommitted changes on the release path.
# Usage: check_sources.sh sources.cmake CMAKE
set -u
script=$1 cmake=$2
. "$(dirname "$0")/lib.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
repo=$work/repo zip=$work/SOURCES.ZIP note=$work/COMMIT.TXT log=$work/log

# archive FOLDER [REQUIRE_CLEAN]: makes the archive, its output in $log.
archive() {
	rm -f "$zip" "$note"
	"$cmake" -DSOURCE="$1" -DZIP="$zip" -DNOTE="$note" -DREQUIRE_CLEAN="${2-OFF}" \
		-P "$script" >"$log" 2>&1
}
archived() { unzip -Z1 "$zip" | grep -v '/$' | LC_ALL=C sort | tr '\n' ' '; }

mkdir -p "$repo/.ci" "$repo/src" "$repo/tests"
echo 'echo ci' >"$repo/.ci/run"
echo core >"$repo/.gitignore"
echo 'int a;' >"$repo/src/a.cpp"
git -C "$repo" init -q &&
	git -C "$repo" add -A &&
	git -C "$repo" -c user.name=test -c user.email=test@example.org commit -q -m fixture ||
	{ echo "FAIL: the fixture repository"; exit 1; }
commit=$(git -C "$repo" rev-parse HEAD)
echo scratch >"$repo/src/scratch.cpp"
echo dump >"$repo/tests/core"

# Untracked and ignored files beside the tracked ones.
archive "$repo" ON || fail "a clean checkout with untracked and ignored files: $(cat "$log")"
[ "$(archived)" = ".ci/run .gitignore src/a.cpp " ] || fail "archived: $(archived)"
grep -q "$commit" "$note" || fail "the note does not name commit $commit"
grep -q 'NOT A RELEASE' "$note" && fail "a clean checkout's note says it is not a release"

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
		grep -q 'is not a git checkout' "$log" || fail "$folder: $(cat "$log")"
	fi
done

finish "source archive check"
