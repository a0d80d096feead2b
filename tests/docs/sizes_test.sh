#!/bin/sh
# The sizes and limits that the documents state of a program or package are
# those of the build.  A figure is a number with a size unit (bytes, byte,
# -byte, B, K, KiB, KB, kB, MiB, MB, GB, GiB, kilobytes, megabytes), the
# unit also at the start of the next line, or one after "limit" or "limit
# of" (bytes).  Every figure on a line that names a
# program or package of the build, or whose line before it does (a blank
# line names nothing), must be the size or the limit of one that is named
# there, or one of the figures below that are no program's; else it fails,
# naming the file, the line and the figure.  So a figure that the build
# does not check (measured elsewhere, or stale) cannot stay in a document:
# measured figures are printed by tools/figures.  The build here is what a
# tree always builds, the test's arguments: ZETNUM.COM, zetnum and, where
# the tree has it, zetnum.exe.  The packages and the Arm program are made
# only by other tests, and zetnum on the C library by other trees, so a
# size stated of them fails wherever it is (tools/figures sizes prints
# them).
#
# A line names:
#   the DOS image      by ZETNUM.COM, "image" or dos_image_limit: its size
#                      and its limit;
#   zetnum for Linux   by `zetnum` as a word (or in a path: build/x/zetnum),
#                      "no C library", "Linux program" or linux_size_limit:
#                      the program's size and the limit;
#   zetnum.exe         by that name: its size;
#   a package          by .deb, .zip, ZIP, "package" (one, not "packages")
#                      or "release packages": none;
#   a program          by "program" (one), "binary" or "executable": any of
#                      the above, where no other is named.
# The limits are read from the CMake sources, set(dos_image_limit <bytes>)
# and set(linux_size_limit <bytes>), where the build reads them.  Bytes and
# the binary units (K, KiB, MiB) must be exact; the decimal ones (KB, MB, GB)
# must be the size rounded to the digits given ("about 237 KB").
#
# Before the documents, the test runs its rule on a fixture made from the
# build's own figures: a line with a size one byte too many, one with a
# limit one byte short, one with the Linux limit a KiB over, one with the
# size wrapped onto the next line, one with its unit wrapped onto the next
# line, one with the size in B, one with a figure "below its limit", and
# lines that must pass (the right figures, and figures that are no
# program's, one of them wrapped too); it must fail naming each bad line,
# and only those.
#
# Usage: sizes_test.sh SOURCE_TREE [KIND=FILE...]
#   KIND is com (ZETNUM.COM), linux (zetnum with no C library) or exe
#   (zetnum.exe); a FILE that is not there is left out, and a figure only
#   it could check fails.
set -u
source=${1:?usage: sizes_test.sh source-tree [kind=file...]}
shift
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The figures that are no program's, each a pattern in which # stands for
# the figure, matched on its line run on from the line before it, with the
# reason.  A figure inside a match is not checked.
cat >"$work/excused" <<'EOF'
(^|[^0-9.,])0[ -]bytes?	an empty file, as a test's input, is no build's size
[0-9]+-byte frame	a depth on the stack: tools/figures stack
# (deep|below (the |its |DOS's )?(SP|caller|stack|frame))	a depth on the stack: tools/figures stack
# of (junk|stack|the caller's stack|their own)	a depth on the stack: tools/figures stack
interrupt's #	a depth on the stack: tools/figures stack
STACK_NEED[^0-9]*#	the stack's budget, which the image holds and the kernel tier checks: tools/figures stack
blocks? (of|from)( any| at least| about)? #	a memory block that DOS gives the image, not its size
# \([0-9]+ paragraphs\)	a memory block, in bytes and paragraphs
(paragraphs?|blocks?)[^.;]* to #	memory blocks that the image is run in, not its size
64 KiB	the most that a .COM program may take, DOS's bound, not this program's size
1\.44 MB	a floppy's size: the boot floppies of the kernel tier
# (of )?(address space|memory)	memory, or an address space: the machine's, not a program's size
push(es|ed)? #	what code pushes: a depth on the stack, tools/figures stack
[0-9.]+ Gi?B	no program or package here comes near a GB: address ranges and installs
EOF

# The build's figures, one a line: "<kind> <bytes> <file, or the limit's name>".
values=$work/values
: >"$values"
limit() {
	found=$(find "$source" -path "$source/build" -prune -o -path "$source/.git" -prune -o \
		\( -name CMakeLists.txt -o -name '*.cmake' \) -type f \
		-exec grep -H -E "^[[:space:]]*set\($1 [0-9]+\)" {} + 2>/dev/null)
	[ "$(echo "$found" | grep -c .)" -eq 1 ] ||
		{ fail "set($1 <bytes>) is not once in the CMake sources of $source: $found"; return; }
	echo "$2 $(echo "$found" | sed 's/.*set([a-z_]* \([0-9]*\)).*/\1/') $1" >>"$values"
}
limit dos_image_limit dos
limit linux_size_limit linux
for arg in "$@"; do
	kind=${arg%%=*} file=${arg#*=}
	case $kind in
	com | linux | exe)
		[ -f "$file" ] && echo "$kind $(wc -c <"$file") $file" >>"$values" ;;
	*) fail "no kind of file $kind (com, linux or exe)" ;;
	esac
done
sed 's/^com /dos /' "$values" >"$values.kinds" && mv "$values.kinds" "$values"
grep -v '_limit$' "$values" | grep -q '^dos ' || fail "no ZETNUM.COM to check the documents against"

# check FILE...: the figures of each file against the build's; prints a
# FAIL line for each that is not the build's and not excused.
check() {
	awk -v values="$values" -v excused="$work/excused" '
	BEGIN {
		unit = "(bytes?|B|K|KiB|KB|kB|MiB|MB|GB|GiB|kilobytes?|megabytes?)"
		fig = "[0-9][0-9,]*(\\.[0-9]+)?(-byte|[ -]?" unit ")"
		lim = "limit( of)? [0-9][0-9,]*"
		while ((getline line < values) > 0) {
			split(line, f, " ")
			n[f[1]]++
			v[f[1], n[f[1]]] = f[2]
			# A file by its name, zetnum by its folder too (a path may
			# hold blanks).
			file = line
			sub(/^[^ ]+ [^ ]+ /, "", file)
			parts = split(file, path, "/")
			what = path[parts]
			if (what == "zetnum" && parts > 1) what = path[parts - 1] "/" what
			shown[f[1]] = shown[f[1]] (shown[f[1]] == "" ? "" : ", ") what " " f[2]
		}
		while ((getline line < excused) > 0) {
			split(line, f, "\t")
			e++
			pattern = f[1]
			gsub("#", fig, pattern)
			ex[e] = pattern
		}
		split("dos linux exe package program", kinds, " ")
	}
	FNR == 1 { before = "" }
	# The kinds of program that a line names.
	function names(s,   found) {
		found = ""
		if (s ~ /ZETNUM\.COM|dos_image_limit|[Ii]mage/) found = found " dos"
		if (s ~ /(^|[^A-Za-z0-9_.-])zetnum([^A-Za-z0-9_.\/-]|\.[^A-Za-z0-9]|\.?$)/ ||
		    s ~ /no C library|Linux program|linux_size_limit/) found = found " linux"
		if (s ~ /zetnum\.exe/) found = found " exe"
		if (s ~ /\.(deb|zip)([^A-Za-z0-9]|$)|ZIP([^A-Za-z0-9]|$)|[Pp]ackage([^A-Za-z]|$)|release packages/)
			found = found " package"
		if (s ~ /[Pp]rogram([^A-Za-z]|$)|[Bb]inary|[Ee]xecutable/) found = found " program"
		return found
	}
	# Whether the figure at [at, at + len) lies inside a match of an
	# excusing pattern.
	function is_excused(s, at, len,   i, rest, off) {
		for (i = 1; i <= e; i++) {
			rest = s; off = 0
			while (match(rest, ex[i])) {
				if (off + RSTART <= at && at + len <= off + RSTART + RLENGTH) return 1
				off += RSTART; rest = substr(rest, RSTART + 1)
			}
		}
		return 0
	}
	# Whether the stated figure is the value in bytes.
	function agrees(text, value,   number, unit, digits, scale, format) {
		number = text
		sub(/^limit( of)? /, "", number)
		match(number, /^[0-9][0-9,]*(\.[0-9]+)?/)
		unit = substr(number, RLENGTH + 1)
		number = substr(number, 1, RLENGTH)
		gsub(/,/, "", number)
		sub(/^[ -]/, "", unit)
		digits = index(number, ".") ? length(number) - index(number, ".") : 0
		if (unit == "" || unit ~ /^(bytes?|B)$/) return number + 0 == value + 0
		if (unit == "K" || unit == "KiB") return number * 1024 == value
		if (unit == "MiB") return number * 1048576 == value
		scale = unit ~ /^(KB|kB|kilobytes?)$/ ? 1000 : unit ~ /^(MB|megabytes?)$/ ? 1e6 : 1e9
		format = "%." digits "f"
		return sprintf(format, value / scale) == sprintf(format, number)
	}
	{
		line = $0
		previous = before
		before = line
		# A number that ends the line before, with its unit at the start
		# of this one: a figure of this line, moved onto it.
		if (match(line, "^[[:space:]]*" unit "([^A-Za-z]|$)") &&
		    match(previous, /(^|[^A-Za-z0-9_.])[0-9][0-9,]*(\.[0-9]+)?$/)) {
			if (RSTART > 1 || substr(previous, 1, 1) !~ /[0-9]/) RSTART++
			sub(/^[[:space:]]+/, "", line)
			line = substr(previous, RSTART) " " line
			previous = substr(previous, 1, RSTART - 1)
		}
		named = names(line)
		split(names(previous), more, " ")
		for (m in more)
			if (index(named " ", " " more[m] " ") == 0) named = named " " more[m]
		if (named == "") next
		rest = line; off = 0
		while (match(rest, fig "|" lim)) {
			at = off + RSTART; len = RLENGTH; text = substr(rest, RSTART, RLENGTH)
			off += RSTART + RLENGTH - 1; rest = substr(rest, RSTART + RLENGTH)
			# A number run on into letters or digits is no figure.
			if (substr(line, at + len, 1) ~ /[A-Za-z0-9]/) continue
			if (at > 1 && substr(line, at - 1, 1) ~ /[A-Za-z0-9_.]/ && text !~ /^limit/) continue
			# A limit of something else: time, a count.
			if (text ~ /^limit/ && substr(line, at + len) ~ /^ ?[A-Za-z%]/ &&
			    substr(line, at + len) !~ /^ ?(bytes?|K|KiB|KB|kB|MiB|MB)([^A-Za-z]|$)/) continue
			# Excused on the line run on from the one before, without its
			# indent.
			match(line, /^[[:space:]]*/)
			if (is_excused(previous " " substr(line, RLENGTH + 1),
				       at - RLENGTH + length(previous) + 1, len))
				continue
			ok = 0; against = ""
			# "a program" is any of them, where none is named.
			generic = named ~ / (dos|linux|exe|package)/ ? 4 : 5
			for (k = 1; k <= generic; k++) {
				kind = kinds[k]
				if (index(named, " " kind) == 0) continue
				for (j = 1; j <= 4; j++) {
					other = kinds[j]
					if (kind != "program" && other != kind) continue
					for (i = 1; i <= n[other]; i++)
						if (agrees(text, v[other, i])) ok = 1
					if (shown[other] != "" && index(against, other ":") == 0)
						against = against (against == "" ? "" : ", ") shown[other]
				}
			}
			if (!ok)
				printf "FAIL: %s:%d: \"%s\" on a line that names%s is no size or limit of the build (%s); a measured figure is for tools/figures, and one that is no program'"'"'s goes on the list in tests/docs/sizes_test.sh with its reason\n",
				    FILENAME, FNR, text, named, against == "" ? "none that this test is given" : against
		}
	}' "$@"
}

# The rule on the fixture, made from the build's own figures: each bad line
# must be named, and nothing else.
size=$(grep -v '_limit$' "$values" | sed -n 's/^dos \([0-9]*\) .*/\1/p' | head -n 1)
limit=$(sed -n 's/^dos \([0-9]*\) dos_image_limit$/\1/p' "$values")
linux_limit=$(sed -n 's/^linux \([0-9]*\) linux_size_limit$/\1/p' "$values")
if [ -n "$size" ] && [ -n "$limit" ] && [ -n "$linux_limit" ]; then
	# Wrong, whatever the figures: neither the size nor the limit.
	wrong=$((size + 1)) stale=$((limit - 1))
	[ $wrong -ne "$limit" ] || wrong=$((size + 2))
	[ $stale -ne "$size" ] || stale=$((limit + 1))
	# The Linux limit in KiB where it is whole KiB.
	under="$linux_limit bytes"
	[ $((linux_limit % 1024)) -ne 0 ] || under="$((linux_limit / 1024)) KiB"
	mkdir "$work/fixture"
	cat >"$work/fixture/wrong_size.md" <<EOF
# A document with a wrong size

\`ZETNUM.COM\` is $size bytes, and the build fails over $limit bytes.
\`ZETNUM.COM\` is $wrong bytes.
The image, as it is built now, takes
$wrong bytes.
\`ZETNUM.COM\`, as it is built now, takes $wrong
bytes; \`ZETNUM.COM\` is $wrong B.
\`ZETNUM.COM\` is $((limit - size + 1)) bytes below its limit.
A .COM program may take most of 64 KiB; on MS-DOS 2.x the image needs a
block of at least 576 bytes (36 paragraphs), and its usage path goes 40 bytes deep.
The tests run the image in every block from the least that holds it to
  4 KiB, in a 1 MiB address space.
EOF
	cat >"$work/fixture/stale_limit.md" <<EOF
# A document with a stale limit

\`zetnum\` for Linux must stay under $under, on 2 Kernels or more.

The build fails when \`ZETNUM.COM\` is over its limit of $stale bytes.
The build fails when \`zetnum\` is over $((linux_limit / 1024 + 1)) KiB.

A paragraph that names nothing of the build: 1,474,560 bytes.
EOF
	got=$(cd "$work/fixture" && check wrong_size.md stale_limit.md) || fail "the check did not run"
	got=$(echo "$got" | sed 's/" on a line.*/"/')
	want="FAIL: wrong_size.md:4: \"$wrong bytes\"
FAIL: wrong_size.md:6: \"$wrong bytes\"
FAIL: wrong_size.md:8: \"$wrong bytes\"
FAIL: wrong_size.md:8: \"$wrong B\"
FAIL: wrong_size.md:9: \"$((limit - size + 1)) bytes\"
FAIL: stale_limit.md:5: \"limit of $stale\"
FAIL: stale_limit.md:6: \"$((linux_limit / 1024 + 1)) KiB\""
	if [ "$got" = "$want" ]; then
		echo "the rule on its fixture fails, naming each bad line:"
		echo "$got" | sed 's/^FAIL: /  /'
	else
		fail "the rule on its fixture named
$got
where it must name
$want"
	fi
else
	fail "no fixture: the build's figures of ZETNUM.COM and the limits are missing"
fi

# The documents: the README, BUILDING, CONTRIBUTING and HACKING, the manual
# and the packages' text, and each tier's README.
cd "$source" || exit 1
documents="README.md BUILDING.md CONTRIBUTING.md HACKING.md man/zetnum.1.in doc/zetnum.txt.in
$(find tests -name README.md | sort)"
for document in $documents; do
	[ -f "$document" ] || fail "no $document"
done
found=$(check $documents) || fail "the check did not run"
[ -z "$found" ] || { echo "$found"; failures=$((failures + $(echo "$found" | wc -l))); }

[ $failures -eq 0 ] || { echo "$failures failures"; exit 1; }
echo "every size and limit that the documents state of a program or package is the build's:"
sed 's/^\([a-z]*\) \([0-9]*\) \(.*\)/  \1: \2, \3/' "$values"
