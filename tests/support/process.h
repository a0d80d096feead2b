// Runs a program with an exact argument vector and takes what it leaves.
#ifndef ZETNUM_TESTS_PROCESS_H
#define ZETNUM_TESTS_PROCESS_H

#include <cstddef>
#include <string>
#include <vector>

struct Outcome {
	int status = -1; // the exit status, or -1 when killed by a signal
	int signal = 0;
	std::string out; // what it wrote to standard output
	std::string err; // and to standard error
	// With Stream::records, the length of each record on standard error,
	// in order: one write, one record.
	std::vector<size_t> records;
};

// Where standard error goes: captured, or a place where a write fails.
enum class Stream {
	captured,
	records, // a SOCK_SEQPACKET socket: each write one record
	closed,
	full,		 // /dev/full
	broken_pipe,	 // a pipe whose reader has gone
	read_only,	 // a descriptor open for reading only
	file_size_limit, // captured, in a process whose file size limit is 0
};

// The signal state the program inherits through exec.  A signal with a
// handler is not among them: exec sets it back to its default.
enum class Signals {
	clean,	      // none blocked or pending, SIGPIPE and SIGXFSZ at their defaults
	term_pending, // SIGTERM blocked and pending
	all_blocked,  // every signal blocked, SIGTERM pending
	pipe_ignored, // SIGPIPE ignored
	xfsz_blocked, // SIGXFSZ blocked
	xfsz_ignored, // SIGXFSZ ignored
};

// The system calls the program may make, held to by a seccomp filter that
// the child installs (with PR_SET_NO_NEW_PRIVS) right before exec, so that
// exec itself is the first call it judges; any other call kills the process
// with SIGSYS.  x86-64 Linux only: elsewhere run() throws.  The child may
// still write to its report pipe, which exec closes, so that a failed exec
// says why.
struct Syscalls {
	enum class Rule {
		only,	// these calls and no others
		all_but // any call but these
	} rule = Rule::only;
	std::vector<int> numbers;
};

struct Start {
	Stream err = Stream::captured;
	Signals signals = Signals::clean;
	const Syscalls *syscalls = nullptr; // none: no filter
};

// Runs `command` (the program, or an emulator and its words and then the
// program) with `args` after it, standard input from /dev/null, and by
// default every signal unblocked and SIGPIPE and SIGXFSZ at their defaults,
// as a shell starts a command.  Throws std::runtime_error when it cannot be
// started, or not with the streams, signals, limit and filter asked for.
Outcome run(const std::vector<std::string> &command, const std::vector<std::string> &args,
	    const Start &start = {});

#endif
