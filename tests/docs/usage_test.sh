#!/bin/sh
# The usage text and its status have one source, src/usage.h.  Every copy
# of the text is that text, and named when it is not:
#   - README.md's, a committed copy, the indented lines after its line
#     "<!-- usage text -->";
#   - each document that the build made from a template (FILE, made from
#     TEMPLATE): it holds the text as indented lines;
#   - no other file of the source tree holds a line of it, nor README.md a
#     second copy, in any case or set in roff.
# The status: the documents below write it as "status N", "number N",
# "status is N", "exit code N", "errorlevel N" (not "IF ERRORLEVEL N", a
# batch file's test), "ends with N" or "exits with N" (N its digits, markup and line ends
# between the words allowed, a colon not), and write no other status from
# 1 to 255 so but 0, success.  Each such N that is not src/usage.h's is
# named, with its document and line; the rule is first run on a fixture,
# where it must name each wrong line and only those.  The templates that
# the build configures write it as @ZETNUM_USAGE_STATUS@, which
# cmake/usage.cmake sets from src/usage.h; so do the documents they make
# (FILE above), which are checked too.
# Usage: usage_test.sh SOURCE_TREE BUILD_TREE [FILE=TEMPLATE...]
set -u
source=${1:?usage: usage_test.sh source-tree build-tree [file=template...]}
build=${2:?usage: usage_test.sh source-tree build-tree [file=template...]}
shift 2
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# Each line as cmake/usage.cmake reads it: one plain string literal.
line() {
	sed -n "s/^#define ZETNUM_USAGE_LINE_$1 \"\([^\"\\]*\)\"\$/\1/p" "$source/src/usage.h"
}
line1=$(line 1) line2=$(line 2)
[ -n "$line1" ] && [ -n "$line2" ] ||
	{ echo "FAIL: src/usage.h has no ZETNUM_USAGE_LINE_1 and _2 that cmake/usage.cmake can read"; exit 1; }
expected="    $line1
    $line2"
status=$(sed -n 's/^#define ZETNUM_USAGE_STATUS \([0-9][0-9]*\)$/\1/p' "$source/src/usage.h")
[ -n "$status" ] ||
	{ echo "FAIL: src/usage.h has no ZETNUM_USAGE_STATUS that cmake/usage.cmake can read"; exit 1; }

# The status in the documents: each "status N" or "number N" whose N is
# neither 0 nor src/usage.h's status, as "<file>:<line>: <the line>".
status_documents="README.md CONTRIBUTING.md BUILDING.md HACKING.md man/zetnum.1.in doc/zetnum.txt.in
packaging/CMakeLists.txt $(cd "$source" && echo packaging/debian/* packaging/freedos/* &&
	find tests -name README.md | sort)"
stale_status() {
	awk -v status="$status" -v name="$2" '
		{
			text = $0
			gsub(/\\f(\[[^]]*\]|\(..|.)/, "", text)
			gsub(/\\-/, "-", text)
			sub(/^\.[A-Za-z]+ +/, "", text)
			# A colon is a word of its own: "exit status: 44" is a label
			# before what a command printed, not the status.
			gsub(/:/, " : ", text)
			n = split(text, words, /[^A-Za-z0-9@_:]+/)
			named = 0
			for (i = 1; i <= n; i++) {
				if (words[i] == "")
					continue
				word = tolower(words[i])
				says = last == "status" || last == "number" || last == "code" ||
					last == "errorlevel" && before != "if" ||
					last == "with" && (before == "ends" || before == "exits" || before == "once") ||
					last == "is" && before == "status"
				if (says && word ~ /^[0-9]+$/ && word + 0 != 0 && word + 0 <= 255 &&
					word + 0 != status + 0 && !named++)
					print name ":" FNR ": " $0
				before = last
				last = word
			}
		}' "$1"
}
# The rule on its fixture: a status one off from src/usage.h's in each
# phrasing, then lines that state none.
other=$((status == 255 ? 254 : status + 1))
mkdir -p "$build/usage-status"
fixture=$build/usage-status/fixture.md
cat >"$fixture" <<EOF
A wrong argument count ends with $other,
exits with $other,
gives the exit code $other,
the errorlevel $other;
it ends at once with
$other,
the number \\fB$other\\fR,
the status is $other,
with status $other.
IF ERRORLEVEL $other GOTO end, the status $status, and \`exit status: $other\`.
cmd.exe's status 9009, and status 0.
EOF
got=$(stale_status "$fixture" fixture.md | cut -d: -f2 | tr '\n' ' ')
[ "$got" = "1 2 3 4 6 7 8 9 " ] ||
	fail "the status rule on $fixture named its lines $got where it must name 1 2 3 4 6 7 8 9"
for document in $status_documents; do
	[ -f "$source/$document" ] || { fail "$document, a document that states the usage status, is missing"; continue; }
	stale_status "$source/$document" "$document"
done >"$build/usage-status.txt"
for made in "$@"; do
	file=${made%%=*} template=${made#*=}
	[ -f "$file" ] || continue
	stale_status "$file" "$file (made from $template)"
	grep -n -F '@ZETNUM_USAGE_STATUS@' "$file" | sed "s|^|$file (made from $template): @ZETNUM_USAGE_STATUS@ left in it: |"
done >>"$build/usage-status.txt"
[ -s "$build/usage-status.txt" ] &&
	fail "a document says that the usage status is another than src/usage.h's $status
(ZETNUM_USAGE_STATUS); a template of the build writes it @ZETNUM_USAGE_STATUS@, a committed
document as src/usage.h gives it:
$(cat "$build/usage-status.txt")"

# README.md's copy: the indented lines after the mark, past blank lines.
readme=$source/README.md
mark=$(grep -n -x -F '<!-- usage text -->' "$readme" | cut -d: -f1)
if [ -z "$mark" ]; then
	fail "README.md has no line \"<!-- usage text -->\" before its copy of the usage text"
else
	at=$(awk -v mark="$mark" 'NR > mark && !/^$/ { print NR; exit }' "$readme")
	copy=$(awk -v at="${at:-0}" 'NR >= at && /^    / { print; next } NR >= at { exit }' "$readme")
	[ -n "$at" ] && [ "$copy" = "$expected" ] ||
		fail "README.md:${at:-$mark}: its copy of the usage text is not src/usage.h's; it is
$copy
where src/usage.h gives
$expected"
fi

# The documents that the build made: the text, whole, as indented lines.
for made in "$@"; do
	file=${made%%=*} template=${made#*=}
	if [ ! -f "$file" ]; then
		fail "$file, made from $template, is missing"
	elif ! grep -n -x -F "    $line1" "$file" | cut -d: -f1 | while read -r n; do
		[ "$(sed -n "$n,$((n + 1))p" "$file")" = "$expected" ] && echo found
	done | grep -q found; then
		fail "$file, made from $template, does not hold the usage text of src/usage.h:
$expected"
	fi
done

# No other copy: the files of the source tree that git would take (or, with
# no git, all but .git and build/), apart from the build trees in it, each a
# folder with a CMakeCache.txt; nor a second one in README.md, past the
# lines of its copy.  A line is found in any case, and with roff's markup
# taken out (font escapes such as \fB, requests such as .B, \- for -), as
# a manual page would hold it.  The list of copies goes into this tree.
cd "$source" || exit 1
copies=$build/usage-copies.txt
# The lines of a file, as "<file>:<line>:<text>", in lower case and with
# roff's markup taken out; README.md's copy of the text left out.
plain() {
	awk -v name="$1" -v from="${at:-0}" -v to="$((${at:-0} + 1))" '
		name == "README.md" && FNR >= from && FNR <= to { next }
		{
			text = tolower($0)
			gsub(/\\f(\[[^]]*\]|\(..|.)/, "", text)
			gsub(/\\-/, "-", text)
			sub(/^\.[a-z]+ +/, "", text)
			gsub(/"/, "", text)
			print name ":" FNR ":" text
		}' "$1"
}
lower1=$(printf '%s\n' "$line1" | tr '[:upper:]' '[:lower:]')
lower2=$(printf '%s\n' "$line2" | tr '[:upper:]' '[:lower:]')
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
	git ls-files -c -o --exclude-standard
else
	find . \( -name .git -o -path ./build \) -prune -o -type f -print | sed 's|^\./||'
fi | awk '{ files[NR] = $0 }
	/\/CMakeCache\.txt$/ { sub(/CMakeCache\.txt$/, ""); trees[++n] = $0 }
	END {
		for (i = 1; i <= NR; i++) {
			keep = files[i] != "src/usage.h"
			for (j = 1; j <= n && keep; j++)
				keep = index(files[i], trees[j]) != 1
			if (keep)
				print files[i]
		}
	}' | while IFS= read -r file; do
	# Text files only, as grep -I tells them.
	if [ -f "$file" ] && grep -I -q -s '' -- "$file"; then
		plain "$file" | grep -F -e "$lower1" -e "$lower2"
	fi
done >"$copies"
[ -s "$copies" ] &&
	fail "a line of the usage text outside src/usage.h and README.md's copy, where the tests
and the packages' ZETNUM.TXT would take it from src/usage.h (CONTRIBUTING.md, \"Where to
change what\"), in lower case and without roff's markup:
$(cat "$copies")"

[ $failures -eq 0 ] && echo "usage text test passed"
exit $failures
