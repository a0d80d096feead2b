#!/bin/sh
# The package targets: each alone makes exactly its package and SHA256SUMS
# in an empty packages folder; run again, it replaces its package and leaves
# the other files there, out of SHA256SUMS, named in a warning: a file that
# is no package, and a package made with another time of the sources.
# CPack's own targets make nothing and name the targets to build.  A run
# that fails, late or early, leaves the folder as it was, down to its
# files' inodes and times.  The failures are made by
# running the targets' script with one input made bad: a .deb name that
# CPack does not make (the last step fails, after the zips are made), a
# zetnum.exe that is not there (the first check fails), a
# SOURCE_DATE_EPOCH other than the one the tree was configured with, on
# the release path, sources that are no checkout (a folder inside one), and
# the release's packages asked for off the release path.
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

# The last target again, in a folder with another file; and, when the tree
# makes more than one package, with the first target's package as made at
# another time of the sources.
echo 'not a package' >"$folder/OLD.TXT"
others=OLD.TXT
first_pair=${pairs# }
first_pair=${first_pair%% *}
first_target=${first_pair%%=*} stale=${first_pair#*=}
if [ "$stale" != "$package" ]; then
	env -u SOURCE_DATE_EPOCH "$cmake" "$@" -DPACKAGES="${first_target#package_}" -DEPOCH=1000000000 \
		-DSTAGE="$stage" -P "$script" >"$log" 2>&1 || fail "$stale of another time: $(tail -n 20 "$log")"
	others="$others $stale"
fi
inode() { ls -i "$folder/$package" | cut -d ' ' -f 1; }
first=$(inode)
"$cmake" --build "$tree" --target "$target" >"$log" 2>&1 ||
	fail "$target again failed: $(tail -n 20 "$log")"
[ "$(inode)" != "$first" ] || fail "$target again did not replace $package"
found=$(ls -A "$folder" | LC_ALL=C sort | tr '\n' ' ')
[ "$found" = "$(printf '%s\n' $others "$package" SHA256SUMS | LC_ALL=C sort | tr '\n' ' ')" ] ||
	fail "$target in a folder with $others left: $found"
[ "$(awk '{ print $2 }' "$folder/SHA256SUMS")" = "$package" ] ||
	fail "SHA256SUMS lists more than $package, with $others beside it: $(cat "$folder/SHA256SUMS")"
for other in $others; do
	grep -q "SHA256SUMS leaves out.*$other" "$log" || fail "no warning names $other: $(tail -n 20 "$log")"
done

# CPack's own targets: they refuse, name the package targets and make nothing.
listing() { (cd "$tree" && ls -A . packaging packages) 2>&1; }
before=$(listing)
for stock in package package_source; do
	if "$cmake" --build "$tree" --target $stock >"$log" 2>&1; then
		fail "$stock did not refuse"
	fi
	grep -q "no CPack $stock target: .*$target" "$log" || fail "$stock: $(tail -n 20 "$log")"
	[ "$(listing)" = "$before" ] || fail "$stock made files: $(listing)"
done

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
	logged 'no/zetnum.exe, which is missing' ||
		fail "the early failure does not say why: $(cat "$log")"
	;;
esac
failing "a SOURCE_DATE_EPOCH set after the tree was configured" -E env SOURCE_DATE_EPOCH=1 \
	"$cmake" "$@" -DPACKAGES=deb
grep -q 'SOURCE_DATE_EPOCH is 1, but' "$log" ||
	fail "the changed SOURCE_DATE_EPOCH is not named: $(cat "$log")"
failing "the release path's sources that are no checkout" "$@" -DPACKAGES=deb -DRELEASE_TREE=ON \
	-DSOURCE="$tree/packaging"
logged 'is not a git checkout' ||
	fail "the refusal of sources that are no checkout does not say why: $(cat "$log")"
failing "the release's packages off the release path" "$@" -DPACKAGES=deb -DRELEASE=ON
grep -q 'RELEASE=ON needs -DRELEASE_TREE=ON' "$log" ||
	fail "the refusal of the release's packages off the release path: $(cat "$log")"
rm -rf "$stage"

finish "package targets check"
