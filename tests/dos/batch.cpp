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
// looks for the label reads the batch file from its start each time.
std::string check_status(const std::string &command, int status, const std::string &label,
			 const std::string &results)
{
	const std::string at = std::to_string(status);
	const std::string above = std::to_string(status + 1);
	const std::string echo = " ECHO " + label;
	const std::string to = ">>" + results;
	Batch batch;
	batch << command;
	if (status < 255) {
		batch << "IF ERRORLEVEL " + above + echo + " high" + to;
		batch << "IF ERRORLEVEL " + at + " IF NOT ERRORLEVEL " + above + echo + " ok" + to;
	} else {
		batch << "IF ERRORLEVEL " + at + echo + " ok" + to;
	}
	batch << "IF NOT ERRORLEVEL " + at + echo + " low" + to;
	return batch.text;
}

void expect_empty(const std::filesystem::path &file)
{
	ASSERT_TRUE(std::filesystem::exists(file)) << "no " << file;
	EXPECT_EQ(std::filesystem::file_size(file), 0u)
	    << file << " holds what went to standard output";
}
