// The Linux start-up with no C library: the kernel's initial stack already
// is the argument vector, and the command needs at most three system calls.
#include "../../src/zetnum.h"
#include "arch.h"

#include <asm/signal.h>

namespace
{

// rt_sigaction's disposition: the handler, then the flags, the restorer (on
// the architectures that have one) and the signal mask.  Only the handler is
// not zero, so the one layout serves with or without a restorer.
struct KernelSigaction {
	unsigned long handler, flags, restorer, mask;
};

constexpr unsigned long ignore_handler = 1; // SIG_IGN
constexpr KernelSigaction ignore_signal = {ignore_handler, 0, 0, 0};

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
	// Standard error may be a pipe whose reader has gone; SIGPIPE must not
	// end the process then.  A failed write changes nothing: the status
	// says what happened.
	linux_syscall(__NR_rt_sigaction, SIGPIPE, address(&ignore_signal), 0,
		      sizeof ignore_signal.mask);
	linux_syscall(__NR_write, 2, address(text), length, 0);
}

// Called by _start with the stack the kernel made: the count, then the
// argument vector.
extern "C" [[noreturn, gnu::used]] void zetnum_start(long *stack)
{
	auto argv = reinterpret_cast<char **>(stack + 1);
	exit_group(zetnum_main(argument_count(stack[0]), argv) & 0xff);
}
