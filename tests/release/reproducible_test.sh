#!/bin/sh
# The release packages are the same bytes from any clone of a commit.  The
# commit checked out in SOURCE_TREE is cloned twice, at paths of other depth
# and name, and tools/package makes its packages in the first; in the
# second, the commands for a clone that the FreeDOS package's COMMIT.TXT
# gives, as they are, with that COMMIT.TXT beside the clone: its files dated
# otherwise, and made in another time zone, umask, locale, number of
# parallel jobs, with other git settings and, as root, by another user, in
# an environment cleared of all but those and PATH (the first is made in
# this test's own), so that a fault of the environment that both shared
# could not pass.
# Every file of the two packages folders, and every file in the packages,
# must be the same.  So must the packages made again from the
# FreeDOS package's SOURCES.ZIP alone, by the commands its COMMIT.TXT gives,
# though it leaves out the boot floppies that the DOS kernel tests boot.
# And the comparison must be able to fail: the first clone's packages made
# again with another SOURCE_DATE_EPOCH differ, every one, while the
# programs in them stay the same; what differs is shown only when that
# fails.  SOURCE_TREE must hold its commit's files and no others: with an
# uncommitted change or an untracked file the test refuses to run, naming
# them.  Each run that makes the packages prints no line that says
# warning, error or fail.
# Usage: reproducible_test.sh SOURCE_TREE
set -u
source=${1:?usage: reproducible_test.sh source-tree}
. "$(dirname "$0")/../packages/lib.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
log=$work/log

commit=$(git -C "$source" rev-parse --verify HEAD^{commit}) ||
	{ echo "FAIL: $source is not a git checkout"; exit 1; }
# The clones hold the commit alone: a checkout whose files differ from it,
# by a change or an untracked file, is refused as the release tree refuses
# it, the files named, rather than reported reproducible untested.
cmake -DSOURCE="$source" -DRELEASE_TREE=ON -P "$(dirname "$0")/../../packaging/sources.cmake" \
	>"$log" 2>&1 || { echo "FAIL: this test makes the packages of commit $commit, not of the files in $source:
$(cat "$log")"; exit 1; }
echo "packages of commit $commit"
subject=$(git -C "$source" log -1 --format=%s "$commit")
[ -n "$subject" ] || subject=$commit # no line is left out
first=$work/one second=$work/b/second/clone-2
# Clones of their own, never sharing the source's files (the second may be
# given to another user); the second checked out by a user whose git would
# write CR LF line ends.
checkout=
for clone in "$first" "$second"; do
	git clone -q --no-hardlinks --no-checkout "$source" "$clone" &&
		git -C "$clone" $checkout checkout -q --detach "$commit" ||
		{ echo "FAIL: cloning $source"; exit 1; }
	checkout="-c core.autocrlf=true"
done
find "$second" -path "$second/.git" -prune -o -exec touch -h -d '2001-02-03 04:05:06' {} + ||
	{ echo "FAIL: dating the second clone's files"; exit 1; }
# As root (as in CI), the second is made by another user, nobody.
other_user=
if [ "$(id -u)" -eq 0 ]; then
	mkdir "$work/home" && chown -R nobody:nogroup "$work/b" "$work/home" && chmod 755 "$work" ||
		{ echo "FAIL: giving the second clone to nobody"; exit 1; }
	other_user="setpriv --reuid=nobody --regid=nogroup --clear-groups"
fi

# make_packages CLONE UMASK [-i] VARIABLE=VALUE... [COMMAND...]: the shell
# commands $route (tools/package, unless set) in CLONE, in this test's
# environment but for SOURCE_DATE_EPOCH, or with -i in one that holds
# PATH and the variables given alone, run by COMMAND; the seconds they took
# in $took.
make_packages() {
	clone=$1 mask=$2
	shift 2
	cleared=
	if [ "$1" = -i ]; then
		cleared="-i PATH=$PATH"
		shift
	fi
	start=$(date +%s)
	# $cleared is words.
	# shellcheck disable=SC2086
	if ! (cd "$clone" && umask "$mask" && env -u SOURCE_DATE_EPOCH $cleared "$@" sh -e -c "${route:-tools/package}") \
		>"$log" 2>&1; then
		echo "FAIL: ${route:-tools/package} in $clone: $(tail -n 30 "$log")"
		exit 1
	fi
	# A run that makes the packages says nothing alarming (but for the
	# commit's subject, which git checkout prints).
	if grep -v -F -e "$subject" "$log" | grep -i -w -E 'warning|error|fail(ed)?'; then
		echo "FAIL: ${route:-tools/package} in $clone made its packages with the lines above"
		exit 1
	fi
	took=$(($(date +%s) - start))
}
make_packages "$first" 022 TZ=UTC LC_ALL=C CMAKE_BUILD_PARALLEL_LEVEL=1
echo "first packages made in ${took}s"
# The FreeDOS package's COMMIT.TXT, beside the second clone, and its
# commands for a clone.
unzip -p "$first/build/release/packages/ZETNUM.ZIP" SOURCE/ZETNUM/COMMIT.TXT >"$(dirname "$second")/COMMIT.TXT" ||
	{ echo "FAIL: no COMMIT.TXT in $first/build/release/packages/ZETNUM.ZIP"; exit 1; }
route=$(tr -d '\r' <"$(dirname "$second")/COMMIT.TXT" | sed -n '/in a clone of the repository/,/from SOURCES.ZIP alone/s/^    //p')
[ -n "$route" ] || { echo "FAIL: COMMIT.TXT gives no commands for a clone"; exit 1; }
# A POSIX time zone needs no tzdata: 14 hours east of UTC.  A user's git
# settings that change what git archive writes.
printf '[core]\n\tautocrlf = true\n\tbigFileThreshold = 1\n' >"$work/gitconfig"
make_packages "$second" 002 -i TZ=ZZZ-14 LC_ALL=C.UTF-8 LANGUAGE=fr CMAKE_BUILD_PARALLEL_LEVEL=8 \
	GIT_CONFIG_GLOBAL="$work/gitconfig" HOME="$work/home" $other_user
echo "second packages made in ${took}s${other_user:+ by nobody}, by COMMIT.TXT's commands for a clone, in a cleared environment"
route=

# unpack FILE FOLDER: the files in a package, and in the zips in it.
unpack() {
	case $1 in
	*.deb) mkdir -p "$2" && dpkg-deb -x "$1" "$2/data" && dpkg-deb -e "$1" "$2/control" ;;
	*.zip | *.ZIP)
		unzip -q -o "$1" -d "$2" || return 1
		for inner in $(find "$2" -type f \( -name '*.zip' -o -name '*.ZIP' \)); do
			unpack "$inner" "$inner.files" || return 1
		done
		;;
	*) mkdir -p "$2" && cp "$1" "$2/" ;;
	esac
}

# compare A B: the two packages folders are the same; else says what
# differs, in each package, and how (diffoscope, when installed).
compare() {
	same=0
	names=$( (ls -A "$1" && ls -A "$2") | LC_ALL=C sort -u)
	for name in $names; do
		if [ ! -f "$1/$name" ] || [ ! -f "$2/$name" ]; then
			echo "differs: $name is in one folder only"
			same=1
		elif ! cmp -s "$1/$name" "$2/$name"; then
			echo "differs: $name"
			same=1
			rm -rf "$work/a" "$work/b-files"
			unpack "$1/$name" "$work/a" && unpack "$2/$name" "$work/b-files" ||
				echo "differs: $name cannot be unpacked"
			(cd "$work" && diff -r -q a b-files) | sed "s|^|differs: $name: |"
			if command -v diffoscope >/dev/null; then
				diffoscope --no-progress --text - "$1/$name" "$2/$name" | head -n 60
			fi
		fi
	done
	return $same
}

packages=build/release/packages
one=$first/$packages two=$second/$packages
[ -n "$(ls -A "$one")" ] || fail "no packages in $one"
compare "$one" "$two" >"$log" || fail "the packages of two clones differ:
$(cat "$log")"

# Both .debs are the release's, the arm64 one made by the tree inside the
# release tree too: each changelog has the release's entry for its version.
for arch in amd64 arm64; do
	set -- "$one"/zetnum_*_$arch.deb
	if [ ! -f "$1" ]; then
		fail "no $arch .deb in $one"
		continue
	fi
	version=$(dpkg-deb -f "$1" Version)
	changelog=$(dpkg-deb --fsys-tarfile "$1" | tar -x -O ./usr/share/doc/zetnum/changelog.gz | gzip -d -c)
	if ! echo "$changelog" | grep -q -x -F "  * Release $version." ||
		echo "$changelog" | grep -q -F "not a release"; then
		fail "the $arch .deb's changelog is not the release's:
$changelog"
	fi
done

# From SOURCES.ZIP alone, in the folder of the unpacked FreeDOS package's
# sources: the commands that COMMIT.TXT gives, as they are.
sources=$work/freedos/SOURCE/ZETNUM
unzip -q "$one/ZETNUM.ZIP" -d "$work/freedos" || fail "unzip ZETNUM.ZIP"
# Without the test fixtures of third parties, such as the boot floppies.
fixtures=$(unzip -Z1 "$sources/SOURCES.ZIP" | grep '^tests/dos/kernel/.*\.gz$')
[ -z "$fixtures" ] || fail "SOURCES.ZIP holds the fixtures $fixtures"
commands=$(tr -d '\r' <"$sources/COMMIT.TXT" | sed -n '/from SOURCES.ZIP alone/,/^Either way/s/^    //p')
[ -n "$commands" ] || fail "COMMIT.TXT gives no commands for SOURCES.ZIP: $(cat "$sources/COMMIT.TXT")"
start=$(date +%s)
(cd "$sources" && umask 022 && env -u SOURCE_DATE_EPOCH TZ=UTC LC_ALL=C sh -e -c "$commands") \
	>"$log" 2>&1 || fail "COMMIT.TXT's commands:
$commands
$(tail -n 30 "$log")"
echo "packages made again from SOURCES.ZIP in $(($(date +%s) - start))s"
compare "$one" "$sources/zetnum/$packages" >"$log" ||
	fail "the packages made again from SOURCES.ZIP differ from the release's:
$(cat "$log")"

# The comparison fails when a variation is left in: the time of the sources,
# here a day in 2001.
mv "$one" "$work/kept"
rm -rf "$first/build"
make_packages "$first" 022 TZ=UTC LC_ALL=C CMAKE_BUILD_PARALLEL_LEVEL=1 SOURCE_DATE_EPOCH=1000000000
if compare "$work/kept" "$one" >"$log"; then
	fail "packages made with another SOURCE_DATE_EPOCH are reported the same"
fi
# What the comparison said is shown only when it is not what it must be.
counter=0
for name in $(ls -A "$work/kept"); do
	grep -q -x "differs: $name" "$log" || counter=1
done
grep -q -E '^differs: .*(zetnum\.exe|ZETNUM\.COM|bin/zetnum) ' "$log" && counter=1
if [ $counter -eq 0 ]; then
	echo "another SOURCE_DATE_EPOCH changes all $(ls -A "$work/kept" | wc -l) files of the packages folder, and no program"
else
	fail "with another SOURCE_DATE_EPOCH, not every package changed, or a program did:
$(cat "$log")"
fi

finish "reproducibility check"
