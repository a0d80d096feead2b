// Running Windows programs under Debian's wine, for the tests here, in the
// tree's one prefix, which the windows.prefix test makes (wine.sh).
#ifndef ZETNUM_TESTS_WINE_H
#define ZETNUM_TESTS_WINE_H

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// One program that a session starts, and what became of it.
struct Launch {
	Launch(std::string command_line, std::string record_line = {})
	    : command(std::move(command_line)), record(std::move(record_line))
	{
	}

	std::string command; // as cmd.exe or CreateProcessW is given it
	// cmd.exe only: the batch line that records the result, "{}" for the
	// launch's index; by default its %ERRORLEVEL%.
	std::string record;
	// None: wine did not start it.  Else its status as recorded, or what
	// else became of it: "did not end within N s", "wine refused to load
	// it: ...", that the session stopped while it ran, or that it was not
	// run, as one before it in the session did not end.
	std::optional<std::string> result;
	int tries = 0;
	std::filesystem::path folder; // where its last try ran
};

// The tree's list of the retries of a run of the tests, which the
// windows.prefix test empties and retries.sh prints.
std::filesystem::path tree_retries();

// One wine session: starts launches[i] for each i in `todo`, in the folder
// `work`, and sets the result of each that started.  Returns what the
// session left, for messages.
using Session =
    std::function<std::string(std::vector<Launch> &launches, const std::vector<size_t> &todo,
			      const std::filesystem::path &work)>;

// Runs every launch in sessions, each in a new folder of its own under
// `work`, which `prepare` fills before the session starts.  A launch that
// did not start, whose program (its command's first word) is there but no
// image of a program for Windows on x86-64 (0 bytes, no MZ or PE header,
// another machine), is named so ("not a program for Windows: ...") and not
// tried again; one that wine did not start is tried again, at most
// twice; one that started,
// whose image wine refused, or that the session did not come to as the one
// before it did not end, is never tried again, whatever it gave.  Each
// retry is written to `log` with what wine left, and the test's name with
// the launches tried again to the end of the file `list`.
void run_launches(std::vector<Launch> &launches, const Session &session,
		  const std::function<void(const std::filesystem::path &)> &prepare,
		  const std::filesystem::path &work, std::ostream &log = std::cout,
		  const std::filesystem::path &list = tree_retries());

// A session in cmd.exe: one batch file starts every launch, and records
// before each that cmd.exe came to it.  A launch did not start when its
// status is 9009, which no program here returns, and cmd.exe says that it
// cannot recognize the program; wine refused its image when wine also says
// that it failed to start it.  The session is stopped when it has run for
// `seconds`: the launch it was running did not end, and those after it
// were not run.
Session cmd_session(int seconds = 60);

// A session of launch.exe (launch.cpp): it hands each launch's command line
// to CreateProcessW with `program` and `err` for standard error, and ends a
// program that has not ended `seconds` after it started, and runs none
// after it.  A launch did not
// start when CreateProcessW failed, unless with an error that says wine
// refused the image.
Session launcher_session(const std::string &program, const std::string &err, int seconds = 30);

// Every launch started, and each gave `expected[i]`; the message names a
// status of a crash as the NTSTATUS it is (0xC0000005, an access violation).
::testing::AssertionResult launches_gave(const std::vector<Launch> &launches,
					 const std::vector<std::string> &expected);

// What the runs left in the files `names` and in wine.log, in every folder
// in which the launches last ran, for the message of a test that failed: a
// run in a temporary copy of the tree leaves nothing to read afterwards.
std::string wine_files(const std::vector<Launch> &launches, const std::vector<std::string> &names);

#endif
