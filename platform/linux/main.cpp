// The Linux start-up with no C library: the kernel's initial stack already
// is the argument vector, and the command needs at most three system calls.
#include "../../src/zetnum.h"
#include "arch.h"

#include <asm/signal.h>

namespace
{

// The signals a failing write of standard error raises: SIGPIPE for a pipe
// whose reader has gone, SIGXFSZ for a file at the process's size limit.
// Both end the process by default.  Blocked, they stay pending, the write
// fails with EPIPE or EFBIG, and exit_group discards them.
constexpr unsigned long write_signals = 1ul << (SIGPIPE - 1) | 1ul << (SIGXFSZ - 1);
constexpr unsigned long signal_set_size = sizeof write_signals;

long address(const void *pointer)
{
	return reinterpret_cast<long>(pointer);
}

[[noreturn]] void exit_group(int status)
{
	linux_syscall(__NR_exit_group, status, 0, 0, 0);
	__builtin_unreachable();
}

} // namespace

void write_stderr(const char *text, uint16_t length)
{
	// A failed write changes nothing: the status says what happened.
	linux_syscall(__NR_rt_sigprocmask, SIG_BLOCK, address(&write_signals), 0, signal_set_size);
	linux_syscall(__NR_write, 2, address(text), length, 0);
}

// Called by _start with the stack the kernel made: the count, then the
// argument vector.
extern "C" [[noreturn, gnu::used]] void zetnum_start(long *stack)
{
	auto argv = reinterpret_cast<char **>(stack + 1);
	exit_group(zetnum_main(argument_count(stack[0]), argv) & 0xff);
}
