# Shared by the package checks: a failure count and the checks they share.
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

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

# Every entry stored with Deflate, but for one that Deflate would make no
# smaller, which zip stores as it is (a small program, say): gzip's stream
# is Deflate's with 18 bytes around it.
all_deflated() {
	for name in $(unzip -Z1 "$1"); do
		case $(unzip -Zv "$1" "$name" | sed -n 's/^ *compression method: *//p') in
		deflated) ;;
		"none (stored)")
			size=$(unzip -p "$1" "$name" | wc -c)
			deflated=$(($(unzip -p "$1" "$name" | gzip -9n | wc -c) - 18))
			[ "$deflated" -ge "$size" ] || return 1
			;;
		*) return 1 ;;
		esac
	done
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
