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
#include "files.h"
#include "results.h"
#include "stack_need.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>

#ifndef ZETNUM_KERNEL_DIR
#error "ZETNUM_KERNEL_DIR must name a folder for the boots"
#endif
#ifndef ZETNUM_WFAULT_SYS
#error "ZETNUM_WFAULT_SYS must name the failing device's driver"
#endif
#ifndef ZETNUM_PROBE_COM
#error "ZETNUM_PROBE_COM must name the stack probe"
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

// A status other than the expected one is spelled out in the result line,
// as DOSBox's test checks on every status; here, where a kernel's shell may
// take IF ERRORLEVEL's number modulo 256 (MS-DOS does), those at the edges
// of the status batch file's guards: each of the hundreds, the tens from 60
// and the units from 6 would name a number past 255 without them.  Each
// checked against one 128 away from it, above or below.
TEST_P(Kernel, AnotherStatusIsSpelledOut)
{
	const int statuses[] = {0, 9, 10, 99, 100, 159, 160, 199, 200, 205, 206, 249, 250, 255};
	Batch batch, expected;
	for (int status : statuses) {
		const std::string label = std::to_string(status);
		batch.text +=
		    check_status("ZETNUM.COM " + label, (status + 128) % 256, label, "RESULT.TXT");
		expected << label + " got " + label;
	}
	// A failing case runs the status batch file's lines too: about six
	// commands' time (HACKING.md, Figures).
	Boot run{batch.text, static_cast<int>(6 * std::size(statuses)), {"RESULT.TXT"}, {}, {}};

	fs::path dir = folder("another_status");
	ASSERT_NO_FATAL_FAILURE(boot(GetParam(), dir, run));
	ASSERT_TRUE(fs::exists(dir / "RESULT.TXT")) << "no results: " << (dir / "RESULT.TXT");
	EXPECT_EQ(read_file(dir / "RESULT.TXT"), expected.text);
}

// Every case again, by LAUNCH.COM, with standard error on AUX and then
// closed.  The status must not change, nothing may prompt, and nothing goes
// to standard output instead.  With no serial port AUX is a device whose
// reads fail: FreeDOS reads it (a non-destructive read, its Ctrl-C check)
// before each byte it writes there, and raises int 24h for each, where
// "fail" is not taken; MS-DOS 4.00 raises none.  A write that fails is
// StandardErrorOnWriteFault's.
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
	Boot run{batch.text,
		 static_cast<int>(2 * cases.size()),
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

// What PROBE.COM (probe.S) measured of one DOS service, in bytes below the
// caller's SP: the deepest and the shallowest of its runs, the int 24h
// calls of one call and the depth of the lowest SP that int 24h was
// entered with (0 without one).
struct Depths {
	int deepest = -1, shallowest = -1, critical_calls = -1, critical_depth = -1;
};

// PROBE.COM's figures in `file`, by service; a file that is not there,
// a line that is not a service and its four figures, a service twice,
// no "end" and anything after it fail the test.
std::map<std::string, Depths> read_probe(const fs::path &file)
{
	std::map<std::string, Depths> measured;
	EXPECT_TRUE(fs::exists(file)) << "PROBE.COM wrote no figures: no " << file;
	if (!fs::exists(file))
		return measured;
	std::istringstream lines(read_file(file));
	bool ended = false;
	for (std::string line; std::getline(lines, line);) {
		std::istringstream words(line);
		std::string service, more;
		words >> service;
		if (service == "VERSION" || service.empty())
			continue;
		EXPECT_FALSE(ended)
		    << "PROBE.COM wrote \"" << line << "\" after its end in " << file;
		if (service == "end") {
			ended = true;
			continue;
		}
		Depths d;
		words >> d.deepest >> d.shallowest >> d.critical_calls >> d.critical_depth;
		EXPECT_TRUE(!words.fail() && !(words >> more))
		    << "PROBE.COM wrote the line \"" << line << "\" in " << file;
		EXPECT_EQ(measured.count(service), 0u)
		    << "PROBE.COM measured " << service << " twice in " << file;
		measured[service] = d;
	}
	EXPECT_TRUE(ended) << "PROBE.COM did not end its figures in " << file;
	return measured;
}

// Whether STACK_NEED covers what `service` does on `kernel`: the
// shallowest run (DOS's own use) or where int 24h was entered, whichever
// is deeper, with the program's own bytes, a hardware interrupt there and
// what other builds of the kernel push more; and the deepest run (which
// may hold an interrupt already) with the own bytes and those builds.
// Every DOS saves its 24-byte frame on the caller's stack: less is a probe
// that measured nothing.
void expect_stack_need_covers(const DosKernel &kernel, const std::string &service, const Depths &d)
{
	SCOPED_TRACE(kernel.title + ", " + service);
	EXPECT_GE(d.shallowest, 24);
	EXPECT_GE(d.deepest, d.shallowest);
	const int dos = std::max(d.shallowest, d.critical_depth);
	EXPECT_LE(dos, STACK_DOS_MEASURED)
	    << kernel.title << ", " << service << ": " << dos
	    << " bytes below the caller's SP, more than STACK_DOS_MEASURED";
	const int need = STACK_OWN + dos + kernel.other_builds_deeper + STACK_INTERRUPT;
	EXPECT_LE(need, STACK_NEED)
	    << kernel.title << ", " << service << ": " << dos
	    << " bytes below the caller's SP, so STACK_NEED must be at least " << need << ", not "
	    << STACK_NEED;
	const int with_interrupt = STACK_OWN + d.deepest + kernel.other_builds_deeper;
	EXPECT_LE(with_interrupt, STACK_NEED)
	    << kernel.title << ", " << service << ": " << d.deepest
	    << " bytes below the caller's SP with an interrupt, so STACK_NEED must be at least "
	    << with_interrupt << ", not " << STACK_NEED;
}

// The int 24h calls that one write of PROBE.COM's 8 bytes to AUX, with no
// serial port, raises on each kernel: FreeDOS's Ctrl-C check reads the
// device before each byte and meets a read error each time; MS-DOS 4.00
// raises none.
const std::map<std::string, int> aux_critical_calls = {{"FreeDos", 8}, {"MsDos4", 0}};

// How deep each DOS service that ZETNUM.COM uses goes on this kernel's
// stack, and whether STACK_NEED covers it; NUL, named on PROBE.COM's
// command line, is the device that it opens itself.
TEST_P(Kernel, StackNeedCoversEveryCall)
{
	const DosKernel &kernel = GetParam();
	Boot run{"PROBE NUL >PROBE.TXT\r\n", 1, {"PROBE.TXT"}, {ZETNUM_PROBE_COM}, {}};
	fs::path dir = folder("stack_depths");
	ASSERT_NO_FATAL_FAILURE(boot(kernel, dir, run));
	auto measured = read_probe(dir / "PROBE.TXT");

	const std::vector<std::string> services = {"SETVECTOR", "DEVICE", "CLOSED", "FAILING",
						   "NAMED"};
	EXPECT_EQ(measured.size(), services.size()) << "see " << (dir / "PROBE.TXT");
	for (const auto &service : services) {
		ASSERT_EQ(measured.count(service), 1u) << "PROBE.COM measured no " << service;
		const Depths &d = measured[service];
		expect_stack_need_covers(kernel, service, d);
		const int calls = service == "FAILING" ? aux_critical_calls.at(kernel.name) : 0;
		EXPECT_EQ(d.critical_calls, calls)
		    << kernel.title << ", " << service << ": int 24h calls";
		EXPECT_EQ(d.critical_depth > 0, calls > 0)
		    << kernel.title << ", " << service << ": int 24h entered " << d.critical_depth;
	}
}

// Every case again, by LAUNCH.COM, with standard error on WFAULT$
// (wfault.S, loaded from CONFIG.SYS), a device on which every write fails
// with "write fault", and after each case LAUNCH W, which ends with the
// write requests the device was given.  On the usage path, DOS raises int
// 24h at the first failing byte and the image's handler answers "fail"
// (both kernels are DOS 3.1 or later), so the write ends there: one write
// request, and the status 127 with no prompt.  An "ignore" would make DOS
// go on, one request a byte.  The number path writes nothing.  Then
// PROBE.COM writes to WFAULT$ too: STACK_NEED must cover where int 24h's
// frame lands for a write that fails, raised once a call.
TEST_P(Kernel, StandardErrorOnWriteFault)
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
	      << "ECHO end>>WRITES.TXT"
	      << "PROBE WFAULT$ >PROBE.TXT";
	Boot run{batch.text,
		 static_cast<int>(2 * cases.size() + 1),
		 {"ONDEVICE.TXT", "WRITES.TXT", "STDOUT.TXT", "PROBE.TXT"},
		 {ZETNUM_WFAULT_SYS, ZETNUM_PROBE_COM},
		 "DEVICE=WFAULT.SYS\r\n"};

	fs::path dir = folder("write_fault");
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

	auto measured = read_probe(dir / "PROBE.TXT");
	ASSERT_EQ(measured.count("NAMED"), 1u) << "PROBE.COM measured no write to WFAULT$";
	const Depths &d = measured["NAMED"];
	expect_stack_need_covers(GetParam(), "NAMED, WFAULT$", d);
	EXPECT_EQ(d.critical_calls, 1)
	    << GetParam().title << ": int 24h calls of a write to WFAULT$";
	EXPECT_GT(d.critical_depth, 0) << GetParam().title << ": int 24h entered no deeper than SP";
}

} // namespace
