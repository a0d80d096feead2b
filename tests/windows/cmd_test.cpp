// zetnum.exe in cmd.exe, under wine: one batch file, made from the case
// table, records %ERRORLEVEL% after each case.  A wine that did not start a
// case three times, or stopped early, leaves missing results, and that fails
// the test.
#include "cases.h"
#include "files.h"
#include "wine.h"

#include <gtest/gtest.h>

#include <filesystem>

#ifndef ZETNUM_EXE
#error "ZETNUM_EXE must name the Windows build of the command"
#endif
#ifndef ZETNUM_WINE_DIR
#error "ZETNUM_WINE_DIR must name a folder for the batch file"
#endif

namespace fs = std::filesystem;

namespace
{

const fs::path folder = ZETNUM_WINE_DIR;

void prepare(const fs::path &work)
{
	fs::copy_file(ZETNUM_EXE, work / "zetnum.exe");
}

TEST(CmdExe, CaseTableAndStreams)
{
	ASSERT_TRUE(fs::exists(ZETNUM_EXE))
	    << ZETNUM_EXE << " is missing: this tree's build makes it";
	auto cases = cases_for('w');

	// Each case's %ERRORLEVEL%.
	std::vector<Launch> launches;
	std::vector<std::string> expected;
	for (const auto &c : cases) {
		std::string command = "zetnum.exe";
		if (!c.words.empty()) {
			command += ' ';
			command += command_line(c.words);
		}
		launches.push_back({command});
		expected.push_back(std::to_string(c.status));
	}
	// The streams: the usage text on standard error only, and nothing at
	// all for a correct call.
	const struct {
		const char *command;
		int status;
		const char *err, *out;
		std::string err_bytes;
	} streams[] = {
	    {"zetnum.exe 2>ERR1.TXT >OUT1.TXT", 127, "ERR1.TXT", "OUT1.TXT",
	     expected_usage("\r\n")},
	    {"zetnum.exe 3 4 2>ERR2.TXT >OUT2.TXT", 127, "ERR2.TXT", "OUT2.TXT",
	     expected_usage("\r\n")},
	    {"zetnum.exe 3 2>ERR3.TXT >OUT3.TXT", 3, "ERR3.TXT", "OUT3.TXT", ""},
	};
	const size_t first_stream = launches.size();
	for (const auto &s : streams) {
		launches.push_back({s.command});
		expected.push_back(std::to_string(s.status));
	}
	// IF ERRORLEVEL n is true for n or more, as in DOS.  (echo leaves
	// %ERRORLEVEL% as it is.)
	launches.push_back({"zetnum.exe 300",
			    "IF ERRORLEVEL 45 (>>RESULT.TXT echo {} %ERRORLEVEL% above) "
			    "ELSE IF ERRORLEVEL 44 (>>RESULT.TXT echo {} %ERRORLEVEL% ok) "
			    "ELSE (>>RESULT.TXT echo {} %ERRORLEVEL% below)"});
	expected.push_back("44 ok");

	run_launches(launches, cmd_session(), prepare, folder / "work");
	EXPECT_TRUE(launches_gave(launches, expected));
	for (size_t i = 0; i < std::size(streams); i++) {
		const auto &s = streams[i];
		const Launch &launch = launches[first_stream + i];
		SCOPED_TRACE(s.command);
		// One that did not run, or did not end, wrote no streams, and
		// launches_gave named it.
		if (!launch.result ||
		    launch.result->find_first_not_of("0123456789") != std::string::npos)
			continue;
		ASSERT_TRUE(fs::exists(launch.folder / s.err));
		EXPECT_EQ(read_file(launch.folder / s.err), s.err_bytes);
		ASSERT_TRUE(fs::exists(launch.folder / s.out));
		EXPECT_EQ(read_file(launch.folder / s.out), "");
	}
	if (HasFailure())
		ADD_FAILURE() << "what wine left:\n" << wine_files(launches, {"RESULT.TXT"});
}

} // namespace
