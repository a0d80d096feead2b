// The built command run as a process: argument vector in, exit status and
// the bytes on both streams out.
#include "cases.h"
#include "process.h"

#include <gtest/gtest.h>

#include <cstdlib>

#ifndef ZETNUM_BINARY
#error "ZETNUM_BINARY must name the command under test"
#endif

namespace
{

// ZETNUM_UNDER_TEST puts another build of the command to the same tests,
// such as the one unpacked from a package.
const char *const command = std::getenv("ZETNUM_UNDER_TEST") ? std::getenv("ZETNUM_UNDER_TEST")
							       : ZETNUM_BINARY;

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

TEST(BlackBox, ClosedStandardErrorChangesNoStatus)
{
	auto outcome = run(command, {}, Stream::closed);
	EXPECT_EQ(outcome.status, 127);
	EXPECT_EQ(outcome.out, "");
	EXPECT_EQ(run(command, {"5"}, Stream::closed).status, 5);
}

} // namespace
