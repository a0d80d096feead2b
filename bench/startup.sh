#!/bin/sh
# Start-up time of the POSIX command against a static program that only
# exits (built here, as the least a program can do) and /bin/true, side by
# side in one hyperfine run (Debian's hyperfine), with the median ratios;
# then each in a 10,000-call sh loop, as scripts call them.  More than one
# zetnum may be given, e.g. the default build and the hosted one, to compare
# them in the same run.  This prints figures; it checks nothing.
# Usage: bench/startup.sh [zetnum...]    (default: build/release/zetnum)
set -eu
[ $# -gt 0 ] || set -- build/release/zetnum
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The reference: _start and exit_group(0), nothing else.
case $(uname -m) in
x86_64) exit_only='mov $231, %eax; xor %edi, %edi; syscall' ;;
aarch64) exit_only='mov x8, #94; mov x0, #0; svc #0' ;;
*)
	echo "bench/startup.sh: no exit-only reference for $(uname -m)" >&2
	exit 1
	;;
esac
printf '.globl _start\n_start: %s\n.section .note.GNU-stack, "", %%progbits\n' "$exit_only" >"$work/exit.s"
${CC:-cc} -nostdlib -static -no-pie -s -Wl,--build-id=none -o "$work/exit-only" "$work/exit.s"
"$work/exit-only"

# Each program once with its name: the zetnums given (called with 0), then
# the two references.
set -- "$@" "$work/exit-only" /bin/true
names= startup= loops=
loop='i=0; while [ $i -lt 10000 ]; do "$0" $1; i=$((i + 1)); done'
for program in "$@"; do
	[ -x "$program" ] || {
		echo "bench/startup.sh: no program $program" >&2
		exit 1
	}
	case $program in
	"$work/exit-only") name=exit-only argument= ;;
	/bin/true) name=/bin/true argument= ;;
	*) name="zetnum $program" argument=0 ;;
	esac
	ls -l "$program" | awk -v n="$name" '{ printf "%s: %d bytes\n", n, $5 }'
	names="$names$name
"
	startup="$startup -n '$name' '$program${argument:+ $argument}'"
	loops="$loops -n '$name' \"sh -c '\$loop' '$program' $argument\""
done

eval hyperfine -N --warmup 100 --runs 2000 --export-json "$work/startup.json" "$startup"
eval hyperfine --warmup 1 --runs 5 --export-json "$work/loop.json" "$loops"

# The medians in the order of the commands, one a line, in seconds; the
# last two are exit-only's and /bin/true's.
medians() { grep -o '"median": *[0-9.e-]*' "$1" | sed 's/.*: *//'; }
printf '%s' "$names" >"$work/names"
medians "$work/startup.json" >"$work/startup"
medians "$work/loop.json" >"$work/loop"
echo
awk 'FILENAME == ARGV[1] { name[++n] = $0; next }
	FILENAME == ARGV[2] { start[++s] = $1; next }
	{ loop[++l] = $1 }
	END {
		r = start[n - 1]; t = start[n]
		printf "%-40s %11s %10s %10s %12s %10s\n", "median", "start-up", "/exit-only", "/true",
			"10,000 calls", "per call"
		for (i = 1; i <= n; i++)
			printf "%-40s %8.1f us %10.2f %10.2f %10.3f s %7.1f us\n", name[i], start[i] * 1e6,
				start[i] / r, start[i] / t, loop[i], loop[i] / 10000 * 1e6
	}' "$work/names" "$work/startup" "$work/loop"
