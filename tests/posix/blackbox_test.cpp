// The built command run as a process: argument vector in, exit status and
// the bytes on both streams out.
#include "cases.h"
#include "emulator.h"
#include "process.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include <sys/syscall.h>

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

// Standard error where a write fails.
const struct {
	Stream err;
	const char *name;
} unwritable[] = {
    {Stream::closed, "closed"},
    {Stream::full, "/dev/full"},
    {Stream::broken_pipe, "a pipe with no reader"},
    {Stream::read_only, "open for reading only"},
    {Stream::file_size_limit, "a file at the file size limit"},
};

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
	for (const auto &stream : unwritable) {
		SCOPED_TRACE(std::string("standard error ") + stream.name);
		for (const auto &c : cases_for('p')) {
			SCOPED_TRACE(c.describe());
			auto outcome = run(command, c.words, {.err = stream.err});
			EXPECT_EQ(outcome.signal, 0);
			EXPECT_EQ(outcome.status, c.status);
			EXPECT_EQ(outcome.out, "");
			EXPECT_EQ(outcome.err, "");
		}
	}
}

TEST(BlackBox, UsageTextIsOneWrite)
{
	// On a SOCK_SEQPACKET socket each write is one record: the usage text
	// is one, a number none.
	for (const auto &c : cases_for('p')) {
		SCOPED_TRACE(c.describe());
		auto outcome = run(command, c.words, {.err = Stream::records});
		expect_outcome(outcome, c.status, c.usage);
		EXPECT_EQ(outcome.records,
			  c.usage ? std::vector{usage.size()} : std::vector<size_t>{});
	}
}

TEST(BlackBox, InheritedSignalStatesChangeNothing)
{
	// What a parent leaves blocked, pending or ignored reaches the command
	// through exec.  The usage path blocks SIGPIPE and SIGXFSZ and must
	// unblock nothing: a pending SIGTERM would end it.
	const struct {
		Signals signals;
		const char *name;
	} states[] = {
	    {Signals::term_pending, "SIGTERM blocked and pending"},
	    {Signals::all_blocked, "every signal blocked, SIGTERM pending"},
	    {Signals::pipe_ignored, "SIGPIPE ignored"},
	    {Signals::xfsz_blocked, "SIGXFSZ blocked"},
	    {Signals::xfsz_ignored, "SIGXFSZ ignored"},
	};
	for (const auto &state : states) {
		SCOPED_TRACE(state.name);
		for (const auto &c : cases_for('p')) {
			SCOPED_TRACE(c.describe());
			auto outcome = run(command, c.words,
					   {.err = Stream::records, .signals = state.signals});
			expect_outcome(outcome, c.status, c.usage);
			EXPECT_EQ(outcome.records.size(), c.usage ? 1u : 0u);
			// Where the write fails: only the usage path writes.
			if (!c.usage)
				continue;
			for (const auto &stream : unwritable) {
				SCOPED_TRACE(std::string("standard error ") + stream.name);
				outcome = run(command, c.words,
					      {.err = stream.err, .signals = state.signals});
				expect_outcome(outcome, c.status, false);
			}
		}
	}
}

#if defined(ZETNUM_SYSCALLS_NO_LIBC) || defined(ZETNUM_SYSCALLS_GLIBC)
// Kills the command at any system call that `syscalls` does not let
// through: its outcome is then SIGSYS.
Outcome run_held_to(const std::vector<std::string> &words, const Syscalls &syscalls)
{
	return run(command, words, {.err = Stream::records, .syscalls = &syscalls});
}

TEST(BlackBox, FilterKillsACallItDoesNotLetThrough)
{
	// What the rows below rest on: the filter is in force after exec.
	auto outcome =
	    run_held_to({"3"}, {.rule = Syscalls::Rule::all_but, .numbers = {SYS_exit_group}});
	EXPECT_EQ(outcome.signal, SIGSYS);
	EXPECT_EQ(outcome.records.size(), 0u);
}
#endif

#ifdef ZETNUM_SYSCALLS_NO_LIBC
TEST(BlackBox, NoCLibraryMakesOnlyItsCalls)
{
	// With no C library nothing runs before the command: a number is
	// exit_group alone, the usage text rt_sigprocmask, write and
	// exit_group.  execve is the call that starts it.
	const Syscalls number = {.numbers = {SYS_execve, SYS_exit_group}};
	const Syscalls usage_path = {
	    .numbers = {SYS_execve, SYS_rt_sigprocmask, SYS_write, SYS_exit_group}};
	for (const auto &c : cases_for('p')) {
		SCOPED_TRACE(c.describe());
		auto outcome = run_held_to(c.words, c.usage ? usage_path : number);
		expect_outcome(outcome, c.status, c.usage);
		EXPECT_EQ(outcome.records.size(), c.usage ? 1u : 0u);
	}
}
#endif

#ifdef ZETNUM_SYSCALLS_GLIBC
TEST(BlackBox, NumberTouchesNoSignalAndWritesNothing)
{
	// The C library's static start-up makes calls of its own, none of
	// them about signals; so on the number path the command makes none
	// either, and no write.
	const Syscalls number = {.rule = Syscalls::Rule::all_but,
				 .numbers = {SYS_rt_sigprocmask, SYS_rt_sigaction, SYS_write}};
	for (const auto &c : cases_for('p')) {
		if (c.usage)
			continue;
		SCOPED_TRACE(c.describe());
		auto outcome = run_held_to(c.words, number);
		expect_outcome(outcome, c.status, false);
		EXPECT_EQ(outcome.records.size(), 0u);
	}
}
#endif

} // namespace
