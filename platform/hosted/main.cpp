// The hosted start-up on POSIX systems: the C library forms the argument
// vector and owns the standard streams; this only adapts.
#include "../../src/zetnum.h"

#include <csignal>
#include <unistd.h>

void write_stderr(const char *text, uint16_t length)
{
	// Standard error may be a pipe whose reader has gone (SIGPIPE) or a
	// file at the process's size limit (SIGXFSZ); neither may end the
	// process.  Ignored, they leave the write to fail with EPIPE or EFBIG.
	signal(SIGPIPE, SIG_IGN);
	signal(SIGXFSZ, SIG_IGN);
	// A failed write changes nothing: the status says what happened.
	(void)!write(2, text, length);
}

int main(int argc, char **argv)
{
	// The status is one byte everywhere, also where the system keeps more.
	return zetnum_main(argument_count(argc), argv) & 0xff;
}
