#!/bin/sh
# The one wine prefix of a tree's Windows tests, and every run of wine in it.
#
#   wine.sh PREFIX build          make the prefix anew, for the build, and leave
#                                 no wine running; where that fails, say so and
#                                 end with status 0: `start` makes it again
#   wine.sh PREFIX start          start its wineserver for a run of the tests,
#                                 after ending what an earlier run left
#                                 running; first make the prefix anew if the
#                                 build did not, made it with another wine, or
#                                 it lacks a file that the tests need;
#                                 start the run's list of retries,
#                                 PREFIX.retries (retries.sh), empty
#   wine.sh PREFIX run SECONDS COMMAND
#                                 run `wine COMMAND` (as sh reads it) in it, for
#                                 at most SECONDS: then it and all it started
#                                 are stopped, and the status is 124 (137
#                                 when they had to be killed)
#   wine.sh PREFIX end            end its wineserver and all that wine started;
#                                 the prefix stays, for the next run
#
# Debian's wine 8 has no preloader: wine64 is a program at a fixed address,
# 0x7d000000, and reserves the address ranges of Windows only once it runs.
# Linux (from 6.9) puts a 64-bit program's heap anywhere in the 1 GiB past
# its end, and now and then the heap lies where wine must map the shared
# user data, 0x7ffe0000: that process ends with "failed to map the shared
# user data" before it runs anything, and cmd.exe or CreateProcessW report a
# program that did not start.  So every wine process here runs with address
# randomization off, as setarch -R sets it, which its children inherit.  Where
# the system refuses that (some container sandboxes), wine runs as it is and
# the tests' retries (wine.cpp) catch what does not start.
set -eu
# Without winemenubuilder, wine writes nothing outside the prefix: it would
# make the desktop's menu folders in $HOME.
export WINEPREFIX="$1" WINEDEBUG=fixme-all WINEDLLOVERRIDES='mscoree,mshtml=;winemenubuilder.exe=d'
norandom=
if setarch -R true 2>/dev/null; then
	norandom='setarch -R'
fi

# Ends the wineserver and all that wine started.
stop() {
	$norandom wineserver -k 2>/dev/null || :
	timeout 60 wineserver -w
}

# Shows the log of making the prefix, says what went wrong, and ends.
fail() {
	cat "$log"
	echo "wine.sh: $1"
	exit 1
}

# The wine that made the prefix: a prefix of another would be updated by
# wine on its first run, in a test.
made=$WINEPREFIX.made
version() { wine --version 2>/dev/null; }

# The first of the prefix's files that the tests need that is not there.
missing() {
	for file in system.reg user.reg dosdevices/c: dosdevices/z: \
		drive_c/windows/system32/cmd.exe; do
		if [ ! -e "$WINEPREFIX/$file" ]; then
			echo "$file"
			return
		fi
	done
}

# Makes the prefix anew, with no wine running in it after; PREFIX.made
# names the wine that made it, once it is whole.
make_prefix() {
	# A wineserver of an earlier prefix at this path would go on serving
	# the new one.
	if [ -d "$WINEPREFIX" ]; then
		stop
	fi
	rm -rf "$WINEPREFIX" "$made"
	mkdir -p "$WINEPREFIX"
	[ -n "$norandom" ] ||
		echo "wine.sh: the system keeps address randomization on; wine runs with it"
	# No mono or gecko: their installers would ask for downloads.
	if ! timeout -k 10 300 $norandom wineboot --init >"$log" 2>&1 ||
		! timeout 300 wineserver -w; then
		fail "wineboot did not make $WINEPREFIX"
	fi
	missing=$(missing)
	[ -z "$missing" ] || fail "wineboot left no $missing in $WINEPREFIX"
	version >"$made"
}

log=$WINEPREFIX.log
case $2 in
build)
	# While the programs compile: the tests' fixture makes it again if this
	# did not.
	(make_prefix) >"$WINEPREFIX.build.log" 2>&1 ||
		echo "wine.sh: no wine prefix made in the build ($(tail -n 1 "$WINEPREFIX.build.log")): the windows.prefix test makes it"
	stop || :
	;;
start)
	# What an interrupted run left running in the prefix.
	[ ! -d "$WINEPREFIX" ] || stop
	if [ ! -e "$made" ] || [ "$(cat "$made")" != "$(version)" ] || [ -n "$(missing)" ]; then
		make_prefix
	else
		echo "wine.sh: the prefix that the build made, by $(cat "$made")" >"$log"
	fi
	: >"$WINEPREFIX.retries"
	# One wineserver for every session, which lives on for a minute after
	# the last, in case the end is never run; and its first session, which
	# starts wine's services, before the tests.  What lives on keeps no
	# stream of the caller's open, which CTest would wait for.
	$norandom wineserver -p60 </dev/null >>"$log" 2>&1
	if ! timeout -k 10 300 $norandom wine cmd /c exit 0 </dev/null >>"$log" 2>&1; then
		fail "wine did not run cmd.exe in $WINEPREFIX"
	fi
	;;
run)
	# timeout runs wine in a process group of its own and stops the whole
	# group, the programs that wine started included.
	eval "$norandom timeout -k 10 $3 wine $4"
	;;
end)
	stop
	;;
*)
	echo "usage: wine.sh PREFIX build | start | run SECONDS COMMAND | end" >&2
	exit 2
	;;
esac
