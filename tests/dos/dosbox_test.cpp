// ZETNUM.COM in the DOS shell: DOSBox runs one batch file, made from the
// case table, that checks each status with IF ERRORLEVEL and writes one
// result line per case.  A DOSBox that did not start, hung or stopped early
// leaves missing or short results, and that fails the test.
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
#ifndef ZETNUM_DOSBOX_DIR
#error "ZETNUM_DOSBOX_DIR must name a folder for DOSBox's C: drive"
#endif

namespace fs = std::filesystem;

namespace
{

const fs::path drive = ZETNUM_DOSBOX_DIR;

TEST(DosBox, CaseTableInTheDosShell)
{
	auto cases = cases_for('d');

	fs::remove_all(drive);
	fs::create_directories(drive);
	fs::copy_file(ZETNUM_COM, drive / "ZETNUM.COM");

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
	write_file(drive / "RUN.BAT", batch.text);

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

	expect_results(drive / "RESULT.TXT", cases,
		       [](size_t i, const Case &) { return std::to_string(i) + " ok"; }, {"end"});

	for (const char *name : {"STDOUT1.TXT", "STDOUT2.TXT"})
		expect_empty(drive / name);
}

} // namespace
