#include "batch.h"

Batch &Batch::operator<<(const std::string &line)
{
	text += line + "\r\n";
	return *this;
}

std::string zetnum_command(const Case &c)
{
	std::string command = "ZETNUM.COM";
	if (!c.words.empty()) {
		command += ' ';
		command += command_line(c.words);
	}
	return command;
}

// IF ERRORLEVEL n is true for a status of n or more: one test from above
// and one from below pin the status down exactly.
std::string check_status(const std::string &command, int status, const std::string &n,
			 const std::string &results)
{
	Batch batch;
	batch << command;
	if (status < 255)
		batch << "IF ERRORLEVEL " + std::to_string(status + 1) + " GOTO H" + n;
	batch << "IF NOT ERRORLEVEL " + std::to_string(status) + " GOTO L" + n;
	batch << "ECHO " + n + " ok>>" + results << "GOTO N" + n;
	batch << ":H" + n << "ECHO " + n + " high>>" + results << "GOTO N" + n;
	batch << ":L" + n << "ECHO " + n + " low>>" + results;
	batch << ":N" + n;
	return batch.text;
}
