// zetnum.exe in cmd.exe, under wine: one batch file, made from the case
// table, records %ERRORLEVEL% after each case.  A wine that did not start or
// stopped early leaves missing or short results, and that fails the test.
#include "cases.h"
#include "files.h"
#include "results.h"
#include "wine.h"

#include <gtest/gtest.h>

#include <filesystem>

#ifndef ZETNUM_EXE
#error "ZETNUM_EXE must name the Windows build of the command"
#endif
#ifndef ZETNUM_WINE_DIR
#error "ZETNUM_WINE_DIR must name a folder for wine's prefix and the batch file"
#endif

namespace fs = std::filesystem;

namespace
{

const fs::path folder = ZETNUM_WINE_DIR;

TEST(CmdExe, CaseTableAndStreams)
{
	ASSERT_TRUE(fs::exists(ZETNUM_EXE))
	    << ZETNUM_EXE << " is missing: this tree's build makes it";
	auto cases = cases_for('w');

	fs::path work = folder / "work";
	fs::remove_all(work);
	fs::create_directories(work);
	fs::copy_file(ZETNUM_EXE, work / "zetnum.exe");

	// One command a line, the redirection first: "echo 3>>r.txt" would
	// redirect handle 3.
	std::string batch = "@echo off\r\n";
	for (size_t i = 0; i < cases.size(); i++) {
		std::string command = "zetnum.exe";
		if (!cases[i].words.empty()) {
			command += ' ';
			command += command_line(cases[i].words);
		}
		batch += command + "\r\n";
		batch += ">>RESULT.TXT echo " + std::to_string(i) + " %ERRORLEVEL%\r\n";
	}
	// The streams: the usage text on standard error only, and nothing at
	// all for a correct call.
	batch += "zetnum.exe 2>ERR1.TXT >OUT1.TXT\r\n"
		 "zetnum.exe 3 4 2>ERR2.TXT >OUT2.TXT\r\n"
		 "zetnum.exe 3 2>ERR3.TXT >OUT3.TXT\r\n";
	// IF ERRORLEVEL n is true for n or more, as in DOS.
	batch += "zetnum.exe 300\r\n"
		 "IF ERRORLEVEL 45 GOTO wrong\r\n"
		 "IF NOT ERRORLEVEL 44 GOTO wrong\r\n"
		 ">>RESULT.TXT echo if-errorlevel ok\r\n"
		 ":wrong\r\n"
		 ">>RESULT.TXT echo end\r\n"
		 "exit /b 0\r\n";
	write_file(work / "RUN.BAT", batch);

	int status = run_wine(folder / "prefix", work, "cmd /c RUN.BAT >>wine.log");
	ASSERT_EQ(status, 0) << "wine did not run cmd.exe to its end:\n"
			     << wine_files(work, {"RESULT.TXT"});

	expect_results(work / "RESULT.TXT", cases,
		       [](size_t i, const Case &c) {
			       return std::to_string(i) + " " + std::to_string(c.status);
		       },
		       {"if-errorlevel ok", "end"});
	if (HasFailure())
		ADD_FAILURE() << "what wine left:\n" << wine_files(work, {"RESULT.TXT"});

	const std::string usage = expected_usage("\r\n");
	const struct {
		const char *name;
		std::string bytes;
	} streams[] = {
	    {"ERR1.TXT", usage}, {"OUT1.TXT", ""}, {"ERR2.TXT", usage},
	    {"OUT2.TXT", ""},	 {"ERR3.TXT", ""}, {"OUT3.TXT", ""},
	};
	for (const auto &s : streams) {
		SCOPED_TRACE(s.name);
		ASSERT_TRUE(fs::exists(work / s.name));
		EXPECT_EQ(read_file(work / s.name), s.bytes);
	}
}

} // namespace
