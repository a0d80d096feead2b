#!/bin/sh
# The command as an sh script uses it.
# Usage: script_test.sh ZETNUM USAGE_TXT (the usage text, from src/usage.h)
z=${1:?usage: script_test.sh path-to-zetnum usage.txt}
usage=${2:?usage: script_test.sh path-to-zetnum usage.txt}
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

"$z" 300; test $? -eq 44 || fail "300 is not 44"
"$z" -1; test $? -eq 255 || fail "-1 is not 255"
"$z" 256; test $? -eq 0 || fail "256 is not 0"

# Zero is success, anything else failure, as for any command.
if "$z" 0; then :; else fail "0 is not success"; fi
if "$z" 1; then fail "1 is success"; fi
if "$z" 512 && ! "$z" 513; then :; else fail "512 and 513 in a condition"; fi

# Quoted words reach it as one argument.
"$z" "12 34"; test $? -eq 12 || fail "\"12 34\" is not 12"
n=7; "$z" "$n"; test $? -eq 7 || fail "a variable is not its value"

# The usage text goes to standard error only.
err=$("$z" 2>&1 >/dev/null); test $? -eq 127 || fail "no argument is not 127"
expected=$(cat "$usage") || fail "no usage text in $usage"
test "$err" = "$expected" || fail "usage text: $err"
out=$("$z" 2>/dev/null); test -z "$out" || fail "usage on standard output"
out=$("$z" 3 4 2>/dev/null); test $? -eq 127 || fail "two arguments are not 127"
out=$("$z" 5 2>&1); test $? -eq 5 && test -z "$out" || fail "5 wrote: $out"

# Under set -e a zero status goes on and a failing one stops the script.
sh -ec "\"$z\" 0; \"$z\" 9; echo reached" >/dev/null; test $? -eq 9 || fail "set -e"

test $failures -eq 0 && echo "script test passed"
exit $failures
