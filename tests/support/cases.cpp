/*
 * Turns a text table of test cases into Case values, and formats words for command lines and
 * messages. read_cases goes line by line: read_head takes what stands before the first " :",
 * read_word takes each word after it, and typeable then turns down words that a platform named in
 * the head cannot be given. A malformed line throws through fail, so it stops the whole load
 * instead of dropping one case. cases_for reads the table anew at each call, so nothing is cached
 * between tests.
 */
#include "cases.h"
#include "usage.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#ifndef ZETNUM_CASES
#error "ZETNUM_CASES must name tests/cases.txt"
#endif

namespace
{

// Never returns, which lets hex_digit end in a call to it with no value to give.
[[noreturn]] void fail(int line, const std::string &why)
{
	std::string text = "cases.txt:";
	text += std::to_string(line);
	text += ": ";
	text += why;
	throw std::runtime_error(text);
}

int hex_digit(int line, char c)
{
	if (c >= '0' && c <= '9')
		return c - '0';
	if (c >= 'a' && c <= 'f')
		return c - 'a' + 10;
	if (c >= 'A' && c <= 'F')
		return c - 'A' + 10;
	fail(line, "bad \\x escape");
}

// One word starting at text[i]; leaves i after it.
std::string read_word(int line, const std::string &text, size_t &i)
{
	std::string word;
	// A bare word has no escapes: a backslash, or a quote after its first character, stands for
	// itself.
	if (text[i] != '"') {
		for (; i < text.size() && text[i] != ' '; i++) {
			auto u = static_cast<unsigned char>(text[i]);
			if (u < 0x20 || u == 0x7f)
				fail(line, "a control character in a bare word: in quotes, "
					   "write it as \\xHH");
			word += text[i];
		}
		return word;
	}
	for (i++;; i++) {
		if (i >= text.size())
			fail(line, "unterminated quote");
		char c = text[i];
		if (c == '"') {
			// Past the closing quote, so that read_cases finds the end of the line or a blank
			// next; "a"b fails there.
			i++;
			return word;
		}
		if (c != '\\') {
			word += c;
			continue;
		}
		if (++i >= text.size())
			fail(line, "escape at end of line");
		switch (text[i]) {
		case 't':
			word += '\t';
			break;
		case 'n':
			word += '\n';
			break;
		case 'v':
			word += '\v';
			break;
		case 'f':
			word += '\f';
			break;
		case 'r':
			word += '\r';
			break;
		case '"':
			word += '"';
			break;
		case '\\':
			word += '\\';
			break;
		case 'x':
			if (i + 2 >= text.size())
				fail(line, "short \\x escape");
			// \x4a gives 4 * 16 + 10 = 74, the letter J.
			word += static_cast<char>(hex_digit(line, text[i + 1]) * 16 +
						  hex_digit(line, text[i + 2]));
			// Stops on the second digit; the loop's own step moves past it.
			i += 2;
			break;
		default:
			fail(line, "unknown escape");
		}
	}
}

// Whether a word survives being handed to the program: as an argument
// string of execve, which ends at a NUL, or typed on a DOS or cmd.exe
// command line.
bool typeable(const std::string &word, char platform)
{
	for (char c : word) {
		// Unsigned, since a plain char may be negative from 80h up and would then miss the code
		// page test.
		auto u = static_cast<unsigned char>(c);
		if (u == 0)
			return false;
		if (platform == 'p')
			continue;
		if (c == '"' || c == '\r' || c == '\n' || c == '%' || c == '<' || c == '>' ||
		    c == '|')
			return false;
		// cmd.exe hands the program its text through a code page.
		if (platform == 'w' && (u >= 0x80 || c == '&' || c == '^'))
			return false;
	}
	return true;
}

// The head, the text before " :": status, stderr and platforms, separated
// by blanks, as many as line the columns up.
void read_head(int line, const std::string &head, Case &c)
{
	const std::string fields = ": expected status stderr platforms before ' :'";
	// Checked before the split, which would take a tab or carriage return for a blank.
	if (head.find_first_of("\t\r") != std::string::npos)
		fail(line, "a tab or carriage return in the head" + fields);
	if (!head.empty() && head[0] == ' ')
		fail(line, "a blank before the status");
	std::vector<std::string> field;
	std::istringstream words(head);
	for (std::string word; words >> word;)
		field.push_back(word);
	if (field.size() < 3)
		fail(line, "missing head field" + fields);
	if (field.size() > 3)
		fail(line, "extra head field '" + field[3] + "'" + fields);

	const std::string &status = field[0];
	// The length limit keeps std::stoi in range, and it is called only on digits, so a bad status
	// fails with its line number: 256 by value, 1000 by length.
	bool digits =
	    status.size() <= 3 && status.find_first_not_of("0123456789") == std::string::npos;
	if (!digits || std::stoi(status) > 255)
		fail(line, "status '" + status + "' is not one of 0 to 255");
	c.status = std::stoi(status);

	if (field[1] != "usage" && field[1] != "-")
		fail(line, "stderr is 'usage' or '-', not '" + field[1] + "'");
	c.usage = field[1] == "usage";

	c.platforms = field[2];
	if (c.platforms.size() != 3)
		fail(line, "platforms '" + c.platforms + "' are not three places of 'pdw'");
	// Each letter has its own place: "p-w" passes, "pw-" fails at place 2.
	for (size_t i = 0; i < 3; i++)
		if (c.platforms[i] != "pdw"[i] && c.platforms[i] != '-')
			fail(line, "platforms '" + c.platforms + "': place " +
				       std::to_string(i + 1) + " is '" + "pdw"[i] +
				       "' or '-', not '" + c.platforms[i] + "'");
	if (c.platforms == "---")
		fail(line, "platforms '---': no tier runs the case");
}

} // namespace

bool Case::on(char platform) const
{
	return platforms.find(platform) != std::string::npos;
}

std::string Case::describe() const
{
	std::string text = "cases.txt:";
	text += std::to_string(line);
	text += " [";
	for (size_t i = 0; i < words.size(); i++) {
		if (i)
			text += ' ';
		text += quote(words[i]);
	}
	text += ']';
	return text;
}

std::vector<Case> read_cases(std::istream &table)
{
	std::vector<Case> cases;
	std::string text;
	for (int line = 1; std::getline(table, text); line++) {
		if (text.empty() || text[0] == '#')
			continue;
		auto colon = text.find(" :");
		if (colon == std::string::npos)
			fail(line, "no ' :' before the words");
		Case c{line, 0, false, {}, {}};
		read_head(line, text.substr(0, colon), c);
		// A line that ends at the colon is a case with no words.
		for (size_t i = colon + 2; i < text.size();) {
			if (text[i++] != ' ')
				fail(line, "words are separated by one blank");
			if (i == text.size())
				fail(line, "a blank at the end of the line");
			if (text[i] == ' ')
				fail(line, "two blanks before a word: words are separated by one "
					   "blank, and an empty word is \"\"");
			c.words.push_back(read_word(line, text, i));
		}
		for (char platform : {'p', 'd', 'w'})
			for (const auto &word : c.words)
				if (c.on(platform) && !typeable(word, platform))
					fail(line, std::string("a word that cannot be typed on ") +
						       platform);
		cases.push_back(c);
	}
	return cases;
}

std::vector<Case> load_cases(const std::string &path)
{
	// Binary, so that a carriage return is kept on every platform and a case line ending in CR LF
	// fails on all of them.
	std::ifstream file(path, std::ios::binary);
	if (!file)
		throw std::runtime_error("cannot read " + path);
	return read_cases(file);
}

std::vector<Case> cases_for(char platform)
{
	std::vector<Case> chosen;
	for (const auto &c : load_cases(ZETNUM_CASES))
		if (c.on(platform))
			chosen.push_back(c);
	// With an empty list a test's loop would pass without running anything.
	if (chosen.empty())
		throw std::runtime_error(std::string("no cases for ") + platform);
	return chosen;
}

std::string command_line(const std::vector<std::string> &words)
{
	std::string line;
	for (const auto &word : words) {
		// Empty only before the first word, as an empty word has added its two quotes: 9, an empty
		// word and a b give 9 "" "a b".
		if (!line.empty())
			line += ' ';
		if (word.empty() || word.find_first_of(" \t") != std::string::npos)
			line += '"' + word + '"';
		else
			line += word;
	}
	return line;
}

std::string expected_usage(const std::string &line_end)
{
	return ZETNUM_USAGE_LINE_1 + line_end + ZETNUM_USAGE_LINE_2 + line_end;
}

// Uses only escapes that read_word takes, so the result can go back into the table as a word; a
// tab becomes \x09.
std::string quote(const std::string &word)
{
	static const char hex[] = "0123456789abcdef";
	std::string text = "\"";
	for (char c : word) {
		auto u = static_cast<unsigned char>(c);
		if (c == '"' || c == '\\')
			text += std::string("\\") + c;
		else if (u < 0x20 || u >= 0x7f)
			text += std::string("\\x") + hex[u >> 4] + hex[u & 15];
		else
			text += c;
	}
	return text + "\"";
}
