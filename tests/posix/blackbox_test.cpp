// The built command run as a process: argument vector in, exit status and
// the bytes on both streams out.
#include "cases.h"
#include "emulator.h"
#include "process.h"

#include <gtest/gtest.h>

#include <cstdlib>

#ifndef ZETNUM_BINARY
#error "ZETNUM_BINARY must name the command under test"
#endif

namespace
{

// ZETNUM_UNDER_TEST puts another build of the command to the same tests,
// such as the one unpacked from a package.  A cross-built one runs in the
// tree's emulator.
std::vector<std::string> command_words()
{
	std::vector<std::string> words = {ZETNUM_EMULATOR};
	const char *under_test = std::getenv("ZETNUM_UNDER_TEST");
	words.push_back(under_test ? under_test : ZETNUM_BINARY);
	return words;
}

const std::vector<std::string> command = command_words();

const std::string usage = expected_usage("\n");

void expect_outcome(const Outcome &outcome, int status, bool with_usage)
{
	EXPECT_EQ(outcome.signal, 0);
	EXPECT_EQ(outcome.status, status);
	EXPECT_EQ(outcome.err, with_usage ? usage : "");
	EXPECT_EQ(outcome.out, "");
}

TEST(BlackBox, CaseTable)
{
	for (const auto &c : cases_for('p')) {
		SCOPED_TRACE(c.describe());
		expect_outcome(run(command, c.words), c.status, c.usage);
	}
}

TEST(BlackBox, HugeArgumentsGiveTheirLowByte)
{
	// The longest argument Linux passes (128 KiB with its NUL), of digits
	// and of every other byte: no crash, the defined status.
	const int longest = (128 << 10) - 1;
	expect_outcome(run(command, {std::string(longest, '9')}), 255, false);
	std::string junk;
	for (int i = 1; i < longest; i++)
		junk += static_cast<char>(1 + i % 255);
	expect_outcome(run(command, {"9" + junk}), 9, false);
}

TEST(BlackBox, CountAbove16BitsIsStillWrong)
{
	// 65538 arguments would look like 2 if the count were cut to 16 bits.
	std::vector<std::string> many(65537, "3");
	expect_outcome(run(command, many), 127, true);
}

TEST(BlackBox, UnwritableStandardErrorChangesNoStatus)
{
	// A pipe whose reader has gone raises SIGPIPE at the usage text's
	// write, and a file at the file size limit SIGXFSZ; neither may end
	// the command.  Nothing reaches the file past the limit.
	const struct {
		Stream err;
		const char *name;
	} streams[] = {
	    {Stream::closed, "closed"},
	    {Stream::full, "/dev/full"},
	    {Stream::broken_pipe, "a pipe with no reader"},
	    {Stream::read_only, "open for reading only"},
	    {Stream::file_size_limit, "a file at the file size limit"},
	};
	for (const auto &stream : streams) {
		SCOPED_TRACE(std::string("standard error ") + stream.name);
		for (const auto &c : cases_for('p')) {
			SCOPED_TRACE(c.describe());
			auto outcome = run(command, c.words, stream.err);
			EXPECT_EQ(outcome.signal, 0);
			EXPECT_EQ(outcome.status, c.status);
			EXPECT_EQ(outcome.out, "");
			EXPECT_EQ(outcome.err, "");
		}
	}
}

} // namespace
