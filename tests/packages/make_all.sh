#!/bin/sh
# The packages target, and a copy of the folder it made them in, for the
# checks of the packages, which the package targets' test (check_targets.sh)
# empties after.
# Usage: make_all.sh CMAKE TREE FOLDER COPY
set -eu
cmake=$1 tree=$2 folder=$3 copy=$4
rm -rf "$copy"
"$cmake" --build "$tree" --target packages
cp -a "$folder" "$copy"
