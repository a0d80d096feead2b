// ZETNUM.COM in the DOS shell: DOSBox runs one batch file, made from the
// case table, that checks each status with IF ERRORLEVEL and writes one
// result line per case; and one that proves the result line of a case that
// fails names the status it had.  A DOSBox that did not start, hung or
// stopped early leaves missing or short results, and that fails the test.
#include "batch.h"
#include "cases.h"
#include "files.h"
#include "results.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#ifndef ZETNUM_COM
#error "ZETNUM_COM must name the DOS image"
#endif
#ifndef ZETNUM_LAUNCH_COM
#error "ZETNUM_LAUNCH_COM must name the launcher"
#endif
#ifndef ZETNUM_DOSBOX_DIR
#error "ZETNUM_DOSBOX_DIR must name a folder for DOSBox's C: drives"
#endif

namespace fs = std::filesystem;

namespace
{

// Puts ZETNUM.COM, LAUNCH.COM (kernel/launch.S) and `run_bat`, as RUN.BAT,
// with the status batch file on a fresh C: drive, `drive`, and runs RUN.BAT
// in DOSBox.
void run_dosbox(const fs::path &drive, const std::string &run_bat)
{
	fs::remove_all(drive);
	fs::create_directories(drive);
	fs::copy_file(ZETNUM_COM, drive / "ZETNUM.COM");
	fs::copy_file(ZETNUM_LAUNCH_COM, drive / "LAUNCH.COM");
	write_file(drive / "RUN.BAT", run_bat);
	write_file(drive / status_batch_name, status_batch());

	// A batch file started from the autoexec needs CALL to come back.
	write_file(drive / "dosbox.conf", "[sdl]\noutput=surface\n"
					  "[cpu]\ncycles=max\n"
					  "[mixer]\nnosound=true\n"
					  "[speaker]\npcspeaker=false\ntandy=off\n"
					  "[autoexec]\n"
					  "mount c \"" +
					      drive.string() +
					      "\"\n"
					      "c:\n"
					      "call RUN.BAT\n"
					      "exit\n");

	std::string command = "cd '" + drive.string() +
			      "' && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "
			      "timeout -k 10 300 dosbox -conf dosbox.conf >dosbox.log 2>&1";
	int status = std::system(command.c_str());
	ASSERT_EQ(status, 0) << "DOSBox did not run to its end; see " << (drive / "dosbox.log");
}

TEST(DosBox, CaseTableInTheDosShell)
{
	auto cases = cases_for('d');
	Batch batch;
	batch << "@ECHO OFF";
	// Standard output stays empty, with a number and with the usage text
	// (which goes to standard error, here the console).
	batch << "ZETNUM.COM 3 >STDOUT1.TXT"
	      << "ZETNUM.COM >STDOUT2.TXT";
	for (size_t i = 0; i < cases.size(); i++)
		batch.text += check_status(zetnum_command(cases[i]), cases[i].status,
					   std::to_string(i), "RESULT.TXT");
	batch << "ECHO end>>RESULT.TXT";
	const fs::path drive = fs::path(ZETNUM_DOSBOX_DIR) / "case_table";
	ASSERT_NO_FATAL_FAILURE(run_dosbox(drive, batch.text));

	expect_results(drive / "RESULT.TXT", cases,
		       [](size_t i, const Case &) { return std::to_string(i) + " ok"; }, {"end"});

	for (const char *name : {"STDOUT1.TXT", "STDOUT2.TXT"})
		expect_empty(drive / name);
}

// A status other than the expected one is spelled out in the result line:
// each status, checked against one 128 away from it, above or below.
TEST(DosBox, AnotherStatusIsSpelledOut)
{
	Batch batch, expected;
	batch << "@ECHO OFF";
	for (int status = 0; status < 256; status++) {
		const std::string label = std::to_string(status);
		batch.text +=
		    check_status("ZETNUM.COM " + label, (status + 128) % 256, label, "RESULT.TXT");
		expected << label + " got " + label;
	}
	const fs::path drive = fs::path(ZETNUM_DOSBOX_DIR) / "another_status";
	ASSERT_NO_FATAL_FAILURE(run_dosbox(drive, batch.text));

	ASSERT_TRUE(fs::exists(drive / "RESULT.TXT")) << "no results: " << (drive / "RESULT.TXT");
	EXPECT_EQ(read_file(drive / "RESULT.TXT"), expected.text);
}

// The usage text's bytes as DOSBox's DOS writes them: LAUNCH E runs
// ZETNUM.COM with standard error on a file, STDERR.TXT, made anew, which
// the batch file renames after each run.
TEST(DosBox, UsageTextToAFile)
{
	const struct {
		std::string words, file;
		int status;
	} runs[] = {{"", "USAGE0.TXT", 127}, {" 1 2", "USAGE2.TXT", 127}, {" 3", "NUMBER.TXT", 3}};
	Batch batch;
	batch << "@ECHO OFF";
	for (const auto &run : runs) {
		batch.text +=
		    check_status("LAUNCH E" + run.words, run.status, run.file, "RESULT.TXT");
		batch << "REN STDERR.TXT " + run.file;
	}
	batch << "ECHO end>>RESULT.TXT";
	const fs::path drive = fs::path(ZETNUM_DOSBOX_DIR) / "usage_text";
	ASSERT_NO_FATAL_FAILURE(run_dosbox(drive, batch.text));

	Batch expected;
	for (const auto &run : runs)
		expected << run.file + " ok";
	expected << "end";
	ASSERT_TRUE(fs::exists(drive / "RESULT.TXT")) << "no results: " << (drive / "RESULT.TXT");
	EXPECT_EQ(read_file(drive / "RESULT.TXT"), expected.text);
	for (const auto &run : runs) {
		SCOPED_TRACE("words \"" + run.words + "\"");
		ASSERT_TRUE(fs::exists(drive / run.file)) << "no " << (drive / run.file);
		EXPECT_EQ(read_file(drive / run.file),
			  run.status == 127 ? expected_usage("\r\n") : "");
	}
}

} // namespace
