// zetnum.exe under wine, given command lines exactly as written: launch.exe
// (built in the Windows tree beside it) hands each line to CreateProcessW
// and prints its exit code.  The words must be the ones in the UTF-16
// command line, and only ASCII digits count, so each line ends with the
// status the POSIX build gives for the same words; and so it does when
// standard error has no handle or is a full disk.  A line that wine did not
// start three times, or a launcher that stopped early, leaves missing
// results, and that fails the test.
#include "files.h"
#include "process.h"
#include "wine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#ifndef ZETNUM_EXE
#error "ZETNUM_EXE must name the Windows build of the command"
#endif
#ifndef ZETNUM_LAUNCHER
#error "ZETNUM_LAUNCHER must name the Windows tree's launch.exe"
#endif
#ifndef ZETNUM_BINARY
#error "ZETNUM_BINARY must name the POSIX build of the command"
#endif
#ifndef ZETNUM_WINE_DIR
#error "ZETNUM_WINE_DIR must name a folder for the command lines"
#endif

namespace fs = std::filesystem;

namespace
{

const fs::path folder = ZETNUM_WINE_DIR;

// A command line as handed to CreateProcessW, and the words a POSIX shell
// would give the POSIX build for what was typed.
struct Line {
	const char *command_line;
	std::vector<std::string> words;
	int status;
};

const Line lines[] = {
    // Fullwidth digits and sign: the ANSI code page's best fit makes them
    // ASCII ones.
    {"zetnum.exe ３", {"３"}, 0},
    {"zetnum.exe １２", {"１２"}, 0},
    {"zetnum.exe －5", {"－5"}, 0},
    // A fullwidth double quote, which best fit makes a real one, moving
    // where the words begin and end.
    {"zetnum.exe \"1＂ 2\"", {"1＂ 2"}, 1},
    {"zetnum.exe 1＂ 2", {"1＂", "2"}, 127},
    // Digits of other scripts and a superscript are no digits.
    {"zetnum.exe ٣", {"٣"}, 0},
    {"zetnum.exe ³", {"³"}, 0},
    // Units whose low byte is an ASCII digit: U+0133 ('3'), and the
    // surrogate pair D835 DFD1 of U+1D7D1, a mathematical bold three ('5').
    {"zetnum.exe ĳ", {"ĳ"}, 0},
    {"zetnum.exe 𝟑", {"𝟑"}, 0},
    // Controls: quoting, one empty word, a plain number, two words, and no
    // wildcard expansion (the folder holds a file named 37).
    {"zetnum.exe \"12 34\"", {"12 34"}, 12},
    {"zetnum.exe \"\"", {""}, 0},
    {"zetnum.exe 300", {"300"}, 44},
    {"zetnum.exe 3 4", {"3", "4"}, 127},
    {"zetnum.exe 3*", {"3*"}, 3},
};

void prepare(const fs::path &work)
{
	fs::copy_file(ZETNUM_EXE, work / "zetnum.exe");
	fs::copy_file(ZETNUM_LAUNCHER, work / "launch.exe");
	write_file(work / "37", "");
}

// Runs every line with standard error as `err` says (see launch.cpp) and
// expects each line's status.
void expect_statuses(const std::string &err, const std::string &name)
{
	SCOPED_TRACE("standard error " + name);
	std::vector<Launch> launches;
	std::vector<std::string> expected;
	for (const auto &line : lines) {
		launches.push_back({line.command_line});
		expected.push_back(std::to_string(line.status));
	}
	run_launches(launches, launcher_session("zetnum.exe", err), prepare, folder / "work");
	EXPECT_TRUE(launches_gave(launches, expected)) << "what wine left:\n"
						       << wine_files(launches, {"results.txt"});
}

TEST(CommandLine, StatusesAreThePosixBuilds)
{
	const std::vector<std::string> posix = {ZETNUM_BINARY};
	for (const auto &line : lines) {
		SCOPED_TRACE(line.command_line);
		EXPECT_EQ(run(posix, line.words).status, line.status);
	}
}

TEST(CommandLine, WordsAsTyped)
{
	ASSERT_TRUE(fs::exists(ZETNUM_EXE))
	    << ZETNUM_EXE << " is missing: build the tree's zetnum_windows target";
	ASSERT_TRUE(fs::exists(ZETNUM_LAUNCHER))
	    << ZETNUM_LAUNCHER << " is missing: build the tree's zetnum_windows target";
	// Each run starts afresh in the one folder: the first that fails ends
	// the test, so that its wine.log is the one left.
	expect_statuses("", "the launcher's");
	if (HasFailure())
		return;
	// A failed write of the usage text changes no status.
	expect_statuses("none", "with no handle");
	if (HasFailure())
		return;
	expect_statuses("'Z:\\dev\\full'", "a full disk (/dev/full)");
}

} // namespace
