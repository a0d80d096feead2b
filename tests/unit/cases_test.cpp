// The case table's reader: the lines it takes, and each malformed line
// refused with its line number and what is wrong.
#include "cases.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

// The line, third in a table behind a comment and a blank line.
std::vector<Case> read_line(const std::string &line)
{
	// The comment and the blank line count as lines, so the line under test is number 3, which
	// both tests below rely on.
	std::istringstream table("# a comment\n\n" + line + "\n");
	return read_cases(table);
}

TEST(CaseTable, TakesWellFormedLines)
{
	struct Good {
		std::string line;
		int status;
		bool usage;
		std::string platforms;
		std::vector<std::string> words;
	};
	// Each row is a table line inside a C++ literal, so its backslashes are undone twice. The last
	// row reads "\t\x41\\" in the table, and the reader turns that into a tab, an A and one
	// backslash. A quoted "12 34" stays one word, and nothing after the colon means no words at
	// all.
	const std::vector<Good> good = {
	    {"127 usage pdw :", 127, true, "pdw", {}},
	    {"0 - pdw : 0", 0, false, "pdw", {"0"}},
	    {"44  - pdw : 300", 44, false, "pdw", {"300"}},
	    {"255 -   p-- : -1", 255, false, "p--", {"-1"}},
	    {"7 - -d- : 007", 7, false, "-d-", {"007"}},
	    {"12  -  pdw  : \"12 34\"", 12, false, "pdw", {"12 34"}},
	    {"127 usage --w : \"\" 3", 127, true, "--w", {"", "3"}},
	    {"0 - p-- : \"\\t\\x41\\\\\"", 0, false, "p--", {"\tA\\"}},
	};
	for (const auto &g : good) {
		SCOPED_TRACE(g.line);
		std::vector<Case> cases;
		ASSERT_NO_THROW(cases = read_line(g.line));
		// Stops the test here unless there is exactly one case, since the checks below index
		// cases[0].
		ASSERT_EQ(cases.size(), 1u);
		EXPECT_EQ(cases[0].line, 3);
		EXPECT_EQ(cases[0].status, g.status);
		EXPECT_EQ(cases[0].usage, g.usage);
		EXPECT_EQ(cases[0].platforms, g.platforms);
		EXPECT_EQ(cases[0].words, g.words);
	}
}

TEST(CaseTable, RefusesMalformedLines)
{
	struct Bad {
		std::string line;
		std::string why; // a part of the message, after "cases.txt:3: "
	};
	// Near misses matter here: " : 42" has an empty head and lacks its fields, while ": 42" has no
	// blank before the colon and so no separator. Status 300 is refused because the column holds
	// what the parent sees, which for the word 300 is 44. An \x escape takes two hex digits, so
	// "4\x002" is a 4, a NUL and a 2, not one long number. The word 4"2 is marked for all three
	// platforms but is refused for d, so p accepts it.
	const std::vector<Bad> bad = {
	    // Stray blanks.
	    {"42 - pdw : 42 ", "a blank at the end of the line"},
	    {"42 - pdw :  42", "two blanks before a word"},
	    {"42 - pdw : 4  2", "two blanks before a word"},
	    {"127 usage pdw : ", "a blank at the end of the line"},
	    {" 42 - pdw : 42", "a blank before the status"},
	    {"42\t- pdw : 42", "a tab or carriage return in the head"},
	    {"42 - pdw : 42\r", "a control character in a bare word"},
	    {"42 - pdw : 4\t2", "a control character in a bare word"},
	    {"42 - pdw :42", "words are separated by one blank"},
	    {"42 - pdw : \"4\"2", "words are separated by one blank"},
	    // The head's fields.
	    {"42 - pdw 42", "no ' :' before the words"},
	    {"42 - pdw extra : 42", "extra head field 'extra'"},
	    {"42 - pdw - : 42", "extra head field '-'"},
	    {"42 pdw : 42", "missing head field"},
	    {"- pdw : 42", "missing head field"},
	    {" : 42", "missing head field"},
	    {": 42", "no ' :' before the words"},
	    // The status.
	    {"300 - pdw : 300", "status '300' is not one of 0 to 255"},
	    {"256 - pdw : 256", "status '256' is not one of 0 to 255"},
	    {"-1 - pdw : -1", "status '-1' is not one of 0 to 255"},
	    {"+7 - pdw : 7", "status '+7' is not one of 0 to 255"},
	    {"0255 - pdw : 255", "status '0255' is not one of 0 to 255"},
	    {"4x - pdw : 4", "status '4x' is not one of 0 to 255"},
	    // Standard error.
	    {"42 none pdw : 42", "stderr is 'usage' or '-', not 'none'"},
	    {"127 Usage pdw :", "stderr is 'usage' or '-', not 'Usage'"},
	    // The platforms.
	    {"42 - pd : 42", "platforms 'pd' are not three places of 'pdw'"},
	    {"42 - pdwp : 42", "platforms 'pdwp' are not three places of 'pdw'"},
	    {"42 - pxw : 42", "platforms 'pxw': place 2 is 'd' or '-', not 'x'"},
	    {"42 - dpw : 42", "platforms 'dpw': place 1 is 'p' or '-', not 'd'"},
	    {"42 - pdW : 42", "platforms 'pdW': place 3 is 'w' or '-', not 'W'"},
	    {"42 - --- : 42", "platforms '---': no tier runs the case"},
	    // The words.
	    {"42 - pdw : \"42", "unterminated quote"},
	    {"42 - pdw : \"4\\q\"", "unknown escape"},
	    {"42 - pdw : \"\\x4\"", "bad \\x escape"},
	    {"42 - pdw : \"\\x4", "short \\x escape"},
	    {"42 - pdw : \"42\\", "escape at end of line"},
	    {"42 - pdw : \"4\\\"2\"", "a word that cannot be typed on d"},
	    {"42 - --w : \"\\xb2\"", "a word that cannot be typed on w"},
	    {"42 - p-- : \"4\\x002\"", "a word that cannot be typed on p"},
	    {"42 - -d- : \"4\\x002\"", "a word that cannot be typed on d"},
	};
	for (const auto &b : bad) {
		SCOPED_TRACE(quote(b.line));
		try {
			// The result is dropped: a good line returns and reaches the failure below, which is
			// recorded without leaving the loop, so the remaining rows are still tried. An
			// exception of another type is not caught here and ends the test as failed.
			read_line(b.line);
			ADD_FAILURE() << "taken";
		} catch (const std::runtime_error &e) {
			std::string message = e.what();
			// rfind from position 0 can match only at the very start, so this is a prefix test;
			// the reason may stand anywhere in the message.
			EXPECT_EQ(message.rfind("cases.txt:3: ", 0), 0u) << message;
			EXPECT_NE(message.find(b.why), std::string::npos) << message;
		}
	}
}

// The table itself, which every tier that runs a build reads, in the first
// tier.
TEST(CaseTable, TheTableIsWellFormed)
{
	// cases_for also throws when a platform has no cases, so the table must keep at least one for
	// each of the three.
	for (char platform : {'p', 'd', 'w'})
		EXPECT_NO_THROW(cases_for(platform)) << platform;
}

} // namespace
