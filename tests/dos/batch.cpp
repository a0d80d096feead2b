#include "batch.h"

#include <gtest/gtest.h>

Batch &Batch::operator<<(const std::string &line)
{
	text += line + "\r\n";
	return *this;
}

std::string zetnum_command(const Case &c, const std::string &program)
{
	std::string command = program;
	if (!c.words.empty()) {
		command += ' ';
		command += command_line(c.words);
	}
	return command;
}

// IF ERRORLEVEL n is true for a status of n or more: one test from above
// and one from below pin the status down exactly.  No GOTO: a shell that
// looks for the label reads the batch file from its start each time.  Only
// a status other than `status` calls the status batch file, so a case that
// passes reads no more lines than these.
std::string check_status(const std::string &command, int status, const std::string &label,
			 const std::string &results)
{
	const std::string at = std::to_string(status);
	const std::string above = std::to_string(status + 1);
	const std::string call =
	    " CALL " + std::string(status_batch_name) + " " + label + " " + results;
	Batch batch;
	batch << command;
	if (status < 255) {
		batch << "IF ERRORLEVEL " + above + call;
		batch << "IF ERRORLEVEL " + at + " IF NOT ERRORLEVEL " + above + " ECHO " + label +
			     " ok>>" + results;
	} else {
		batch << "IF ERRORLEVEL " + at + " ECHO " + label + " ok>>" + results;
	}
	batch << "IF NOT ERRORLEVEL " + at + call;
	return batch.text;
}

// Batch files have no arithmetic, and DOSBox's shell no FOR; but a variable
// is expanded when its line is read, so each digit's tests can name the
// digits found before it: ZH the hundreds, ZT the digits before the last,
// ZS the status.  No test names a number above 255, which a shell may take
// modulo 256 (MS-DOS does): the hundreds guard the tens from 60 up, the
// 250s the units from 6 up.  SET, ECHO and CALL leave the status alone.
// Each line costs a failing case time on a kernel in qemu: ZH, ZT and ZS
// stay set, for the next call sets each of them before it reads it.
std::string status_batch()
{
	Batch batch;
	batch << "SET ZH="
	      << "IF ERRORLEVEL 100 SET ZH=1"
	      << "IF ERRORLEVEL 200 SET ZH=2"
	      << "SET ZT="
	      << "IF ERRORLEVEL 100 SET ZT=%ZH%0";
	for (char d = '1'; d <= '9'; d++)
		batch << std::string(d > '5' ? "IF NOT ERRORLEVEL 200 " : "") +
			     "IF ERRORLEVEL %ZH%" + d + "0 SET ZT=%ZH%" + d;
	batch << "SET ZS=%ZT%0";
	for (char d = '1'; d <= '9'; d++)
		batch << std::string(d > '5' ? "IF NOT ERRORLEVEL 250 " : "") +
			     "IF ERRORLEVEL %ZT%" + d + " SET ZS=%ZT%" + d;
	batch << "ECHO %1 got %ZS%>>%2";
	return batch.text;
}

void expect_empty(const std::filesystem::path &file)
{
	ASSERT_TRUE(std::filesystem::exists(file)) << "no " << file;
	EXPECT_EQ(std::filesystem::file_size(file), 0u)
	    << file << " holds what went to standard output";
}
