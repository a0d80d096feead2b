// A program that starts and does not end: the tests of a launch that hangs
// run it under wine (tests/windows/retry_test.cpp).  It sleeps for an hour,
// so that one left behind by a stopped test ends by itself.
#include <windows.h>

namespace
{

constexpr DWORD an_hour_ms = 60 * 60 * 1000;

} // namespace

int wmain()
{
	Sleep(an_hour_ms);
	return 0;
}
