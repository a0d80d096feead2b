// ZETNUM.COM on a real DOS kernel: FreeDOS, booted in qemu-system-i386 from a
// copy of the floppy beside this file (README.md).  mtools puts ZETNUM.COM,
// LAUNCH.COM (launch.S) and a batch file on the copy, whose AUTOEXEC.BAT
// calls the batch file and then ends the machine with LAUNCH Q.  The batch
// file checks each status with IF ERRORLEVEL and writes one result line per
// case to a file on the floppy, which mtools reads back after qemu ended.
//
// A qemu that did not start, a boot that did not end in time and missing or
// short results fail the test.  A prompt, such as FreeCOM's "Abort, Retry,
// Ignore, Fail?" after a device error, shows as a boot that does not end:
// nothing answers it.
#include "batch.h"
#include "cases.h"
#include "files.h"
#include "results.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>

#ifndef ZETNUM_COM
#error "ZETNUM_COM must name the DOS image"
#endif
#ifndef ZETNUM_LAUNCH_COM
#error "ZETNUM_LAUNCH_COM must name the launcher"
#endif
#ifndef ZETNUM_FREEDOS_IMAGE
#error "ZETNUM_FREEDOS_IMAGE must name the unpacked FreeDOS floppy"
#endif
#ifndef ZETNUM_KERNEL_DIR
#error "ZETNUM_KERNEL_DIR must name a folder for the boots"
#endif
#ifndef ZETNUM_DEBUG_EXIT_VALUE
#error "ZETNUM_DEBUG_EXIT_VALUE must be what LAUNCH Q writes to isa-debug-exit"
#endif

namespace fs = std::filesystem;

namespace
{

// Far longer than a boot and its batch file take (HACKING.md, Figures).
constexpr int boot_limit_seconds = 90;

// qemu's isa-debug-exit ends qemu with the value written to it, so.
constexpr int machine_done = (ZETNUM_DEBUG_EXIT_VALUE << 1) | 1;

// No network, no serial port, so that AUX fails with a device error, and a
// VGA that nothing displays; TCG, the same on every host.  The floppy is the
// only disk.
const std::string qemu = "qemu-system-i386 -nodefaults -machine pc,accel=tcg -m 16 "
			 "-display none -vga std -nic none -serial none -parallel none "
			 "-no-reboot -drive if=floppy,index=0,format=raw,file=floppy.img "
			 "-boot order=a -device isa-debug-exit,iobase=0xf4,iosize=0x04";

// The status of a shell command, or -1 when it did not end by itself.
int shell(const fs::path &dir, const std::string &command)
{
	int status = std::system(("cd '" + dir.string() + "' && " + command).c_str());
	return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Boots a fresh copy of the floppy in `dir` with `run_bat` as RUN.BAT, then
// copies the files named in `results` out of it into `dir`.
void boot(const fs::path &dir, const std::string &run_bat, const std::vector<std::string> &results)
{
	fs::remove_all(dir);
	fs::create_directories(dir);
	fs::copy_file(ZETNUM_FREEDOS_IMAGE, dir / "floppy.img");
	fs::copy_file(ZETNUM_COM, dir / "ZETNUM.COM");
	fs::copy_file(ZETNUM_LAUNCH_COM, dir / "LAUNCH.COM");
	Batch autoexec;
	autoexec << "@ECHO OFF"
		 << "CALL RUN.BAT"
		 << "LAUNCH Q";
	write_file(dir / "AUTOEXEC.BAT", autoexec.text);
	write_file(dir / "RUN.BAT", run_bat);
	write_file(dir / status_batch_name, status_batch());
	ASSERT_EQ(shell(dir, "mcopy -o -i floppy.img AUTOEXEC.BAT RUN.BAT " +
				 std::string(status_batch_name) +
				 " ZETNUM.COM LAUNCH.COM :: >mtools.log 2>&1"),
		  0)
	    << "mcopy could not write the floppy; see " << (dir / "mtools.log");

	int status = shell(dir, "timeout -k 5 " + std::to_string(boot_limit_seconds) + " " + qemu +
				    " >qemu.log 2>&1");
	if (status == 124)
		ADD_FAILURE() << "The boot did not end within " << boot_limit_seconds
			      << " s: DOS waits, most likely at a prompt such as \"Abort, Retry, "
				 "Ignore, Fail?\" that nothing answers. The results show where.";
	else
		EXPECT_EQ(status, machine_done)
		    << "qemu did not run to the end of the batch file; see " << (dir / "qemu.log");

	// What is missing stays missing, and the results' check says so.
	for (const auto &name : results)
		shell(dir, "mcopy -n -i floppy.img ::" + name + " " + name + " >>mtools.log 2>&1");
}

const auto ok = [](size_t i, const Case &) { return std::to_string(i) + " ok"; };

// Every case, with standard output to a file that must stay empty.  (The
// blank before the redirection stays in the tail, where it ends no word.)
TEST(FreeDos, CaseTable)
{
	auto cases = cases_for('d');
	Batch batch;
	for (size_t i = 0; i < cases.size(); i++)
		batch.text += check_status(zetnum_command(cases[i]) + " >>STDOUT.TXT",
					   cases[i].status, std::to_string(i), "RESULT.TXT");
	batch << "ECHO end>>RESULT.TXT";

	fs::path dir = fs::path(ZETNUM_KERNEL_DIR) / "case_table";
	ASSERT_NO_FATAL_FAILURE(boot(dir, batch.text, {"RESULT.TXT", "STDOUT.TXT"}));
	expect_results(dir / "RESULT.TXT", cases, ok, {"end"});
	expect_empty(dir / "STDOUT.TXT");
}

// Every case again, by LAUNCH.COM, with standard error on AUX, where DOS
// meets a device error and raises int 24h, and then closed.  The status
// must not change, nothing may prompt, and nothing goes to standard output
// instead.
TEST(FreeDos, StandardErrorOnAuxOrClosed)
{
	auto cases = cases_for('d');
	// Not AUX.TXT: DOS takes that name for the device, whatever follows.
	const std::vector<std::pair<char, std::string>> modes = {{'A', "ONAUX.TXT"},
								 {'C', "CLOSED.TXT"}};
	Batch batch;
	for (const auto &[mode, results] : modes) {
		for (size_t i = 0; i < cases.size(); i++) {
			std::string command =
			    zetnum_command(cases[i], std::string("LAUNCH ") + mode);
			batch.text += check_status(command + " >>STDOUT.TXT", cases[i].status,
						   mode + std::to_string(i), results);
		}
		batch << "ECHO end>>" + results;
	}

	fs::path dir = fs::path(ZETNUM_KERNEL_DIR) / "failed_writes";
	ASSERT_NO_FATAL_FAILURE(boot(dir, batch.text, {"ONAUX.TXT", "CLOSED.TXT", "STDOUT.TXT"}));
	for (const auto &[mode, results] : modes) {
		SCOPED_TRACE(results);
		expect_results(dir / results, cases,
			       [mode = mode](size_t i, const Case &) {
				       return mode + std::to_string(i) + " ok";
			       },
			       {"end"});
	}
	expect_empty(dir / "STDOUT.TXT");
}

} // namespace
