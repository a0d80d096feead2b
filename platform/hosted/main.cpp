// The hosted start-up: POSIX systems and Windows.  The C library forms the
// argument vector and owns the standard streams; this only adapts.
#include "../../src/zetnum.h"

#ifdef _WIN32
#include <io.h>
#define write _write

// No wildcard expansion of the arguments: the number is taken as typed.
extern "C" {
int _dowildcard = 0;
}
#else
#include <csignal>
#include <unistd.h>
#endif

void write_stderr(const char *text, uint16_t length)
{
#ifndef _WIN32
	// Standard error may be a pipe whose reader has gone (SIGPIPE) or a
	// file at the process's size limit (SIGXFSZ); neither may end the
	// process.  Ignored, they leave the write to fail with EPIPE or EFBIG.
	signal(SIGPIPE, SIG_IGN);
	signal(SIGXFSZ, SIG_IGN);
#endif
	// A failed write changes nothing: the status says what happened.
	(void)!write(2, text, length);
}

int main(int argc, char **argv)
{
	// The status is one byte everywhere, also where the system keeps more.
	return zetnum_main(argument_count(argc), argv) & 0xff;
}
