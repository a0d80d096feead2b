// What run_launches (wine.h) makes of each end that a launch can have, with
// real wine sessions, in cmd.exe and by CreateProcessW: a program that is
// not there did not start and is tried three times; one that started and
// gave a wrong status, one that crashed (its status, past wine's report of
// it on standard output, named as the NTSTATUS it is), one that started and
// does not end, an image that wine refuses to load (a truncated zetnum.exe),
// and in cmd.exe one that is no program for Windows (0 bytes, a DOS .COM
// program under that name) are each tried once and named as such, the one that hangs within the
// session's time limit, and the launch after it is not run and not tried again.  The other tests'
// runs print each retry and add it to the tree's list; these, made to fail,
// write them to a string and a list of their own instead, which the checks
// read, so that a passing run prints none.
#include "files.h"
#include "wine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>

#ifndef ZETNUM_EXE
#error "ZETNUM_EXE must name the Windows build of the command"
#endif
#ifndef ZETNUM_LAUNCHER
#error "ZETNUM_LAUNCHER must name the Windows tree's launch.exe"
#endif
#ifndef ZETNUM_HANG
#error "ZETNUM_HANG must name the Windows tree's hang.exe"
#endif
#ifndef ZETNUM_CRASH
#error "ZETNUM_CRASH must name the Windows tree's crash.exe"
#endif
#ifndef ZETNUM_WINE_DIR
#error "ZETNUM_WINE_DIR must name a folder for the sessions"
#endif

namespace fs = std::filesystem;

namespace
{

// The sessions' time limits here: a program that hangs is stopped after
// these.  cmd.exe's is the whole session's, its start included.
constexpr int launcher_seconds = 5;
constexpr int cmd_seconds = 10;
// How much longer than its limit a session may take, wine's start and end
// included, even on a busy machine.
constexpr int slack_seconds = 30;

// zetnum.exe cut to half its bytes: its sections end past the file's end.
const char truncated[] = "zetnum-cut.exe";

void prepare(const fs::path &work)
{
	fs::copy_file(ZETNUM_EXE, work / "zetnum.exe");
	fs::copy_file(ZETNUM_LAUNCHER, work / "launch.exe");
	fs::copy_file(ZETNUM_HANG, work / "hang.exe");
	fs::copy_file(ZETNUM_CRASH, work / "crash.exe");
	std::string image = read_file(ZETNUM_EXE);
	write_file(work / truncated, image.substr(0, image.size() / 2));
	write_file(work / "zetnum-empty.exe", "");
	// A DOS .COM program under a Windows program's name: mov ax, 4c03h;
	// int 21h (it would end with status 3).
	write_file(work / "zetnum-dos.exe", std::string("\xb8\x03\x4c\xcd\x21", 5));
}

struct Verdict {
	const char *name;
	bool in_cmd; // else by launch.exe
	const char *command;
	int seconds; // the session's time limit, 0 for the default
	int tries;
	// A launch after it, by the same program, or nullptr.
	const char *after;
	// The result that it gave ("" for none: wine did not start it), as
	// it begins.
	const char *result;
	// What the message of launches_gave says of it, and what the retries
	// printed ("" where there were none).
	const char *message, *printed;
};

const Verdict verdicts[] = {
    {"CmdExeProgramNotThere", true, "nosuch.exe 3", 0, 3, nullptr, "",
     "wine did not start it in 3 tries", "Can't recognize 'nosuch.exe"},
    {"LauncherProgramNotThere", false, "nosuch.exe 3", 0, 3, nullptr, "",
     "wine did not start it in 3 tries", "failed 2"},
    {"CmdExeWrongStatus", true, "zetnum.exe 3", 0, 1, nullptr, "3", "gave \"3\", not \"4\"", ""},
    {"LauncherWrongStatus", false, "zetnum.exe 3", 0, 1, nullptr, "3", "gave \"3\", not \"4\"", ""},
    // An access violation's status, 0xC0000005, as each session shows it.
    {"CmdExeCrash", true, "crash.exe", 0, 1, nullptr, "-1073741819",
     "crash.exe: crashed with 0xC0000005, an access violation (status -1073741819)", ""},
    {"LauncherCrash", false, "crash.exe", 0, 1, nullptr, "3221225477",
     "crash.exe: crashed with 0xC0000005, an access violation (status 3221225477)", ""},
    {"CmdExeHang", true, "hang.exe", cmd_seconds, 1, "hang.exe 2",
     "did not end within the session's 10 s", "did not end within the session's 10 s, not \"4\"",
     ""},
    {"LauncherHang", false, "hang.exe", launcher_seconds, 1, "hang.exe 2", "did not end within 5 s",
     "did not end within 5 s, not \"4\"", ""},
    {"CmdExeTruncatedImage", true, "zetnum-cut.exe 3", 0, 1, nullptr,
     "wine refused to load it: wine: failed to start L\"", "zetnum-cut.exe\"", ""},
    // An image that is no program for Windows: named, not blamed on wine.
    {"CmdExeEmptyImage", true, "zetnum-empty.exe 3", 0, 1, nullptr,
     "not a program for Windows: zetnum-empty.exe: its image is 0 bytes",
     "not a program for Windows: zetnum-empty.exe: its image is 0 bytes", ""},
    {"CmdExeDosImage", true, "zetnum-dos.exe 3", 0, 1, nullptr,
     "not a program for Windows: zetnum-dos.exe: its image has no MZ header",
     "not a program for Windows: zetnum-dos.exe: its image has no MZ header", ""},
    {"LauncherTruncatedImage", false, "zetnum-cut.exe 3", 0, 1, nullptr,
     "wine refused to load it: failed 193 (ERROR_BAD_EXE_FORMAT)", "wine refused to load it", ""},
};

class Retries : public ::testing::TestWithParam<Verdict>
{
};

// Each try of `command` printed, and no more.
void expect_tries_printed(const std::string &printed, const std::string &command)
{
	for (int attempt = 1; attempt <= 3; attempt++) {
		std::string header = "on try " + std::to_string(attempt) + " of 3:\n  " + command;
		EXPECT_NE(printed.find(header), std::string::npos) << header << "\nin:\n"
								   << printed;
	}
	EXPECT_EQ(printed.find("on try 4"), std::string::npos);
}

TEST_P(Retries, OfOneLaunch)
{
	const Verdict &v = GetParam();
	fs::path work = fs::path(ZETNUM_WINE_DIR) / v.name;
	std::string program = v.command;
	program = program.substr(0, program.find(' '));
	// In cmd.exe, zetnum.exe before it, which starts and is not tried
	// again with it.
	std::vector<Launch> launches;
	if (v.in_cmd)
		launches.push_back({"zetnum.exe 3"});
	launches.push_back({v.command});
	const size_t row = launches.size() - 1;
	if (v.after)
		launches.push_back({v.after});
	const int limit = v.seconds ? v.seconds : v.in_cmd ? 60 : 30;
	Session session = v.in_cmd ? cmd_session(limit) : launcher_session(program, "", limit);

	std::ostringstream log;
	fs::path list = work.string() + ".retries";
	fs::remove(list);
	auto start = std::chrono::steady_clock::now();
	run_launches(launches, session, prepare, work, log, list);
	auto took = std::chrono::steady_clock::now() - start;
	const Launch &launch = launches[row];
	std::string printed = log.str();

	EXPECT_EQ(launch.tries, v.tries);
	if (*v.result) {
		ASSERT_TRUE(launch.result) << printed;
		EXPECT_EQ(launch.result->rfind(v.result, 0), 0U) << *launch.result;
	} else {
		EXPECT_FALSE(launch.result) << *launch.result;
	}
	if (v.in_cmd) {
		EXPECT_EQ(launches.front().tries, 1);
		EXPECT_EQ(launches.front().result, "3");
	}
	if (v.after) {
		// Not run: it would only hang again.
		EXPECT_EQ(launches.back().tries, 1);
		EXPECT_EQ(launches.back().result,
			  "not run, as \"" + std::string(v.command) + "\" before it did not end");
	}
	if (v.tries > 1) {
		expect_tries_printed(printed, v.command);
		EXPECT_NE(printed.find(v.printed), std::string::npos) << printed;
		// The list names the test and the launch, on each try.
		std::string listed = fs::exists(list) ? read_file(list) : "";
		std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
		for (int attempt = 1; attempt <= 3; attempt++)
			EXPECT_NE(listed.find(name + ": wine did not start, on try " +
					      std::to_string(attempt) + " of 3:\n  " + v.command),
				  std::string::npos)
			    << listed;
	} else {
		EXPECT_EQ(printed, "");
		EXPECT_FALSE(fs::exists(list));
	}
	std::vector<std::string> expected(launches.size(), "3");
	expected[row] = "4";
	auto gave = launches_gave(launches, expected);
	EXPECT_FALSE(gave);
	EXPECT_NE(std::string(gave.message()).find(v.message), std::string::npos) << gave.message();
	EXPECT_LT(took, std::chrono::seconds(limit + slack_seconds));
}

INSTANTIATE_TEST_SUITE_P(Wine, Retries, ::testing::ValuesIn(verdicts),
			 [](const ::testing::TestParamInfo<Verdict> &row) {
				 return std::string(row.param.name);
			 });

} // namespace
