#!/bin/sh
# The Windows zip: one folder with the tested zetnum.exe, DOS text files and
# a text about zetnum.exe.
# Usage: check_windows.sh zetnum-VERSION-win64.zip zetnum.exe VERSION
set -u
zip=$1 exe=$2 version=$3
. "$(dirname "$0")/lib.sh"
package "$zip"
folder=zetnum-$version-win64
names=$(zip_names "$zip")
[ "$names" = "$folder/LICENSE.TXT
$folder/ZETNUM.TXT
$folder/zetnum.exe" ] || fail "contents: $names"
zip_form "$zip" Unix
unzip -q "$zip" -d "$work" || fail "unzip"
cmp -s "$work/$folder/zetnum.exe" "$exe" || fail "zetnum.exe is not the tested $exe"
for text in ZETNUM.TXT LICENSE.TXT; do
	is_dos_text "$work/$folder/$text" || fail "$text has no CR LF line ends"
done
about "$work/$folder/ZETNUM.TXT" zetnum.exe ZETNUM.COM "DOS 2" FreeDOS

finish "Windows zip check"
