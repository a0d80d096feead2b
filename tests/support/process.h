// Runs a program with an exact argument vector and takes what it leaves.
#ifndef ZETNUM_TESTS_PROCESS_H
#define ZETNUM_TESTS_PROCESS_H

#include <string>
#include <vector>

struct Outcome {
	int status = -1; // the exit status, or -1 when killed by a signal
	int signal = 0;
	std::string out; // what it wrote to standard output
	std::string err; // and to standard error
};

// Where standard error goes: captured, or a place where a write fails.
enum class Stream {
	captured,
	closed,
	full,		 // /dev/full
	broken_pipe,	 // a pipe whose reader has gone
	read_only,	 // a descriptor open for reading only
	file_size_limit, // captured, in a process whose file size limit is 0
};

// Runs `command` (the program, or an emulator and its words and then the
// program) with `args` after it, standard input from /dev/null, every signal
// unblocked and SIGPIPE and SIGXFSZ at their defaults, as a shell starts a
// command.  Throws std::runtime_error when it cannot be started, or not
// with the streams and the limit asked for.
Outcome run(const std::vector<std::string> &command, const std::vector<std::string> &args,
	    Stream err = Stream::captured);

#endif
