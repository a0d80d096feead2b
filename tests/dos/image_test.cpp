// ZETNUM.COM under the CPU emulator: every case a DOS command line can
// express, the command tail's own rules, bad tails, every CPU and DOS, and
// little memory.  The machine's own tests are machine_test.cpp.
#include "cases.h"
#include "machine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#ifndef ZETNUM_COM
#error "ZETNUM_COM must name the DOS image"
#endif

namespace
{

const std::string usage = expected_usage("\r\n");

// The int 24h calls the usage text's write makes on a failing device, the
// handler answering fail where AH allows it and ignore elsewhere: a disk
// one.  A character device: one for its output status on MS-DOS 4.0, if
// that fails; on FreeDOS one a byte for the break check's read, if reads
// fail, which goes on whatever the answer; then for a failing output one,
// answered fail, from DOS 3.1 on, and one a byte on DOS 2.
int critical_errors(const DosStart &setup)
{
	using E = DeviceError;
	const DosFacts &facts = dos_facts(setup.dos);
	const DeviceError &e = setup.error;
	if (setup.standard_error != Stderr::failing || !facts.handles)
		return 0;
	if (e.disk)
		return 1;
	const int bytes = static_cast<int>(usage.size());
	const int status = facts.output_status && (e.requests & E::output_status) ? 1 : 0;
	const int reads = facts.read_ah && (e.requests & E::read) ? 1 : 0;
	if (!(e.requests & E::output))
		return status + bytes * reads;
	return status + (facts.fail ? reads + 1 : bytes * (reads + 1));
}

// Exactly one thing happened: the status, and the usage text in one write
// on handle 2 or no write at all.  A failing device on it raised as many
// critical errors as that DOS raises when the answer ends the write at
// once, or goes on where DOS has no other.
void expect_trace(const Trace &run, int status, bool with_usage, const DosStart &setup = {})
{
	EXPECT_EQ(run.fault, "");
	EXPECT_TRUE(run.exited);
	EXPECT_EQ(run.status, status);
	if (with_usage) {
		ASSERT_EQ(run.writes.size(), 1u);
		EXPECT_EQ(run.writes[0].handle, 2);
		EXPECT_EQ(run.writes[0].bytes, usage);
	} else {
		EXPECT_TRUE(run.writes.empty()) << run.written(1) << run.written(2);
	}
	EXPECT_EQ(run.critical_errors, with_usage ? critical_errors(setup) : 0);
	EXPECT_EQ(run.overwritten, "");
}

// Standard error a device that takes the bytes, and one that fails: each
// case runs on both.
DosStart on_device(Stderr standard_error)
{
	DosStart setup;
	setup.standard_error = standard_error;
	return setup;
}
const DosStart both_devices[] = {on_device(Stderr::device), on_device(Stderr::failing)};

TEST(Emulator, CaseTable)
{
	Machine machine(ZETNUM_COM);
	for (const DosStart &setup : both_devices)
		for (const auto &c : cases_for('d')) {
			SCOPED_TRACE(c.describe() + ", " + describe(setup));
			expect_trace(machine.run(tail_of(command_line(c.words)), setup), c.status,
				     c.usage, setup);
		}
}

// The tail's own rules: how DOS words are split and quoted.
TEST(Emulator, CommandTailWords)
{
	const struct {
		std::string arguments;
		int status;
	} cases[] = {
	    {"1\"2\"3", 123}, {"\"12 34\"", 12}, {"\"\"", 0},	     {"\"12 34", 12},
	    {"\"\" 3", 127},  {"3 \"\"", 127},	 {"\t3", 3},	     {"3\t", 3},
	    {"3\t4", 127},    {"  3   ", 3},	 {"\"3\"\"4\"", 34}, {"\"3 \"4", 3},
	    {"\"\t7\"", 7},   {"-\"1\"", 255},	 {"\"", 0},	     {"", 127},
	    {"   ", 127},     {"\t", 127},	 {"\"3\t4\"", 3},    {"\"3\"\t\"4\"", 127},
	    {"a\"b c\"d", 0},
	};
	Machine machine(ZETNUM_COM);
	for (const DosStart &setup : both_devices)
		for (const auto &c : cases) {
			SCOPED_TRACE("tail: " + quote(c.arguments) + ", " + describe(setup));
			expect_trace(machine.run(tail_of(c.arguments), setup), c.status,
				     c.status == 127, setup);
		}
}

// Count bytes that disagree with the text: the first CR, the count and the
// PSP's end each end the tail, whichever comes first.
TEST(Emulator, BadCountBytes)
{
	auto with_count = [](std::string text, int count) {
		Tail tail{};
		tail[0] = static_cast<uint8_t>(count);
		text.copy(reinterpret_cast<char *>(&tail[1]), std::min<size_t>(text.size(), 127));
		return tail;
	};
	const std::string sevens(127, '7');
	const struct {
		std::string text;
		int count;
		int status;
	} cases[] = {
	    {" 3\r 4", 255, 3}, // past the CR
	    {" 3\r 4", 5, 3},	// past the CR, inside the tail
	    {" 34\r", 2, 3},	// short of the CR
	    {" 5\r", 0, 127},	// nothing
	    {" 300 9", 4, 44},	// no CR at all
	    {sevens, 127, 113}, // 127 bytes, no CR: 77777777 mod 256
	    {sevens, 128, 113}, // over 127
	    {sevens, 255, 113},
	    {" \"" + std::string(125, '9'), 200, 255}, // an open quote to the end
	    {"\r", 200, 127},			       // no word, past the clamp
	    {std::string(127, ' '), 127, 127},	       // blanks to the PSP's end
	    {std::string(127, '\t'), 255, 127},
	};
	Machine machine(ZETNUM_COM);
	for (const DosStart &setup : both_devices)
		for (const auto &c : cases) {
			SCOPED_TRACE("count " + std::to_string(c.count) + ", text " +
				     quote(c.text) + ", " + describe(setup));
			expect_trace(machine.run(with_count(c.text, c.count), setup), c.status,
				     c.status == 127, setup);
		}
}

// Every CPU and DOS the image is for: the 8086's and the 286's FLAGS; DOS
// 1, where 40h writes nothing and 4Ch returns, so int 20h must end it;
// FreeDOS's deeper int 21h entry; and a write of the usage text that
// fails, closed or on a device that fails, which changes no status and
// prompts for nothing.  Each machine fills memory with other junk.
TEST(Emulator, EveryCpuAndDos)
{
	const std::pair<Dos, Stderr> systems[] = {
	    {Dos::v1, Stderr::device},	       {Dos::v2, Stderr::device},
	    {Dos::v2, Stderr::closed},	       {Dos::v2, Stderr::failing},
	    {Dos::v4, Stderr::device},	       {Dos::v4, Stderr::failing},
	    {Dos::freedos, Stderr::device},    {Dos::freedos, Stderr::failing},
	    {Dos::freedos386, Stderr::device}, {Dos::freedos386, Stderr::failing},
	};
	uint64_t interrupts = 0;
	for (uint32_t seed : {2u, 3u}) {
		Machine machine(ZETNUM_COM, seed);
		for (Cpu cpu : {Cpu::i8086, Cpu::i286, Cpu::i386})
			for (auto [dos, standard_error] : systems) {
				DosStart setup{cpu, dos};
				setup.standard_error = standard_error;
				SCOPED_TRACE(describe(setup) + ", seed " + std::to_string(seed));
				for (const auto &c : cases_for('d')) {
					SCOPED_TRACE(c.describe());
					Trace run =
					    machine.run(tail_of(command_line(c.words)), setup);
					expect_trace(run, c.status, c.usage, setup);
					EXPECT_EQ(run.int20, dos == Dos::v1);
					interrupts += run.interrupts;
				}
			}
	}
	EXPECT_GT(interrupts, 0u) << "no hardware interrupt struck";
}

// Every device error each DOS raises int 24h for, on a cooked character
// device, whichever of its requests fail (the output, the output status,
// the non-destructive read), and on a disk, reading and writing, in a
// file's data and in the FAT or a directory (where MS-DOS 4.0 does not
// allow ignore): the status does not change, nothing prompts, the
// handler's answer neither loops nor ends the program, and the write makes
// as many int 24h calls as that DOS raises for that device.
TEST(Emulator, DeviceErrors)
{
	using E = DeviceError;
	std::vector<DeviceError> errors;
	for (E::Code code :
	     {E::not_ready, E::out_of_paper, E::write_fault, E::general_failure, E::no_serial_port})
		for (int requests = 1; requests <= (E::output | E::output_status | E::read);
		     requests++)
			errors.push_back(
			    {code, false, true, E::data, static_cast<uint8_t>(requests)});
	for (E::Code code :
	     {E::write_protect, E::not_ready, E::crc, E::sector_not_found, E::general_failure})
		for (bool write : {false, true})
			for (E::Area area : {E::fat, E::directory, E::data})
				errors.push_back({code, true, write, area});
	const std::pair<std::string, int> tails[] = {{"", 127}, {"3 4", 127}, {"3", 3}};
	Machine machine(ZETNUM_COM);
	for (Dos dos : {Dos::v2, Dos::v4, Dos::freedos, Dos::freedos386})
		for (const DeviceError &error : errors)
			for (const auto &[tail, status] : tails) {
				DosStart setup{Cpu::i8086, dos};
				setup.standard_error = Stderr::failing;
				setup.error = error;
				SCOPED_TRACE("tail " + quote(tail) + ", " + describe(setup));
				expect_trace(machine.run(tail_of(tail), setup), status,
					     status == 127, setup);
			}
}

// DOS gives a .COM program whatever block is free once the file fits, with
// SP at its end.  At every SP from just past the image to 400h, odd ones
// too, each run gives the status it gives with all 64 KiB, or it ends at
// once with 127 and writes nothing; it never touches what is not its own.
// Above the least SP at which it runs, it always runs, and with 100h
// bytes of stack it runs.  A run counts only if no frame, DOS's, its entry's,
// the int 24h call's or a hardware interrupt's, landed on the image: the
// stack reserve the start-up checks must hold them all, on MS-DOS and on
// FreeDOS's deeper entry.
TEST(Emulator, LittleMemory)
{
	const std::string tails[] = {"3", "", "\"12 34\"", "-1", "3 4", std::string(125, '9')};
	const std::pair<Dos, Stderr> systems[] = {
	    {Dos::v1, Stderr::device},	       {Dos::v2, Stderr::device},
	    {Dos::v2, Stderr::failing},	       {Dos::v4, Stderr::failing},
	    {Dos::freedos, Stderr::device},    {Dos::freedos, Stderr::failing},
	    {Dos::freedos386, Stderr::device}, {Dos::freedos386, Stderr::failing},
	};
	Machine machine(ZETNUM_COM);
	const uint16_t enough = machine.image_end() + 0x100;
	for (const auto &tail : tails) {
		Trace full = machine.run(tail_of(tail));
		ASSERT_EQ(full.fault, "");
		for (auto [dos, standard_error] : systems) {
			uint32_t least = 0; // the least SP at which it ran
			for (uint32_t sp = machine.image_end() + 1u; sp <= 0x400; sp++) {
				DosStart setup{Cpu::i8086, dos, static_cast<uint16_t>(sp)};
				setup.standard_error = standard_error;
				SCOPED_TRACE("tail " + quote(tail) + ", " + describe(setup));
				Trace run = machine.run(tail_of(tail), setup);
				ASSERT_EQ(run.fault, "") << run.describe();
				ASSERT_TRUE(run.exited);
				bool same = run.status == full.status &&
					    run.written(2) == full.written(2) &&
					    run.writes.size() == full.writes.size() &&
					    run.overwritten.empty();
				bool refused = run.status == 127 && run.writes.empty();
				if (same && !least)
					least = sp;
				if (sp >= enough || least)
					ASSERT_TRUE(same)
					    << run.describe() << "; ran from SP " << least;
				else
					ASSERT_TRUE(same || refused) << run.describe();
			}
		}
	}
}

// MS-DOS 2.0's loader puts SP 101h below the block's end and its zero word
// there, after it read the image in; the far return to the entry and an
// interrupt may land below.  In a block of 31 or 32 paragraphs SP is in
// the PSP (the zero word on the image's first byte in 32), in 33 to 35
// they land on the start-up's code before it runs, which no layout keeps
// clear.  From 36 paragraphs (576 bytes: README.md) to 4 KiB, and in 64
// KiB, each run is right or ends at once with 127 having written nothing.
TEST(Emulator, MsDos2Blocks)
{
	const std::string tails[] = {"3", "", "3 4", std::string(125, '9')};
	Machine machine(ZETNUM_COM);
	// The PSP's 16 paragraphs and more than the image.
	const auto least_that_holds = static_cast<uint32_t>(machine.image_size() / 16 + 17);
	const uint32_t kib_block = 0x400 / 16;
	std::vector<uint32_t> blocks = {0x1000};
	for (uint32_t paragraphs = least_that_holds; paragraphs <= 0x100; paragraphs++)
		if (paragraphs < least_ms_dos_2_block - 3 || paragraphs >= least_ms_dos_2_block)
			blocks.push_back(paragraphs);
	for (const auto &tail : tails) {
		Trace full = machine.run(tail_of(tail));
		ASSERT_EQ(full.fault, "");
		for (Stderr standard_error : {Stderr::device, Stderr::failing})
			for (uint32_t paragraphs : blocks) {
				DosStart setup = DosStart::loaded(Dos::v2, paragraphs);
				setup.standard_error = standard_error;
				SCOPED_TRACE("tail " + quote(tail) + ", " + describe(setup));
				Trace run = machine.run(tail_of(tail), setup);
				ASSERT_EQ(run.fault, "") << run.describe();
				bool same = run.status == full.status &&
					    run.written(2) == full.written(2) &&
					    run.overwritten.empty();
				bool refused = run.status == 127 && run.writes.empty();
				ASSERT_TRUE(run.exited && (same || refused)) << run.describe();
				// README.md and the manual page: any block of 1 KiB or
				// more runs, on the loader that leaves the least of it.
				if (setup.sp >= machine.image_end() + 0x100u ||
				    paragraphs >= kib_block) {
					ASSERT_TRUE(same) << run.describe();
				}
			}
	}
}

} // namespace
