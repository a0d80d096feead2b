#!/bin/sh
# The form of a folder of release packages, checked by the release path
# itself before it writes SHA256SUMS (packaging/make_packages.cmake), as the
# tests of a tree check the tree's packages: the zips as packaging/zip.cmake
# makes them (lib.sh's zip_form: Deflate at its best, no extra fields,
# made on MS-DOS for FreeDOS), SOURCES.ZIP in the FreeDOS one too; each .deb
# (lib.sh's deb_form: control fields, plain files; lintian); and no other
# file.
# Usage: check_form.sh FOLDER VERSION
set -u
folder=$1 version=$2
. "$(dirname "$0")/lib.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
set --
for file in "$folder"/*; do
	case $(basename "$file") in
	ZETNUM.ZIP | *-freedos.zip)
		zip_form "$file" MS-DOS
		unzip -p "$file" SOURCE/ZETNUM/SOURCES.ZIP >"$work/SOURCES.ZIP" &&
			zip_form "$work/SOURCES.ZIP" Unix || fail "$(basename "$file"): no SOURCES.ZIP"
		;;
	*-win64.zip) zip_form "$file" Unix ;;
	*.deb)
		deb_form "$file" "$version"
		set -- "$@" "$file"
		;;
	*) fail "$(basename "$file") is no package" ;;
	esac
done
[ $# -eq 0 ] || lintian_form "$@"
finish "release packages' form check"
