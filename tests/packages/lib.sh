# Shared by the package checks: a failure count and the checks they share.
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# logged TEXT: the file $log says TEXT, though CMake breaks the lines of
# its messages at a width, where the paths in them put it, and indents them.
logged() { tr -s ' \n' ' ' <"$log" | grep -q -F -- "$1"; }

# The package under check must exist; $work is a folder to unpack it into.
package() {
	[ -f "$1" ] || { echo "FAIL: no $1"; exit 1; }
	work=$(mktemp -d)
	trap 'rm -rf "$work"' EXIT
}

# CR LF after every line, a line end at the end, and no CR alone.
is_dos_text() {
	[ -s "$1" ] && [ "$(tail -c 2 "$1" | od -An -c | tr -d ' ')" = '\r\n' ] &&
		awk 'BEGIN { RS = "\n" } { if (!sub(/\r$/, "") || index($0, "\r")) bad = 1 } END { exit bad }' "$1"
}

# The names in a zip, one a line, sorted.
zip_names() { unzip -Z1 "$1" | LC_ALL=C sort; }

# zip_form ZIP SYSTEM: the zip as packaging/zip.cmake makes it.  Its
# entries by name in byte order; each made on SYSTEM, as zipinfo names the
# system of origin ("MS-DOS" for the FreeDOS zip, made with zip -k, else
# "Unix"); each deflated at zip's best (-9, which the general-purpose flags
# record as "maximum"), but for one that Deflate would make no smaller,
# which zip stores as it is (a small program, say): gzip's stream is
# Deflate's with 18 bytes around it; and with no extra field (zip -X),
# whose times and user and group ids are those of the machine that made
# it.  Each fault is a fail.
zip_form() {
	form_zip=$1 form_system=$2
	form_names=$(unzip -Z1 "$form_zip")
	[ "$form_names" = "$(printf '%s\n' "$form_names" | LC_ALL=C sort)" ] ||
		fail "$(basename "$form_zip"): the entries are not by name in byte order:
$form_names"
	form_entries=0
	while IFS='|' read -r method level origin extra name; do
		form_entries=$((form_entries + 1))
		[ "$extra" = "0 bytes" ] ||
			fail "$(basename "$form_zip"): $name has an extra field of $extra (no zip -X)"
		case $origin in
		"$form_system"*) ;;
		*) fail "$(basename "$form_zip"): $name was made on $origin, not $form_system" ;;
		esac
		case $method:$level in
		deflated:maximum) ;;
		"none (stored)":-)
			size=$(unzip -p "$form_zip" "$name" | wc -c)
			deflated=$(($(unzip -p "$form_zip" "$name" | gzip -9n | wc -c) - 18))
			[ "$deflated" -ge "$size" ] ||
				fail "$(basename "$form_zip"): $name is stored, which Deflate makes smaller"
			;;
		*) fail "$(basename "$form_zip"): $name is $method, $level: not Deflate at its best (zip -9)" ;;
		esac
	done <<EOF
$(unzip -Zv "$form_zip" | awk -F': *' '
	BEGIN { named = 1 }
	function entry() { if (name != "") print method "|" level "|" origin "|" extra "|" name }
	/^Central directory entry #/ { entry(); name = ""; named = 0; method = level = origin = extra = "-"; next }
	!named && /^  [^ ]/ { name = substr($0, 3); named = 1; next }
	/^  file system or operating system of origin:/ { origin = $2 }
	/^  compression method:/ { method = $2 }
	/^  length of extra field:/ { extra = $2 }
	/^  compression sub-type \(deflation\):/ { level = $2 }
	END { entry() }')
EOF
	[ "$form_entries" -eq "$(printf '%s\n' "$form_names" | wc -l)" ] ||
		fail "$(basename "$form_zip"): zipinfo -v told of $form_entries entries, not those of unzip -Z1"
}

# deb_form DEB VERSION: the Debian package as CPack makes it here.  Its
# control fields, and no others: no Depends, Pre-Depends, Recommends and the
# like, for the program needs no other package (check_debian.sh: it loads
# nothing).  Its files, each a plain file: no link, which would point out of
# the package (cmake --install's CMAKE_INSTALL_MODE makes such).
deb_form() {
	form_deb=$1 form_version=$2
	control() { dpkg-deb -f "$form_deb" "$1"; }
	[ "$(control Package)" = zetnum ] || fail "Package: $(control Package)"
	[ "$(control Version)" = "$form_version" ] ||
		fail "Version: $(control Version), build $form_version"
	[ "$(control Section)" = utils ] || fail "Section: $(control Section)"
	control Maintainer | grep -q -E '^[^<]+ <[^@ ]+@[^> ]+>$' ||
		fail "Maintainer: $(control Maintainer)"
	[ -n "$(control Description)" ] || fail "no Description"
	[ "$(control Priority)" = optional ] || fail "Priority: $(control Priority)"
	form_fields=$(dpkg-deb -f "$form_deb" | sed -n 's/^\([^ :][^:]*\):.*/\1/p' | LC_ALL=C sort | tr '\n' ' ')
	[ "$form_fields" = "Architecture Description Installed-Size Maintainer Package Priority Section Version " ] ||
		fail "$(basename "$form_deb"): control fields: $form_fields
$(dpkg-deb -f "$form_deb")"

	form_files=$(dpkg-deb -c "$form_deb" | awk '$1 !~ /^d/ { print $6 }' | LC_ALL=C sort)
	[ "$form_files" = "./usr/bin/zetnum
./usr/share/doc/zetnum/changelog.gz
./usr/share/doc/zetnum/copyright
./usr/share/lintian/overrides/zetnum
./usr/share/man/man1/zetnum.1.gz" ] || fail "$(basename "$form_deb"): contents:
$form_files"
	form_links=$(dpkg-deb -c "$form_deb" | awk '$1 !~ /^[-d]/')
	[ -z "$form_links" ] || fail "$(basename "$form_deb"): not plain files:
$form_links"
}

# lintian_form DEB...: lintian passes them, in one run (its start is most of
# its time); its temporary files in $work, and its line about running as
# root left out of what a failure shows.
lintian_form() {
	mkdir -p "$work/lintian"
	TMPDIR=$work/lintian lintian --fail-on error,warning "$@" >"$work/lintian.log" 2>&1 ||
		fail "lintian: $(grep -v -F 'running with root privileges' "$work/lintian.log")"
}

# A package's text is about its own program: it names $2 and none of the
# programs and places after it, and no line marker of the text it is made
# from is left in it.
about() {
	text=$1 own=$2
	shift 2
	grep -q -F "$own" "$text" || fail "$(basename "$text") does not name $own"
	grep -n -E '^\[[a-z]*\]' "$text" && fail "$(basename "$text") keeps line markers"
	for other in "$@"; do
		grep -q -F "$other" "$text" && fail "$(basename "$text") speaks of $other"
	done
}

finish() {
	[ "$failures" -eq 0 ] && echo "$1 passed"
	exit "$failures"
}
