// The shared case table (tests/cases.txt) and what every tier needs of it.
#ifndef ZETNUM_TESTS_CASES_H
#define ZETNUM_TESTS_CASES_H

#include <istream>
#include <string>
#include <vector>

struct Case {
	int line;	       // in cases.txt, for messages
	int status;	       // the exit status the parent must see
	bool usage;	       // the usage text on standard error, or nothing
	std::string platforms; // of "pdw": where the words can be typed
	std::vector<std::string> words;

	bool on(char platform) const;
	std::string describe() const;
};

// Reads the table; throws std::runtime_error naming the line and what is
// wrong on any fault, including a case marked for DOS or Windows that no
// command line there can express.
std::vector<Case> read_cases(std::istream &table);
std::vector<Case> load_cases(const std::string &path);

// The cases for one platform ('p', 'd' or 'w'); throws if there are none.
std::vector<Case> cases_for(char platform);

// The words as one command line for DOS and cmd.exe: blanks between them, a
// word in double quotes when it holds a blank or tab or is empty.
std::string command_line(const std::vector<std::string> &words);

// What the usage text must be, byte for byte, with the given line end.
std::string expected_usage(const std::string &line_end);

// A word as it is written in the table, for messages.
std::string quote(const std::string &word);

#endif
