// The hosted start-up on POSIX systems: the C library forms the argument
// vector and owns the standard streams; this only adapts.
#include "../../src/zetnum.h"

#include <csignal>
#include <unistd.h>

void write_stderr(const char *text, uint16_t length)
{
	// Standard error may be a pipe whose reader has gone (SIGPIPE) or a
	// file at the process's size limit (SIGXFSZ); neither may end the
	// process.  Blocked, they leave the write to fail with EPIPE or EFBIG,
	// and the process ends with them still pending.
	sigset_t signals;
	sigemptyset(&signals);
	sigaddset(&signals, SIGPIPE);
	sigaddset(&signals, SIGXFSZ);
	sigprocmask(SIG_BLOCK, &signals, nullptr);
	// A failed write changes nothing: the status says what happened.
	(void)!write(2, text, length);
}

int main(int argc, char **argv)
{
	// The status is one byte everywhere, also where the system keeps more.
	return zetnum_main(argument_count(argc), argv) & 0xff;
}
