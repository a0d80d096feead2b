#!/bin/sh
# The Windows zip: the tested zetnum.exe and DOS text files.
# Usage: check_windows.sh zetnum-VERSION-win64.zip zetnum.exe
set -u
zip=$1 exe=$2
. "$(dirname "$0")/lib.sh"
package "$zip"
names=$(zip_names "$zip")
[ "$names" = "LICENSE.TXT
ZETNUM.TXT
zetnum.exe" ] || fail "contents: $names"
all_deflated "$zip" || fail "an entry not stored with Deflate"
unzip -q "$zip" -d "$work" || fail "unzip"
cmp -s "$work/zetnum.exe" "$exe" || fail "zetnum.exe is not the tested $exe"
for text in ZETNUM.TXT LICENSE.TXT; do
	is_dos_text "$work/$text" || fail "$text has no CR LF line ends"
done

finish "Windows zip check"
