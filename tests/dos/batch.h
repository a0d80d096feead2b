// Batch files for the DOS shells that run ZETNUM.COM: DOSBox's, and FreeCOM
// on the FreeDOS kernel.  Each checks a status with IF ERRORLEVEL and writes
// one result line.
#ifndef ZETNUM_TESTS_DOS_BATCH_H
#define ZETNUM_TESTS_DOS_BATCH_H

#include "cases.h"

#include <filesystem>
#include <string>

// A batch file line by line, with the CR LF that DOS expects.
struct Batch {
	std::string text;
	Batch &operator<<(const std::string &line);
};

// `program` and the case's words, as a DOS command line.
std::string zetnum_command(const Case &c, const std::string &program = "ZETNUM.COM");

// Lines that run `command` and append "<label> ok", "<label> high" or
// "<label> low" to the file `results`, as the status is `status`, above it
// or below it.
std::string check_status(const std::string &command, int status, const std::string &label,
			 const std::string &results);

// Expects the file that a batch file sent standard output to: there, and
// empty.
void expect_empty(const std::filesystem::path &file);

#endif
