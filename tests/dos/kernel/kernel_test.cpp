// ZETNUM.COM on real DOS kernels, FreeDOS and MS-DOS 4.00, each booted in
// qemu (boot.h).  A batch file checks each status with IF ERRORLEVEL and
// writes one result line per case to a file on the floppy.  Every test runs
// on every kernel: dos.Kernel.<test>/<kernel>.
//
// A qemu that did not start, a boot that did not end in time and missing or
// short results fail the test.  A prompt, such as the shell's "Abort,
// Retry, Ignore, Fail?" after a device error, shows as a boot that does not
// end: nothing answers it.
#include "batch.h"
#include "boot.h"
#include "cases.h"
#include "results.h"

#include <gtest/gtest.h>

#include <filesystem>

#ifndef ZETNUM_KERNEL_DIR
#error "ZETNUM_KERNEL_DIR must name a folder for the boots"
#endif
#ifndef ZETNUM_WFAULT_SYS
#error "ZETNUM_WFAULT_SYS must name the failing device's driver"
#endif

namespace fs = std::filesystem;

namespace
{

class Kernel : public testing::TestWithParam<DosKernel>
{
      protected:
	// The folder of this test's boot on this kernel.
	fs::path folder(const std::string &name) const
	{
		return fs::path(ZETNUM_KERNEL_DIR) / GetParam().name / name;
	}
};

INSTANTIATE_TEST_SUITE_P(, Kernel, testing::ValuesIn(kernels()),
			 [](const testing::TestParamInfo<DosKernel> &kernel) {
				 return kernel.param.name;
			 });

const auto ok = [](size_t i, const Case &) { return std::to_string(i) + " ok"; };

// Every case, with standard output to a file that must stay empty.  (The
// blank before the redirection stays in the tail, where it ends no word.)
TEST_P(Kernel, CaseTable)
{
	auto cases = cases_for('d');
	Batch batch;
	for (size_t i = 0; i < cases.size(); i++)
		batch.text += check_status(zetnum_command(cases[i]) + " >>STDOUT.TXT",
					   cases[i].status, std::to_string(i), "RESULT.TXT");
	batch << "ECHO end>>RESULT.TXT";
	Boot run{batch.text, static_cast<int>(cases.size()), {"RESULT.TXT", "STDOUT.TXT"}, {}, {}};

	fs::path dir = folder("case_table");
	ASSERT_NO_FATAL_FAILURE(boot(GetParam(), dir, run));
	expect_results(dir / "RESULT.TXT", cases, ok, {"end"});
	expect_empty(dir / "STDOUT.TXT");
}

// Every case again, by LAUNCH.COM, with standard error on AUX and then
// closed.  The status must not change, nothing may prompt, and nothing goes
// to standard output instead.  With no serial port AUX is a device whose
// reads fail: FreeDOS reads it (a non-destructive read, its Ctrl-C check)
// before each byte it writes there, and raises int 24h for each, where
// "fail" is not taken; MS-DOS 4.00 raises none.  A write that fails is the
// next test's.
TEST_P(Kernel, StandardErrorOnAuxOrClosed)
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
	// LAUNCH.COM and ZETNUM.COM for each case and mode.
	Boot run{batch.text,
		 static_cast<int>(2 * 2 * cases.size()),
		 {"ONAUX.TXT", "CLOSED.TXT", "STDOUT.TXT"},
		 {},
		 {}};

	fs::path dir = folder("failed_writes");
	ASSERT_NO_FATAL_FAILURE(boot(GetParam(), dir, run));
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

// Every case again, by LAUNCH.COM, with standard error on WFAULT$
// (wfault.S, loaded from CONFIG.SYS), a device on which every write fails
// with "write fault", and after each case LAUNCH W, which ends with the
// write requests the device was given.  On the usage path, DOS raises int
// 24h at the first failing byte and the image's handler answers "fail"
// (both kernels are DOS 3.1 or later), so the write ends there: one write
// request, and the status 127 with no prompt.  An "ignore" would make DOS
// go on, one request a byte.  The number path writes nothing.
TEST_P(Kernel, StandardErrorOnFailingDevice)
{
	auto cases = cases_for('d');
	Batch batch;
	for (size_t i = 0; i < cases.size(); i++) {
		const std::string label = std::to_string(i);
		batch.text += check_status(zetnum_command(cases[i], "LAUNCH F") + " >>STDOUT.TXT",
					   cases[i].status, "F" + label, "ONDEVICE.TXT");
		batch.text +=
		    check_status("LAUNCH W", cases[i].usage ? 1 : 0, "W" + label, "WRITES.TXT");
	}
	batch << "ECHO end>>ONDEVICE.TXT"
	      << "ECHO end>>WRITES.TXT";
	// LAUNCH.COM and ZETNUM.COM for each case, then LAUNCH.COM.
	Boot run{batch.text,
		 static_cast<int>(3 * cases.size()),
		 {"ONDEVICE.TXT", "WRITES.TXT", "STDOUT.TXT"},
		 {ZETNUM_WFAULT_SYS},
		 "DEVICE=WFAULT.SYS\r\n"};

	fs::path dir = folder("failing_device");
	ASSERT_NO_FATAL_FAILURE(boot(GetParam(), dir, run));
	struct Results {
		char mode;
		std::string file;
		std::string what;
	};
	const std::vector<Results> checks = {
	    {'F', "ONDEVICE.TXT", "the statuses"},
	    {'W', "WRITES.TXT",
	     "the write requests: 1 for the usage text, 0 for a number; high: more"}};
	for (const auto &[mode, file, what] : checks) {
		SCOPED_TRACE(file + ", " + what);
		expect_results(dir / file, cases,
			       [mode = mode](size_t i, const Case &) {
				       return mode + std::to_string(i) + " ok";
			       },
			       {"end"});
	}
	expect_empty(dir / "STDOUT.TXT");
}

} // namespace
