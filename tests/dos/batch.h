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

// Lines that run `command` and append "<label> ok" to the file `results`
// when its status is `status`, and "<label> got <status>" with the status
// it had when not.  For the second they call the status batch file, which
// must be beside the batch file: status_batch() under status_batch_name.
std::string check_status(const std::string &command, int status, const std::string &label,
			 const std::string &results);

// The status batch file: given a label and a file, it appends to that file
// "<label> got <status>", with the status in decimal.
inline constexpr char status_batch_name[] = "STATUS.BAT";
std::string status_batch();

// Expects the file that a batch file sent standard output to: there, and
// empty.
void expect_empty(const std::filesystem::path &file);

#endif
