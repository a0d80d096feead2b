// ZETNUM.COM under the CPU emulator: every case a DOS command line can
// express, the command tail's own rules, bad tails, every CPU and DOS, and
// little memory.
#include "cases.h"
#include "machine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

#ifndef ZETNUM_COM
#error "ZETNUM_COM must name the DOS image"
#endif
#ifndef ZETNUM_EMULATOR_DIR
#error "ZETNUM_EMULATOR_DIR must name a folder of the build tree for the test images"
#endif

namespace
{

const std::string usage = expected_usage("\r\n");

std::string hex(int value)
{
	const char digits[] = "0123456789ABCDEF";
	return std::string{digits[value >> 4 & 15], digits[value & 15], 'h'};
}

// A .COM image of these bytes, in this tree's folder of the emulator's
// tests, named after the test: tests run side by side, and so do trees.
std::string image_file(const std::vector<uint8_t> &code)
{
	const auto *test = testing::UnitTest::GetInstance()->current_test_info();
	std::filesystem::create_directories(ZETNUM_EMULATOR_DIR);
	std::string path = std::string(ZETNUM_EMULATOR_DIR "/") + test->test_suite_name() + "." +
			   test->name() + ".com";
	std::ofstream file(path, std::ios::binary);
	file.write(reinterpret_cast<const char *>(code.data()),
		   static_cast<std::streamsize>(code.size()));
	if (!file.flush())
		throw std::runtime_error("cannot write " + path);
	return path;
}

std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t> &b)
{
	a.insert(a.end(), b.begin(), b.end());
	return a;
}

// The int 24h calls the usage text's write makes on a failing device, the
// handler answering fail where AH allows it and ignore elsewhere: a disk
// one.  A character device: one for its output status on MS-DOS 4.0, if
// that fails; on FreeDOS one a byte for the break check's read, if reads
// fail, which goes on whatever the answer; then for a failing output one,
// answered fail, from DOS 3.1 on, and one a byte on DOS 2.
int critical_errors(const Start &setup)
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
void expect_trace(const Trace &run, int status, bool with_usage, const Start &setup = {})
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
Start on_device(Stderr standard_error)
{
	Start setup;
	setup.standard_error = standard_error;
	return setup;
}
const Start both_devices[] = {on_device(Stderr::device), on_device(Stderr::failing)};

TEST(Emulator, CaseTable)
{
	Machine machine(ZETNUM_COM);
	for (const Start &setup : both_devices)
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
	for (const Start &setup : both_devices)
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
	for (const Start &setup : both_devices)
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
				Start setup{cpu, dos};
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
				Start setup{Cpu::i8086, dos};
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
				Start setup{Cpu::i8086, dos, static_cast<uint16_t>(sp)};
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
	std::vector<uint32_t> blocks = {0x1000};
	for (uint32_t paragraphs = least_that_holds; paragraphs <= 0x100; paragraphs++)
		if (paragraphs < least_ms_dos_2_block - 3 || paragraphs >= least_ms_dos_2_block)
			blocks.push_back(paragraphs);
	for (const auto &tail : tails) {
		Trace full = machine.run(tail_of(tail));
		ASSERT_EQ(full.fault, "");
		for (Stderr standard_error : {Stderr::device, Stderr::failing})
			for (uint32_t paragraphs : blocks) {
				Start setup = Start::loaded(Dos::v2, paragraphs);
				setup.standard_error = standard_error;
				SCOPED_TRACE("tail " + quote(tail) + ", " + describe(setup));
				Trace run = machine.run(tail_of(tail), setup);
				ASSERT_EQ(run.fault, "") << run.describe();
				bool same = run.status == full.status &&
					    run.written(2) == full.written(2) &&
					    run.overwritten.empty();
				bool refused = run.status == 127 && run.writes.empty();
				ASSERT_TRUE(run.exited && (same || refused)) << run.describe();
				if (setup.sp >= machine.image_end() + 0x100u) {
					ASSERT_TRUE(same) << run.describe();
				}
			}
	}
}

// The machine itself: each rule it holds the image to makes a run fail.
TEST(Emulator, MachineCatchesFaults)
{
	const struct {
		const char *what;
		std::vector<uint8_t> code;
		Dos dos;
		const char *fault;
		uint16_t sp = 0xfffe;
	} images[] = {
	    // xor eax, eax; mov ax, 4C00h; int 21h
	    {"a 386 prefix", {0x66, 0x31, 0xc0, 0xb8, 0x00, 0x4c, 0xcd, 0x21}, Dos::v2, "8086"},
	    // push 0; pop ax; mov ah, 4Ch; int 21h
	    {"a 186 opcode", {0x6a, 0x00, 0x58, 0xb4, 0x4c, 0xcd, 0x21}, Dos::v2, "8086"},
	    // mov al, [0]; mov ah, 4Ch; int 21h: reads DOS's data in the PSP
	    {"a PSP read", {0xa0, 0x00, 0x00, 0xb4, 0x4c, 0xcd, 0x21}, Dos::v2, "reads"},
	    // mov si, sp; lodsb; mov ah, 4Ch; int 21h: reads at SP
	    {"a read at SP", {0x89, 0xe6, 0xac, 0xb4, 0x4c, 0xcd, 0x21}, Dos::v2, "reads"},
	    // mov [7Fh], al; mov ah, 4Ch; int 21h: writes below the tail
	    {"a PSP write", {0xa2, 0x7f, 0x00, 0xb4, 0x4c, 0xcd, 0x21}, Dos::v2, "writes"},
	    // mov [FFFEh], al; mov ah, 4Ch; int 21h: writes at SP
	    {"a write at SP", {0xa2, 0xfe, 0xff, 0xb4, 0x4c, 0xcd, 0x21}, Dos::v2, "writes"},
	    // mov [100h], al; mov ah, 4Ch; int 21h: writes over its own code
	    {"a write to the image", {0xa2, 0x00, 0x01, 0xb4, 0x4c, 0xcd, 0x21}, Dos::v2, "writes"},
	    // mov ah, 40h; xor cx, cx; int 21h; dec sp; dec sp; pop ax;
	    // mov ah, 4Ch; int 21h: reads what DOS left on the stack
	    {"a read of DOS's frame",
	     {0xb4, 0x40, 0x31, 0xc9, 0xcd, 0x21, 0x4c, 0x4c, 0x58, 0xb4, 0x4c, 0xcd, 0x21},
	     Dos::v2,
	     "reads"},
	    // mov ah, 4Ch; int 21h; jmp $: on DOS 1, runs on past the exit
	    {"no int 20h on DOS 1", {0xb4, 0x4c, 0xcd, 0x21, 0xeb, 0xfe}, Dos::v1, "past"},
	    // mov ah, 4Ch; int 21h; nop; int 20h: not right after it
	    {"int 20h late on DOS 1", {0xb4, 0x4c, 0xcd, 0x21, 0x90, 0xcd, 0x20}, Dos::v1, "after"},
	    // int 20h: DOS 2 is left through 4Ch
	    {"int 20h on DOS 2", {0xcd, 0x20}, Dos::v2, "int 20h"},
	    // jmp 0: runs DOS's int 20h in the PSP
	    {"code outside the image", {0xe9, 0xfd, 0xfe}, Dos::v2, "outside"},
	    // jmp $
	    {"a hang", {0xeb, 0xfe}, Dos::v2, "no exit"},
	    // mov ah, 30h; int 21h: a DOS service it may not use
	    {"another DOS function", {0xb4, 0x30, 0xcd, 0x21}, Dos::v2, "function"},
	    // mov dx, FFF0h; mov cx, 20h; mov ah, 40h; int 21h; mov ah, 4Ch;
	    // int 21h: writes text from past the segment's end
	    {"a write from outside the segment",
	     {0xba, 0xf0, 0xff, 0xb9, 0x20, 0x00, 0xb4, 0x40, 0xcd, 0x21, 0xb4, 0x4c, 0xcd, 0x21},
	     Dos::v2,
	     "outside its segment"},
	    // push ax; pop ax; dec sp; dec sp; pop ax; mov ah, 4Ch; int 21h:
	    // reads a word it popped, which an interrupt may have overwritten
	    {"a read below SP",
	     {0x50, 0x58, 0x4c, 0x4c, 0x58, 0xb4, 0x4c, 0xcd, 0x21},
	     Dos::v2,
	     "reads"},
	    // sub sp, 4; mov [0CBFh], al; mov ax, [0CBEh]; mov ah, 4Ch; int 21h,
	    // with SP at 0CC2h: the word at 0CBEh ends a 4 KiB page (12FFEh) and
	    // only its upper byte was written
	    {"a read of a byte never written, at a page's end",
	     {0x83, 0xec, 0x04, 0xa2, 0xbf, 0x0c, 0xa1, 0xbe, 0x0c, 0xb4, 0x4c, 0xcd, 0x21},
	     Dos::v2,
	     "reads",
	     0xcc2},
	    // push sp; pop ax; ...: the 8086 pushes the new SP, later CPUs the old
	    {"PUSH SP", {0x54, 0x58, 0xb4, 0x4c, 0xcd, 0x21}, Dos::v2, "PUSH SP"},
	    // aad 16: a V20 takes it as aad 10
	    {"AAD in base 16", {0xd5, 0x10, 0xb4, 0x4c, 0xcd, 0x21}, Dos::v2, "AAD"},
	    // xor cx, cx; rep cs movsb: an 8088 loses a prefix to an interrupt
	    {"REP with a segment override",
	     {0x31, 0xc9, 0xf3, 0x2e, 0xa4, 0xb4, 0x4c, 0xcd, 0x21},
	     Dos::v2,
	     "segment override"},
	    // rep imul bl: an 8086 negates the product
	    {"REP before IMUL", {0xf3, 0xf6, 0xeb, 0xb4, 0x4c, 0xcd, 0x21}, Dos::v2, "REP before"},
	    // xor ax, ax; mov ds, ax; mov word [90h], 100h; mov ah, 4Ch;
	    // int 21h: int 24h's vector written directly, not through DOS
	    {"a write to the interrupt vectors",
	     {0x31, 0xc0, 0x8e, 0xd8, 0xc7, 0x06, 0x90, 0x00, 0x00, 0x01, 0xb4, 0x4c, 0xcd, 0x21},
	     Dos::v2,
	     "writes to 90h"},
	    // mov ax, 2523h; int 21h: another vector than int 24h's
	    {"int 23h's vector set", {0xb8, 0x23, 0x25, 0xcd, 0x21}, Dos::v2, "vector of int 23h"},
	};
	for (const auto &image : images) {
		SCOPED_TRACE(image.what);
		Machine machine(image_file(image.code));
		Trace run = machine.run(tail_of("3"), Start{Cpu::i8086, image.dos, image.sp});
		EXPECT_NE(run.fault.find(image.fault), std::string::npos) << run.describe();
	}
}

// The machine's DOS on a device that fails: without a handler of the
// program's own, the default one would prompt; with one, what it answers
// decides, as that DOS takes it, and only what goes on or ends the write
// passes.  The image writes 3 bytes to handle 2 and ends with CF as its
// status.
TEST(Emulator, CriticalErrorAnswers)
{
	// The handler set, or not: int 21h made two NOPs.
	const std::vector<uint8_t> no_handler = {0xb8, 0x24, 0x25, 0xba, 0x1d, 0x01, 0x90, 0x90},
				   write_and_end = {
				       0xb4, 0x40,	 // mov ah, 40h
				       0xbb, 0x02, 0x00, // mov bx, 2
				       0xb9, 0x03, 0x00, // mov cx, 3
				       0xba, 0x00, 0x01, // mov dx, 100h
				       0xcd, 0x21,	 // int 21h
				       0x12, 0xc0,	 // adc al, al
				       0x90, 0x90,	 // nop; nop
				       0xb4, 0x4c,	 // mov ah, 4Ch
				       0xcd, 0x21,	 // int 21h
				   };
	using E = DeviceError;
	const DeviceError device = {}, disk_data = {E::crc, true, true, E::data},
			  disk_fat = {E::sector_not_found, true, false, E::fat},
			  reads = {E::no_serial_port, false, true, E::data, E::read},
			  reads_and_output = {E::general_failure, false, true, E::data,
					      E::read | E::output},
			  status = {E::not_ready, false, true, E::data, E::output_status},
			  status_and_output = {E::not_ready, false, true, E::data,
					       E::output_status | E::output};
	const std::vector<uint8_t> ignore = {0xb0, 0x00, 0xcf}, retry = {0xb0, 0x01, 0xcf},
				   abort = {0xb0, 0x02, 0xcf}, fail = {0xb0, 0x03, 0xcf};
	const struct {
		const char *what;
		std::vector<uint8_t> handler; // at 11Dh
		Dos dos;
		DeviceError error;
		int status;	   // 2 AL + CF after the write, when it passes
		int calls;	   // and the int 24h calls
		const char *fault; // or what fails the run
		std::vector<uint8_t> setup = {0xb8, 0x24, 0x25, // mov ax, 2524h
					      0xba, 0x1d, 0x01, // mov dx, 11Dh
					      0xcd, 0x21};	// int 21h
	} cases[] = {
	    // 3 bytes written: 6; error 5: 11; error 0Ch: 25
	    {"ignore on DOS 2, a byte at a time", ignore, Dos::v2, device, 6, 3, ""},
	    {"ignore on DOS 2, a disk", ignore, Dos::v2, disk_fat, 6, 1, ""},
	    {"ignore on MS-DOS 4.0, a byte at a time", ignore, Dos::v4, device, 6, 3, ""},
	    {"ignore on MS-DOS 4.0, a file's data", ignore, Dos::v4, disk_data, 6, 1, ""},
	    {"ignore on MS-DOS 4.0 in the FAT, taken as fail", ignore, Dos::v4, disk_fat, 11, 1,
	     ""},
	    {"ignore on FreeDOS, a byte at a time", ignore, Dos::freedos, device, 6, 3, ""},
	    {"ignore on FreeDOS 386, a byte at a time", ignore, Dos::freedos386, device, 6, 3, ""},
	    {"fail on MS-DOS 4.0", fail, Dos::v4, device, 11, 1, ""},
	    {"fail on MS-DOS 4.0 in the FAT", fail, Dos::v4, disk_fat, 11, 1, ""},
	    {"fail on FreeDOS", fail, Dos::freedos, device, 25, 1, ""},
	    {"fail on FreeDOS 386", fail, Dos::freedos386, device, 25, 1, ""},
	    {"fail on FreeDOS in a file's data: no byte written", fail, Dos::freedos, disk_data, 0,
	     1, ""},
	    {"fail on FreeDOS in the FAT", fail, Dos::freedos, disk_fat, 11, 1, ""},
	    // the output status, then the first byte
	    {"fail on MS-DOS 4.0, status and output failing", fail, Dos::v4, status_and_output, 11,
	     2, ""},
	    {"ignore on MS-DOS 4.0, status and output failing", ignore, Dos::v4, status_and_output,
	     6, 4, ""},
	    {"fail on MS-DOS 4.0, the status failing", fail, Dos::v4, status, 6, 1, ""},
	    {"fail on FreeDOS, the status failing", fail, Dos::freedos, status, 6, 0, ""},
	    // a break check's read before each byte
	    {"fail on FreeDOS, reads failing", fail, Dos::freedos, reads, 6, 3, ""},
	    {"ignore on FreeDOS 386, reads failing", ignore, Dos::freedos386, reads, 6, 3, ""},
	    {"fail on FreeDOS, reads and output failing", fail, Dos::freedos, reads_and_output, 25,
	     2, ""},
	    {"ignore on FreeDOS, reads and output failing", ignore, Dos::freedos, reads_and_output,
	     6, 6, ""},
	    {"fail on MS-DOS 4.0, reads failing", fail, Dos::v4, reads, 6, 0, ""},
	    {"retry on FreeDOS, reads failing", retry, Dos::freedos, reads, -1, 0, "try again"},
	    {"abort on FreeDOS, reads failing", abort, Dos::freedos, reads, -1, 0, "abort"},
	    {"retry on MS-DOS 4.0, the status failing", retry, Dos::v4, status, -1, 0, "try again"},
	    {"fail on DOS 2", fail, Dos::v2, device, -1, 0, "does not take"},
	    {"retry", retry, Dos::v4, device, -1, 0, "try again"},
	    {"retry on a disk", retry, Dos::v2, disk_data, -1, 0, "try again"},
	    {"abort", abort, Dos::v2, device, -1, 0, "abort"},
	    {"abort on MS-DOS 4.0", abort, Dos::v4, disk_fat, -1, 0, "abort"},
	    // cmp di, 2; jne +3; mov al, 1; iret; mov al, 0; iret: DI's high
	    // byte is 0 on every DOS, so this retries an empty drive forever
	    {"retry when not ready",
	     {0x83, 0xff, 0x02, 0x75, 0x03, 0xb0, 0x01, 0xcf, 0xb0, 0x00, 0xcf},
	     Dos::v4,
	     {E::not_ready, true, true, E::data},
	     -1,
	     0,
	     "try again"},
	    // cmp di, 0Ch; jne +3; mov al, 0; iret; mov al, 1; iret: ignore
	    // general failure, retry anything else
	    {"code B0h on MS-DOS 4.0, passed as general failure",
	     {0x83, 0xff, 0x0c, 0x75, 0x03, 0xb0, 0x00, 0xcf, 0xb0, 0x01, 0xcf},
	     Dos::v4,
	     {E::no_serial_port},
	     6,
	     3,
	     ""},
	    {"code B0h on FreeDOS, passed as it is",
	     {0x83, 0xff, 0x0c, 0x75, 0x03, 0xb0, 0x00, 0xcf, 0xb0, 0x01, 0xcf},
	     Dos::freedos,
	     {E::no_serial_port},
	     -1,
	     0,
	     "try again"},
	    {"no such answer", {0xb0, 0x04, 0xcf}, Dos::v4, device, -1, 0, "does not take"},
	    // mov ah, 30h; int 21h; mov al, 0; iret
	    {"a DOS call in the handler",
	     {0xb4, 0x30, 0xcd, 0x21, 0xb0, 0x00, 0xcf},
	     Dos::v2,
	     device,
	     -1,
	     0,
	     "int 21h from its int 24h handler"},
	    // xor dx, dx; mov al, 0; iret
	    {"DX changed", {0x31, 0xd2, 0xb0, 0x00, 0xcf}, Dos::v2, device, -1, 0, "changes DX"},
	    // pop ax; pop ax; pop ax; mov al, 0; push ax; push ax; push ax;
	    // iret: DOS's frame put back wrong, so it returns elsewhere
	    {"a frame it rewrote",
	     {0x58, 0x58, 0x58, 0xb0, 0x00, 0x50, 0x50, 0x50, 0xcf},
	     Dos::v2,
	     device,
	     -1,
	     0,
	     "outside its image"},
	    {"no handler", ignore, Dos::v2, device, -1, 0, "would prompt", no_handler},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		Machine machine(image_file(c.setup + write_and_end + c.handler));
		Start setup{Cpu::i8086, c.dos};
		setup.standard_error = Stderr::failing;
		setup.error = c.error;
		Trace run = machine.run(tail_of(""), setup);
		if (*c.fault) {
			EXPECT_NE(run.fault.find(c.fault), std::string::npos) << run.describe();
			continue;
		}
		EXPECT_EQ(run.fault, "");
		EXPECT_EQ(run.status, c.status);
		EXPECT_EQ(run.critical_errors, c.calls);
	}
}

// An NMI may strike the int 24h handler at any of its instructions, under
// whatever it pushed: with room for DOS's frame, the int 24h call's and one
// interrupt's, a handler that pushes nothing keeps them off the image, one
// that pushes a word does not: they land on the 4 bytes after it, which
// nothing runs.
TEST(Emulator, InterruptsInTheCriticalErrorHandler)
{
	const std::vector<uint8_t> code = {
	    0xb8, 0x24, 0x25, // mov ax, 2524h
	    0xba, 0x17, 0x01, // mov dx, 117h
	    0xcd, 0x21,	      // int 21h
	    0xb4, 0x40,	      // mov ah, 40h
	    0xbb, 0x02, 0x00, // mov bx, 2
	    0xb9, 0x01, 0x00, // mov cx, 1
	    0xcd, 0x21,	      // int 21h
	    0xb8, 0x00, 0x4c, // mov ax, 4C00h
	    0xcd, 0x21,	      // int 21h; the handler follows
	};
	const struct {
		const char *what;
		std::vector<uint8_t> handler;
		bool overwritten;
	} cases[] = {
	    {"pushes nothing", {0xb0, 0x00, 0xcf}, false},	     // mov al, 0; iret
	    {"pushes a word", {0x53, 0x5b, 0xb0, 0x00, 0xcf}, true}, // push bx; pop bx; ...
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		Machine machine(image_file(code + c.handler + std::vector<uint8_t>(4, 0x90)));
		auto sp = static_cast<uint16_t>(machine.image_end() + 24 + 6 + 36);
		Start setup{Cpu::i8086, Dos::v2, sp};
		setup.standard_error = Stderr::failing;
		Trace run = machine.run(tail_of(""), setup);
		EXPECT_EQ(run.critical_errors, 1) << run.describe();
		EXPECT_EQ(run.overwritten.empty(), !c.overwritten) << run.describe();
	}
}

// The flags that the 8086 leaves undefined come out anyhow, run after run;
// those it defines do not.  Each image sets every flag with CMP AL, AL, runs
// one instruction and ends with the flags' low or high byte as its status.
TEST(Emulator, UndefinedFlags)
{
	constexpr int arithmetic_low = 0xd5, arithmetic_high = 0x08; // SF ZF AF PF CF; OF
	const struct {
		const char *what;
		std::vector<uint8_t> code;
		int low, high; // the flags that vary
	} cases[] = {
	    {"ADD", {0xb0, 0x15, 0x04, 0x27}, 0, 0},
	    {"AAD", {0xb8, 0x02, 0x01, 0xd5, 0x0a}, 0x11, 0x08},
	    {"AAM", {0xb0, 0x25, 0xd4, 0x0a}, 0x11, 0x08},
	    {"AAA", {0xb0, 0x15, 0x04, 0x27, 0x37}, 0xc4, 0x08},
	    {"DAA", {0xb0, 0x15, 0x04, 0x27, 0x27}, 0, 0x08},
	    {"MUL", {0xb8, 0x03, 0x00, 0xb3, 0x05, 0xf6, 0xe3}, 0xd4, 0},
	    {"DIV", {0xb8, 0x64, 0x00, 0xb3, 0x07, 0xf6, 0xf3}, 0xd5, 0x08},
	    {"XOR", {0x31, 0xc0}, 0x10, 0},
	    {"TEST", {0xb0, 0x41, 0xa8, 0x01}, 0x10, 0},
	    {"SHL by 1", {0xb0, 0x41, 0xd0, 0xe0}, 0x10, 0},
	    {"SHL by CL = 2", {0xb1, 0x02, 0xb0, 0x41, 0xd2, 0xe0}, 0x10, 0x08},
	    {"ROL by CL = 2", {0xb1, 0x02, 0xb0, 0x41, 0xd2, 0xc0}, 0, 0x08},
	    {"SHL by CL = 0", {0xb1, 0x00, 0xb0, 0x41, 0xd2, 0xe0}, 0, 0},
	};
	const std::vector<uint8_t> set_all = {0x38, 0xc0}, // cmp al, al
	    push_flags = {0x9c, 0x58},			   // pushf; pop ax
	    high_byte = {0x88, 0xe0},			   // mov al, ah
	    end = {0xb4, 0x4c, 0xcd, 0x21};		   // mov ah, 4Ch; int 21h
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		for (bool high : {false, true}) {
			Machine machine(image_file(set_all + c.code + push_flags +
						   (high ? high_byte : std::vector<uint8_t>{}) +
						   end));
			int all = 0, none = 0xff;
			for (int i = 0; i < 32; i++) {
				Trace run = machine.run(tail_of(""));
				ASSERT_EQ(run.fault, "");
				all |= run.status;
				none &= run.status;
			}
			int varying = (all ^ none) & (high ? arithmetic_high : arithmetic_low);
			EXPECT_EQ(varying, high ? c.high : c.low)
			    << (high ? "high byte" : "low byte");
		}
	}
}

// Hardware interrupts strike inside int 21h too, under DOS's frame and
// what its entry pushes under it, as deep as that DOS goes for each
// function: a program that leaves room for less and an interrupt's 36 has
// its image's end overwritten, the text it writes there before DOS reads
// it, or bytes after its code.  Each image makes one call, then function
// 4Ch, which goes no deeper.
TEST(Emulator, InterruptsUnderDosFrame)
{
	const std::string text(40, 'a');
	const std::vector<uint8_t> exit = {0xb8, 0x00, 0x4c, 0xcd, 0x21},  // mov ax, 4C00h; int 21h
	    set_vector = {0xb8, 0x24, 0x25, 0xba, 0x00, 0x01, 0xcd, 0x21}, // mov ax, 2524h;
									   // mov dx, 100h; int 21h
	    write = {
		0xb4, 0x40,	  // mov ah, 40h
		0xbb, 0x02, 0x00, // mov bx, 2
		0xb9, 0x28, 0x00, // mov cx, 40
		0xba, 0x13, 0x01, // mov dx, 113h
		0xcd, 0x21,	  // int 21h; exit, a NOP and the text follow
	    };
	const std::vector<uint8_t> nop_and_text =
	    std::vector<uint8_t>{0x90} + std::vector<uint8_t>(text.begin(), text.end());
	const std::vector<uint8_t> nops(4, 0x90);
	const struct {
		uint8_t function;
		std::vector<uint8_t> image;
	} images[] = {
	    {0x25, set_vector + exit + nops},
	    {0x40, write + exit + nop_and_text},
	    {0x4c, exit + nops},
	};
	// How deep each DOS goes below the caller's SP, its frame included.
	const struct {
		Dos dos;
		int set_vector, write, exit;
	} depths[] = {
	    {Dos::v2, 26, 26, 26},
	    {Dos::v4, 26, 26, 26},
	    {Dos::freedos, 38, 34, 34},
	    {Dos::freedos386, 44, 40, 40},
	};
	for (const auto &image : images) {
		Machine machine(image_file(image.image));
		for (const auto &d : depths) {
			const int depth = image.function == 0x25   ? d.set_vector
					  : image.function == 0x40 ? d.write
								   : d.exit;
			for (int room : {depth + 35, depth + 36}) {
				const bool intact = room == depth + 36;
				auto sp = static_cast<uint16_t>(machine.image_end() + room);
				Start setup{Cpu::i8086, d.dos, sp};
				SCOPED_TRACE("function " + hex(image.function) + ", " +
					     describe(setup) + ", room for " +
					     std::to_string(room) + " bytes");
				Trace run = machine.run(tail_of(""), setup);
				EXPECT_EQ(run.fault, "");
				if (image.function == 0x40) {
					EXPECT_EQ(run.written(2) == text, intact);
				}
				EXPECT_EQ(run.overwritten.empty(), intact) << run.overwritten;
			}
		}
	}
}

} // namespace
