// ZETNUM.COM on real DOS kernels, FreeDOS and MS-DOS 4.00, each booted in
// qemu (boot.h).  A batch file checks each status with IF ERRORLEVEL and
// writes one result line per case to a file on the floppy.  Every test runs
// on every kernel: dos.Kernel.<test>/<kernel>.
//
// A qemu that did not start, a boot that stopped writing its results and
// missing or short results fail the test.  A prompt, such as the shell's
// "Abort, Retry, Ignore, Fail?" after a device error, shows as a boot that
// stops writing: nothing answers it.
#include "batch.h"
#include "boot.h"
#include "cases.h"
#include "files.h"
#include "results.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

#ifndef ZETNUM_KERNEL_DIR
#error "ZETNUM_KERNEL_DIR must name a folder for the boots"
#endif
#ifndef ZETNUM_WFAULT_SYS
#error "ZETNUM_WFAULT_SYS must name the failing device's driver"
#endif
#ifndef ZETNUM_PROBE_COM
#error "ZETNUM_PROBE_COM must name the stack probe"
#endif
#ifndef ZETNUM_IRQ_COM
#error "ZETNUM_IRQ_COM must name the interrupts' probe"
#endif
#ifndef ZETNUM_COM
#error "ZETNUM_COM must name the DOS image"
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
	// commands' time.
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
struct ProbeFigures {
	int deepest = -1, shallowest = -1, critical_calls = -1, critical_depth = -1;
};

// PROBE.COM's figures in `file`, by service; a file that is not there,
// a line that is not a service and its four figures, a service twice,
// no "end" and anything after it fail the test.
std::map<std::string, ProbeFigures> read_probe(const fs::path &file)
{
	std::map<std::string, ProbeFigures> measured;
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
		ProbeFigures d;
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

// What PROBE.COM measured of `service` on `kernel`, against what the
// model's row of that kernel says (dos_facts.h): DOS's own use of the
// caller's stack, the shallowest of its runs, is as deep as the row says
// of `function` (an interrupt may deepen any run), or as deep as int 24h's
// frame right under DOS's frame, where a failing device raised it; and
// int 24h was entered there.  Whether the image's stack budget covers the
// calls, the image's own measure says (StackNeedCoversTheImage).
void expect_row_depths(const DosKernel &kernel, const std::string &service, uint8_t function,
		       const ProbeFigures &d)
{
	SCOPED_TRACE(kernel.title + ", " + service);
	const DosFacts::Depths &row = dos_facts(kernel.dos).entry;
	const int critical = dos_frame + critical_frame;
	const int call = function == 0x25 ? row.set_vector : row.write;
	EXPECT_EQ(d.shallowest, std::max(call, d.critical_calls > 0 ? critical : 0))
	    << "function " << std::hex << int{function} << "h's depth, where "
	    << dos_facts(kernel.dos).name << "'s row says " << std::dec << call;
	EXPECT_GE(d.deepest, d.shallowest);
	EXPECT_EQ(d.critical_depth, d.critical_calls > 0 ? critical : 0)
	    << "int 24h entered " << d.critical_depth << " below the caller's SP";
}

// The bytes of each of PROBE.COM's writes (probe.S, WRITE_BYTES).
constexpr int probe_write_bytes = 8;

// How deep each DOS service that ZETNUM.COM uses goes on this kernel's
// stack, as the model's row of it says (tools/figures stack prints them);
// NUL, named on PROBE.COM's command line, is the device that it opens
// itself.  On AUX, with no serial port, DOS raises as many int 24h calls
// as the kernel's figures say.
TEST_P(Kernel, StackNeedCoversEveryCall)
{
	const DosKernel &kernel = GetParam();
	Boot run{"PROBE NUL >PROBE.TXT\r\n", 1, {"PROBE.TXT"}, {ZETNUM_PROBE_COM}, {}};
	fs::path dir = folder("stack_depths");
	ASSERT_NO_FATAL_FAILURE(boot(kernel, dir, run));
	auto measured = read_probe(dir / "PROBE.TXT");

	const std::vector<std::pair<std::string, uint8_t>> services = {{"SETVECTOR", 0x25},
								       {"DEVICE", 0x40},
								       {"CLOSED", 0x40},
								       {"FAILING", 0x40},
								       {"NAMED", 0x40}};
	EXPECT_EQ(measured.size(), services.size()) << "see " << (dir / "PROBE.TXT");
	for (const auto &[service, function] : services) {
		ASSERT_EQ(measured.count(service), 1u) << "PROBE.COM measured no " << service;
		const ProbeFigures &d = measured[service];
		expect_row_depths(kernel, service, function, d);
		const int calls =
		    service == "FAILING" ? kernel.aux_calls_per_byte * probe_write_bytes : 0;
		EXPECT_EQ(d.critical_calls, calls)
		    << kernel.title << ", " << service << ": int 24h calls";
	}
}

// Every case again, by LAUNCH.COM, with standard error on WFAULT$
// (wfault.S, loaded from CONFIG.SYS), a device on which every write fails
// with "write fault", and after each case LAUNCH W, which ends with the
// write requests the device was given.  On the usage path, DOS raises int
// 24h at the first failing byte and the image's handler answers "fail"
// (both kernels are DOS 3.1 or later), so the write ends there, with the
// kernel's write requests (dos_facts.h), and the status 127 with no
// prompt.  The number path writes nothing.  Then PROBE.COM writes to
// WFAULT$ too, where int 24h is raised as often as the kernel's figures
// say, at the depth its row says.
TEST_P(Kernel, StandardErrorOnWriteFault)
{
	const DosKernel &kernel = GetParam();
	auto cases = cases_for('d');
	Batch batch;
	for (size_t i = 0; i < cases.size(); i++) {
		const std::string label = std::to_string(i);
		batch.text += check_status(zetnum_command(cases[i], "LAUNCH F") + " >>STDOUT.TXT",
					   cases[i].status, "F" + label, "ONDEVICE.TXT");
		batch.text +=
		    check_status("LAUNCH W", cases[i].usage ? kernel.write_fault_requests : 0,
				 "W" + label, "WRITES.TXT");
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
	ASSERT_NO_FATAL_FAILURE(boot(kernel, dir, run));
	struct Results {
		char mode;
		std::string file;
		std::string what;
	};
	const std::vector<Results> checks = {
	    {'F', "ONDEVICE.TXT", "the statuses"},
	    {'W', "WRITES.TXT",
	     "the write requests: " + std::to_string(kernel.write_fault_requests) +
		 " for the usage text, 0 for a number; high: more"}};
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
	const ProbeFigures &d = measured["NAMED"];
	expect_row_depths(kernel, "NAMED, WFAULT$", 0x40, d);
	EXPECT_EQ(d.critical_calls, kernel.write_fault_calls)
	    << kernel.title << ": int 24h calls of a write to WFAULT$";
}

// The image's stack budget, STACK_NEED, as the built image holds it: the
// immediate of its start-up's SP check, "CMP SP, image end + STACK_NEED"
// (81h FCh and the word), less the image's end: 100h plus its size.
int image_stack_need()
{
	const std::string image = read_file(ZETNUM_COM);
	const std::string check = "\x81\xfc";
	const size_t at = image.find(check);
	EXPECT_NE(at, std::string::npos) << "no CMP SP, immediate in " << ZETNUM_COM;
	EXPECT_EQ(image.find(check, at + 1), std::string::npos)
	    << "more than one CMP SP, immediate in " << ZETNUM_COM;
	if (at == std::string::npos || at + 4 > image.size())
		return 0;
	const int immediate =
	    static_cast<uint8_t>(image[at + 2]) | static_cast<uint8_t>(image[at + 3]) << 8;
	const int need = immediate - 0x100 - static_cast<int>(image.size());
	// The emulator's tests run the image with 100h bytes of stack
	// (LittleMemory): more is a misread, and so is none.
	EXPECT_TRUE(need > 0 && need <= 0x100)
	    << "STACK_NEED read as " << need << " from " << ZETNUM_COM;
	return need;
}

// What the kernel tier cannot boot or measure, each with its reason: the
// image's stack budget must hold these beside what it measures.
//
// The other builds of `kernel`, which push more on the caller's stack than
// the build booted here (FreeDOS built for the 386, right under DOS's
// frame, before any call goes deeper): the most that their rows in
// dos_facts.h go deeper than the booted build's, for any function.
int other_builds_deeper(const DosKernel &kernel)
{
	const DosFacts::Depths &booted = dos_facts(kernel.dos).entry;
	int deeper = 0;
	for (Dos build : kernel.other_builds) {
		const DosFacts::Depths &other = dos_facts(build).entry;
		deeper = std::max({deeper, other.set_vector - booted.set_vector,
				   other.write - booted.write, other.exit - booted.exit});
	}
	return deeper;
}
// Another PC's BIOS: its timer and keyboard handlers, measured here only
// as qemu's SeaBIOS has them, may push more.
constexpr int another_bios_bytes = 16;
// A resident program's hook on a hardware interrupt or on int 2Ah, which
// pushes what it uses and may take interrupts inside it.  IRQ.COM's own
// hooks stand for one, and must go no deeper than this beside what the
// interrupts take without them.
constexpr int resident_hook_bytes = 16;
// What each of IRQ.COM's hooks pushes (irq.S, HOOK_BYTES): four registers.
constexpr int irq_hook_bytes = 8;
// The timer ticks that each of IRQ.COM's measures runs for at least
// (irq.S, ROUND_TICKS).
constexpr int irq_round_ticks = 256;
// The rounds of HOOKED, each with an entry of the timer hook right under
// the spin's SP at least (irq.S, SPIN_ROUNDS and ROUND_HOOKS).
constexpr int irq_hooked_rounds = 4;
// About how long IRQ.COM runs, its ticks and keys fed through qemu.
constexpr double irq_seconds = 3;

// One path of the image, run by LAUNCH.COM with its stack measured.
struct ImagePath {
	std::string what;
	std::string mode; // LAUNCH's measuring mode letter
	std::string words;
	int status;
};
const std::vector<ImagePath> image_paths = {
    {"the number path", "t", "3", 3},
    {"the usage path, standard error on the console", "t", "", 127},
    {"the usage path, standard error on AUX", "a", "", 127},
    {"the usage path, standard error closed", "c", "", 127},
    {"the usage path, standard error on WFAULT$", "f", "", 127},
    {"the usage path, standard error to a file", "e", "", 127},
};

// The usage text that LAUNCH E leaves in STDERR.TXT, renamed after each.
struct UsageRun {
	std::string words, file;
	bool usage;
};
const std::vector<UsageRun> usage_runs = {
    {"", "USAGE0.TXT", true}, {"1 2", "USAGE2.TXT", true}, {"3", "NUMBER.TXT", false}};

// What IRQ.COM (irq.S) measured in one boot, by measure: the depth below
// the held SP, the timer ticks and the keys over it, and the timer hook's
// entries right under the held SP.
struct Interrupts {
	int deepest = -1, ticks = -1, keys = -1, hooks = -1;
};

// IRQ.COM's lines in `file`; a missing file or measure, a line that is
// not a measure and its four figures, and no "end" fail the test.
std::map<std::string, Interrupts> read_interrupts(const fs::path &file)
{
	std::map<std::string, Interrupts> measured;
	EXPECT_TRUE(fs::exists(file)) << "IRQ.COM wrote no figures: no " << file;
	if (!fs::exists(file))
		return measured;
	std::istringstream lines(read_file(file));
	bool ended = false;
	for (std::string line; std::getline(lines, line);) {
		std::istringstream words(line);
		std::string name, more;
		words >> name;
		if (name == "end") {
			ended = true;
			continue;
		}
		Interrupts m;
		words >> m.deepest >> m.ticks >> m.keys >> m.hooks;
		EXPECT_TRUE(!ended && !words.fail() && !(words >> more))
		    << "IRQ.COM wrote the line \"" << line << "\" in " << file;
		measured[name] = m;
	}
	EXPECT_TRUE(ended) << "IRQ.COM did not end its figures in " << file;
	for (const char *name : {"SPIN", "HOOKED", "SETVECTOR"})
		EXPECT_EQ(measured.count(name), 1u)
		    << "IRQ.COM measured no " << name << " in " << file;
	return measured;
}

// ZETNUM.COM's own stack on this kernel, measured by LAUNCH.COM below the
// SP that DOS gives it, on each path, with every DOS call it makes (4Ch
// too) and int 24h; the usage text's bytes, with standard error to a file;
// and the interrupts, by IRQ.COM, with the kernel's own stack switcher and
// with STACKS=0,0, where the BIOS's handlers run on the interrupted stack.
// Three boots side by side.  STACK_NEED, read from the image, must cover
// each path's depth (the shallowest of its rounds: an interrupt that lands
// in one is counted below) with the deepest interrupt measured, what other
// builds of the kernel push more, another BIOS and a resident hook; and
// FreeDOS's int 2Ah, raised inside function 25h on the caller's stack, with
// IRQ.COM's hook on it taking interrupts, under the call of split_tail
// (the usage path's only own use under a DOS call: 2 bytes).
TEST_P(Kernel, StackNeedCoversTheImage)
{
	const DosKernel &kernel = GetParam();
	const auto label = [](char kind, size_t i) {
		std::string text(1, kind);
		return text += std::to_string(i);
	};
	Batch batch;
	for (size_t i = 0; i < image_paths.size(); i++) {
		const ImagePath &p = image_paths[i];
		std::string words = p.words.empty() ? "" : " " + p.words;
		batch.text += check_status("LAUNCH " + p.mode + words + " >>STACK.TXT", p.status,
					   label('S', i), "RESULT.TXT");
	}
	for (size_t i = 0; i < usage_runs.size(); i++) {
		const UsageRun &u = usage_runs[i];
		std::string words = u.words.empty() ? "" : " " + u.words;
		batch.text +=
		    check_status("LAUNCH E" + words + " >>STDOUT.TXT",
				 u.usage ? 127 : std::stoi(u.words), label('U', i), "RESULT.TXT");
		batch << "REN STDERR.TXT " + u.file;
	}
	batch << "ECHO end>>RESULT.TXT";
	std::vector<std::string> results = {"RESULT.TXT", "STACK.TXT", "STDOUT.TXT"};
	for (const auto &u : usage_runs)
		results.push_back(u.file);
	// A measured path runs the image 2 * 4 times.
	Boot image{batch.text,
		   static_cast<int>(8 * image_paths.size() + 2 * usage_runs.size()),
		   results,
		   {ZETNUM_WFAULT_SYS},
		   "DEVICE=WFAULT.SYS\r\n"};
	const int irq_commands = static_cast<int>(irq_seconds / kernel.command_seconds);
	const struct {
		std::string what, folder;
		std::optional<std::string> config;
	} stacks[] = {{"the kernel's own stacks", "irq", std::nullopt},
		      {"STACKS=0,0", "irq_nostacks", "STACKS=0,0\r\n"}};

	const fs::path dir = folder("image_stack");
	std::vector<std::thread> boots;
	boots.emplace_back([&] { boot(kernel, dir, image); });
	for (const auto &s : stacks)
		boots.emplace_back([&, config = s.config, name = s.folder] {
			Boot run{"IRQ >IRQ.TXT\r\n",
				 irq_commands,
				 {"IRQ.TXT"},
				 {ZETNUM_IRQ_COM},
				 config};
			boot(kernel, folder(name), run);
		});
	for (auto &b : boots)
		b.join();
	if (HasFatalFailure())
		return;

	// The statuses, and the usage text's bytes.
	std::vector<std::string> expected;
	for (size_t i = 0; i < image_paths.size(); i++)
		expected.push_back(label('S', i) + " ok");
	for (size_t i = 0; i < usage_runs.size(); i++)
		expected.push_back(label('U', i) + " ok");
	expected.push_back("end");
	ASSERT_TRUE(fs::exists(dir / "RESULT.TXT")) << "no results: " << (dir / "RESULT.TXT");
	std::string want;
	for (const auto &line : expected)
		want += line + "\r\n";
	EXPECT_EQ(read_file(dir / "RESULT.TXT"), want);
	expect_empty(dir / "STDOUT.TXT");
	for (const auto &u : usage_runs) {
		SCOPED_TRACE(kernel.title + ", standard error to a file, words \"" + u.words +
			     "\"");
		ASSERT_TRUE(fs::exists(dir / u.file)) << "no " << (dir / u.file);
		EXPECT_EQ(read_file(dir / u.file), u.usage ? expected_usage("\r\n") : "")
		    << "in " << (dir / u.file);
	}

	// The interrupts: in each configuration, each measure must have had
	// its ticks and keys, and the hook on the timer go no deeper than a
	// resident hook's bytes beside the interrupts alone, and at least its
	// own bytes deeper: they were under the deepest interrupt, as each of
	// its rounds had it entered right under the held SP.
	int interrupt = 0, setvector = 0;
	for (const auto &s : stacks) {
		auto m = read_interrupts(folder(s.folder) / "IRQ.TXT");
		for (const auto &[name, figures] : m) {
			SCOPED_TRACE(kernel.title + ", " + s.what + ", IRQ.COM's " + name);
			// Each measure runs until the BIOS has counted
			// irq_round_ticks, which at the timer's normal 18.2 Hz
			// would not end in the boot's time, and until keys
			// reached it (irq.S, ROUND_KEYS and HOOK_KEYS).
			EXPECT_GE(figures.ticks, irq_round_ticks) << "the timer did not tick";
			EXPECT_GE(figures.keys, 8) << "the keys did not reach the BIOS";
			EXPECT_GE(figures.deepest, 6) << "no interrupt was measured";
			if (name == "HOOKED") {
				EXPECT_GE(figures.hooks, irq_hooked_rounds)
				    << "a round did not enter the hook under the held SP";
			} else {
				EXPECT_EQ(figures.hooks, 0)
				    << "the timer hook counted outside HOOKED";
			}
		}
		interrupt = std::max(interrupt, m["SPIN"].deepest);
		setvector = std::max(setvector, m["SETVECTOR"].deepest);
		EXPECT_LE(m["HOOKED"].deepest, m["SPIN"].deepest + resident_hook_bytes)
		    << kernel.title << ", " << s.what << ": IRQ.COM's hook on the timer went "
		    << m["HOOKED"].deepest << " bytes deep, the interrupts alone "
		    << m["SPIN"].deepest << ": more than a resident hook's " << resident_hook_bytes;
		EXPECT_GE(m["HOOKED"].deepest, m["SPIN"].deepest + irq_hook_bytes)
		    << kernel.title << ", " << s.what << ": IRQ.COM's hook on the timer went "
		    << m["HOOKED"].deepest << " bytes deep, the interrupts alone "
		    << m["SPIN"].deepest << ": its own " << irq_hook_bytes << " were not under it";
	}

	// Each path with the deepest interrupt, and the rest that the tier
	// cannot measure.
	const int stack_need = image_stack_need();
	const int unmeasured =
	    other_builds_deeper(kernel) + another_bios_bytes + resident_hook_bytes;
	ASSERT_TRUE(fs::exists(dir / "STACK.TXT")) << "LAUNCH.COM measured nothing";
	std::istringstream lines(read_file(dir / "STACK.TXT"));
	for (const auto &p : image_paths) {
		int shallowest = -1, deepest = -1;
		lines >> shallowest >> deepest;
		ASSERT_FALSE(lines.fail())
		    << "LAUNCH.COM measured no " << p.what << " in " << (dir / "STACK.TXT");
		SCOPED_TRACE(kernel.title + ", " + p.what);
		EXPECT_GE(shallowest, dos_frame) << "less than DOS's frame: measured nothing";
		EXPECT_GE(deepest, shallowest);
		const int need = shallowest + interrupt + unmeasured;
		EXPECT_LE(need, stack_need) << kernel.title << ", " << p.what << ": " << shallowest
					    << " bytes below the SP that DOS gave, " << interrupt
					    << " for the deepest interrupt measured, " << unmeasured
					    << " unmeasured: STACK_NEED must be at least " << need
					    << ", not " << stack_need;
	}
	const int split_tail_call = 2;
	const int hooked = split_tail_call + setvector + other_builds_deeper(kernel) +
			   another_bios_bytes + (resident_hook_bytes - irq_hook_bytes);
	EXPECT_LE(hooked, stack_need)
	    << kernel.title << ": function 25h with IRQ.COM's hook on int 2Ah went " << setvector
	    << " bytes deep: STACK_NEED must be at least " << hooked << ", not " << stack_need;
}

} // namespace
