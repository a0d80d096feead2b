// The retries of run_launches (wine.h), with real wine sessions: a launch
// that wine cannot start is tried three times and fails; one that started
// and gave a wrong status fails after its one try.  The other tests' runs
// print each retry; these, made to fail, write them to a string instead,
// which the checks show when they fail, so that a passing run prints none.
#include "wine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#ifndef ZETNUM_EXE
#error "ZETNUM_EXE must name the Windows build of the command"
#endif
#ifndef ZETNUM_LAUNCHER
#error "ZETNUM_LAUNCHER must name the Windows tree's launch.exe"
#endif
#ifndef ZETNUM_WINE_DIR
#error "ZETNUM_WINE_DIR must name a folder for the sessions"
#endif

namespace fs = std::filesystem;

namespace
{

void prepare(const fs::path &work)
{
	fs::copy_file(ZETNUM_EXE, work / "zetnum.exe");
	fs::copy_file(ZETNUM_LAUNCHER, work / "launch.exe");
}

fs::path work_of_this_test()
{
	return fs::path(ZETNUM_WINE_DIR) /
	       ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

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

TEST(Retries, InCmdExeAProgramThatIsNotThereIsTriedThreeTimes)
{
	std::vector<Launch> launches = {{"zetnum.exe 3"}, {"nosuch.exe 3"}};
	std::ostringstream log;
	run_launches(launches, cmd_session(), prepare, work_of_this_test(), log);
	std::string printed = log.str();
	EXPECT_EQ(launches[0].tries, 1);
	EXPECT_EQ(launches[1].tries, 3);
	EXPECT_FALSE(launches[1].result);
	expect_tries_printed(printed, "nosuch.exe 3");
	EXPECT_NE(printed.find("Can't recognize 'nosuch.exe"), std::string::npos) << printed;
	EXPECT_FALSE(launches_gave(launches, {"3", "3"}));
}

TEST(Retries, ByCreateProcessWAProgramThatIsNotThereIsTriedThreeTimes)
{
	std::vector<Launch> launches = {{"nosuch.exe 3"}};
	std::ostringstream log;
	run_launches(launches, launcher_session("nosuch.exe", ""), prepare, work_of_this_test(),
		     log);
	std::string printed = log.str();
	EXPECT_EQ(launches[0].tries, 3);
	EXPECT_FALSE(launches[0].result);
	expect_tries_printed(printed, "nosuch.exe 3");
	EXPECT_FALSE(launches_gave(launches, {"3"}));
}

TEST(Retries, AWrongStatusIsNotTriedAgain)
{
	// Both sessions: zetnum.exe 3 ends with 3, not 4.
	const struct {
		const char *name;
		Session session;
	} sessions[] = {
	    {"cmd.exe", cmd_session()},
	    {"launch.exe", launcher_session("zetnum.exe", "")},
	};
	for (const auto &s : sessions) {
		SCOPED_TRACE(s.name);
		std::vector<Launch> launches = {{"zetnum.exe 3"}};
		std::ostringstream log;
		run_launches(launches, s.session, prepare, work_of_this_test() / s.name, log);
		std::string printed = log.str();
		EXPECT_EQ(launches[0].tries, 1);
		EXPECT_EQ(printed, "");
		ASSERT_TRUE(launches[0].result);
		EXPECT_EQ(*launches[0].result, "3");
		EXPECT_FALSE(launches_gave(launches, {"4"}));
	}
}

} // namespace
