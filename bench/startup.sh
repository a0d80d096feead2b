#!/bin/sh
# Start-up time of the POSIX command against /bin/true, side by side in one
# hyperfine run (Debian's hyperfine), and the median ratio.
# Usage: bench/startup.sh [path-to-zetnum]
set -eu
z=${1:-build/default/zetnum}
json=$(mktemp)
trap 'rm -f "$json"' EXIT
hyperfine -N --warmup 100 --runs 2000 --export-json "$json" "$z 0" "/bin/true"
median() { grep -o '"median": *[0-9.e-]*' "$json" | sed -n "${1}p" | sed 's/.*: *//'; }
awk -v z="$(median 1)" -v t="$(median 2)" \
	'BEGIN { printf "median: zetnum %.1f us, /bin/true %.1f us, ratio %.2f\n", z * 1e6, t * 1e6, z / t }'
