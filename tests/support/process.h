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

enum class Stream { captured, closed };

// Runs `program` with argv[0] = program and `args` after it, standard input
// from /dev/null.  Throws std::runtime_error when it cannot be started.
Outcome run(const std::string &program, const std::vector<std::string> &args,
	    Stream err = Stream::captured);

#endif
