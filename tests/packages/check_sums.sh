#!/bin/sh
# SHA256SUMS in the packages folder: a line for every package, which
# sha256sum -c passes, and fails, naming the package, once one is changed.
# Usage: check_sums.sh FOLDER
set -u
folder=$1
. "$(dirname "$0")/lib.sh"
package "$folder/SHA256SUMS"

listed=$(awk '{ print $2 }' "$folder/SHA256SUMS")
[ "$listed" = "$(ls -A "$folder" | grep -v -x SHA256SUMS | LC_ALL=C sort)" ] ||
	fail "SHA256SUMS does not list every package, by name: $listed"
(cd "$folder" && sha256sum --strict -c SHA256SUMS) >"$work/log" 2>&1 ||
	fail "sha256sum -c: $(cat "$work/log")"

# Each package changed in turn, in a copy of the folder.
for name in $listed; do
	rm -rf "$work/copy" && cp -R "$folder" "$work/copy" && printf 'x' >>"$work/copy/$name" ||
		{ fail "copying $folder"; break; }
	if (cd "$work/copy" && sha256sum --strict -c SHA256SUMS) >"$work/log" 2>&1; then
		fail "sha256sum -c passes with $name changed"
	fi
	grep -q -x "$name: FAILED" "$work/log" || fail "sha256sum -c does not name $name: $(cat "$work/log")"
done

finish "checksums check"
