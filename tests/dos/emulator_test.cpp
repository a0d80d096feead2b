// ZETNUM.COM under the CPU emulator: every case a DOS command line can
// express, the command tail's own rules, bad tails and old CPUs.
#include "cases.h"
#include "machine.h"

#include <gtest/gtest.h>

#ifndef ZETNUM_COM
#error "ZETNUM_COM must name the DOS image"
#endif

namespace
{

const std::string usage = expected_usage("\r\n");

// Exactly one thing happened: the status, and the usage text in one write
// on handle 2 or no write at all.
void expect_trace(const Trace &run, int status, bool with_usage)
{
	EXPECT_EQ(run.fault, "");
	EXPECT_TRUE(run.exited);
	EXPECT_EQ(run.status, status);
	if (with_usage) {
		ASSERT_EQ(run.writes.size(), 1u);
		EXPECT_EQ(run.writes[0].handle, 2);
		EXPECT_EQ(run.writes[0].bytes, usage);
	} else {
		EXPECT_TRUE(run.writes.empty()) << run.written(1) << run.written(2);
	}
}

TEST(Emulator, CaseTable)
{
	Machine machine(ZETNUM_COM);
	for (const auto &c : cases_for('d')) {
		SCOPED_TRACE(c.describe());
		expect_trace(machine.run(tail_of(command_line(c.words))), c.status, c.usage);
	}
}

// The tail's own rules: how DOS words are split and quoted.
TEST(Emulator, CommandTailWords)
{
	const struct {
		std::string arguments;
		int status;
	} cases[] = {
	    {"1\"2\"3", 123}, {"\"12 34\"", 12}, {"\"\"", 0},	     {"\"12 34", 12},
	    {"\"\" 3", 127},  {"3 \"\"", 127},	 {"\t3", 3},	     {"3\t", 3},
	    {"3\t4", 127},    {"  3   ", 3},	 {"\"3\"\"4\"", 34}, {"\"3 \"4", 3},
	    {"\"\t7\"", 7},   {"-\"1\"", 255},	 {"\"", 0},	     {"", 127},
	    {"   ", 127},     {"\t", 127},	 {"\"3\t4\"", 3},    {"\"3\"\t\"4\"", 127},
	    {"a\"b c\"d", 0},
	};
	Machine machine(ZETNUM_COM);
	for (const auto &c : cases) {
		SCOPED_TRACE("tail: " + quote(c.arguments));
		expect_trace(machine.run(tail_of(c.arguments)), c.status, c.status == 127);
	}
}

// Count bytes that disagree with the text: the first CR, the count and the
// PSP's end each end the tail, whichever comes first.
TEST(Emulator, BadCountBytes)
{
	auto with_count = [](std::string text, int count) {
		Tail tail{};
		tail[0] = static_cast<uint8_t>(count);
		text.copy(reinterpret_cast<char *>(&tail[1]), std::min<size_t>(text.size(), 127));
		return tail;
	};
	const std::string sevens(127, '7');
	const struct {
		std::string text;
		int count;
		int status;
	} cases[] = {
	    {" 3\r 4", 255, 3}, // past the CR
	    {" 3\r 4", 5, 3},	// past the CR, inside the tail
	    {" 34\r", 2, 3},	// short of the CR
	    {" 5\r", 0, 127},	// nothing
	    {" 300 9", 4, 44},	// no CR at all
	    {sevens, 127, 113}, // 127 bytes, no CR: 77777777 mod 256
	    {sevens, 128, 113}, // over 127
	    {sevens, 255, 113},
	    {" \"" + std::string(125, '9'), 200, 255}, // an open quote to the end
	};
	Machine machine(ZETNUM_COM);
	for (const auto &c : cases) {
		SCOPED_TRACE("count " + std::to_string(c.count) + ", text " + quote(c.text));
		expect_trace(machine.run(with_count(c.text, c.count)), c.status, c.status == 127);
	}
}

TEST(Emulator, OlderCpusGetAMessage)
{
	Machine machine(ZETNUM_COM);
	for (Cpu cpu : {Cpu::i8086, Cpu::i286}) {
		SCOPED_TRACE(cpu == Cpu::i8086 ? "8086" : "286");
		Trace run = machine.run(tail_of("3"), cpu);
		EXPECT_EQ(run.fault, "");
		EXPECT_TRUE(run.exited);
		EXPECT_EQ(run.status, 127);
		ASSERT_EQ(run.writes.size(), 1u);
		EXPECT_EQ(run.writes[0].handle, 2);
		EXPECT_EQ(run.writes[0].bytes, "ZETNUM needs a 386 or later CPU\r\n");
	}
}

} // namespace
