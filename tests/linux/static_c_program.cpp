// A static program that the C library starts, as the start-up test's
// counterexample: thread-local storage, relocations and constructors run
// before main.
#include <cstdio>

int main()
{
	std::puts("started by the C library");
}
