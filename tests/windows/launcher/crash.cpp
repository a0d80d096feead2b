// A program that starts and ends in an access violation, which wine
// reports on its standard output: the tests of a launch that crashes run
// it under wine (tests/windows/retry_test.cpp).
#include <windows.h>

int wmain()
{
	RaiseException(EXCEPTION_ACCESS_VIOLATION, 0, 0, nullptr);
	return 0;
}
