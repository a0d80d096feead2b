#!/bin/sh
# The package targets: each alone makes exactly its package and SHA256SUMS
# in an empty packages folder; run again, it replaces its package and leaves
# the other files there.  A run that fails, late or early, leaves the folder
# as it was, down to its files' inodes and times.  The failures are made by
# running the targets' script with one input made bad: a .deb name that
# CPack does not make (the last step fails, after the zips are made), a
# zetnum.exe that is not there (the first check fails), and a
# SOURCE_DATE_EPOCH other than the one the tree was configured with.
# Usage: check_targets.sh TREE CMAKE make_packages.cmake TARGET=PACKAGE... -- SCRIPT_ARGS...
set -u
tree=$1 cmake=$2 script=$3
shift 3
. "$(dirname "$0")/lib.sh"
folder=$tree/packages stage=$tree/packaging/stage/check_targets log=$tree/packaging/check_targets.log
pairs=
while [ $# -gt 0 ] && [ "$1" != -- ]; do
	pairs="$pairs $1"
	shift
done
shift

all=
for pair in $pairs; do
	target=${pair%%=*} package=${pair#*=}
	all=$all${all:+,}${target#package_}
	rm -rf "$folder"
	"$cmake" --build "$tree" --target "$target" >"$log" 2>&1 ||
		fail "$target failed: $(tail -n 20 "$log")"
	found=$(ls -A "$folder" 2>&1 | LC_ALL=C sort)
	[ "$found" = "$(printf '%s\n' "$package" SHA256SUMS | LC_ALL=C sort)" ] || fail "$target made:
$found
and not $package alone with SHA256SUMS"
done

# The last target again, in a folder with another file.
echo 'not a package' >"$folder/OLD.TXT"
inode() { ls -i "$folder/$package" | cut -d ' ' -f 1; }
first=$(inode)
"$cmake" --build "$tree" --target "$target" >"$log" 2>&1 ||
	fail "$target again failed: $(tail -n 20 "$log")"
[ "$(inode)" != "$first" ] || fail "$target again did not replace $package"
found=$(ls -A "$folder" | LC_ALL=C sort | tr '\n' ' ')
[ "$found" = "$(printf '%s\n' OLD.TXT "$package" SHA256SUMS | LC_ALL=C sort | tr '\n' ' ')" ] ||
	fail "$target in a folder with OLD.TXT left: $found"

# The folder as it is: its files with their inodes, sizes, times and sums.
state() { (cd "$folder" && ls -A -i -l --time-style=full-iso . && sha256sum -- *) 2>&1; }
before=$(state)
failing() {
	what=$1
	shift
	if "$cmake" "$@" -DSTAGE="$stage" -P "$script" >"$log" 2>&1; then
		fail "$what: the run did not fail"
	fi
	[ "$(state)" = "$before" ] || fail "$what: the folder was changed:
$(state)
where it was:
$before"
}
failing "all packages, the last failing" "$@" -DPACKAGES="$all" -DALL=ON -DDEB=none.deb
grep -q none.deb "$log" || fail "the late failure does not say why: $(cat "$log")"
case ,$all, in
*,windows,*)
	failing "the Windows zip of a missing zetnum.exe" "$@" -DPACKAGES=windows \
		-DEXE="$tree/no/zetnum.exe"
	grep -q 'no/zetnum.exe, which is missing' "$log" ||
		fail "the early failure does not say why: $(cat "$log")"
	;;
esac
failing "a SOURCE_DATE_EPOCH set after the tree was configured" -E env SOURCE_DATE_EPOCH=1 \
	"$cmake" "$@" -DPACKAGES=deb
grep -q 'SOURCE_DATE_EPOCH is 1, but' "$log" ||
	fail "the changed SOURCE_DATE_EPOCH is not named: $(cat "$log")"
rm -rf "$stage"

finish "package targets check"
