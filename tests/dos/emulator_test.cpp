// ZETNUM.COM under the CPU emulator: every case a DOS command line can
// express, the command tail's own rules, bad tails, every CPU and DOS, and
// little memory.
#include "cases.h"
#include "machine.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#ifndef ZETNUM_COM
#error "ZETNUM_COM must name the DOS image"
#endif

namespace
{

const std::string usage = expected_usage("\r\n");

// Exactly one thing happened: the status, and the usage text in one write
// on handle 2 or no write at all.  A failing device on it raised one
// critical error, which the program answered so that DOS went on.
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
	bool raised = with_usage && setup.dos != Dos::v1 && setup.standard_error == Stderr::failing;
	EXPECT_EQ(run.critical_errors, raised ? 1 : 0);
	EXPECT_EQ(run.overwritten, "");
}

TEST(Emulator, CaseTable)
{
	Machine machine(ZETNUM_COM);
	for (const auto &c : cases_for('d')) {
		SCOPED_TRACE(c.describe());
		expect_trace(machine.run(tail_of(command_line(c.words))), c.status, c.usage);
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
	for (const auto &c : cases) {
		SCOPED_TRACE("tail: " + quote(c.arguments));
		expect_trace(machine.run(tail_of(c.arguments)), c.status, c.status == 127);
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
	for (const auto &c : cases) {
		SCOPED_TRACE("count " + std::to_string(c.count) + ", text " + quote(c.text));
		expect_trace(machine.run(with_count(c.text, c.count)), c.status, c.status == 127);
	}
}

// Every CPU and DOS the image is for: the 8086's and the 286's FLAGS; DOS
// 1, where 40h writes nothing and 4Ch returns, so int 20h must end it; and
// a write of the usage text that fails, closed or on a device that fails,
// which changes no status and prompts for nothing on DOS 2 or 3.1.  Each
// machine fills memory with other junk.
TEST(Emulator, EveryCpuAndDos)
{
	const std::pair<Dos, Stderr> systems[] = {
	    {Dos::v1, Stderr::device}, {Dos::v2, Stderr::device}, {Dos::v2, Stderr::closed},
	    {Dos::v2, Stderr::failing}, {Dos::v3, Stderr::device}, {Dos::v3, Stderr::failing},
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

// DOS gives a .COM program whatever block is free once the file fits, with
// SP at its end.  At every SP from just past the image to 400h, odd ones
// too, each run gives the status it gives with all 64 KiB, or it ends at
// once with 127 and writes nothing; it never touches what is not its own.
// Above the least SP at which it runs, it always runs, and with 80h bytes
// of stack it runs.  A run counts only if no frame, DOS's, the int 24h
// call's or a hardware interrupt's, landed on the image: the stack reserve
// the start-up checks must hold them all.
TEST(Emulator, LittleMemory)
{
	const std::string tails[] = {"3", "", "\"12 34\"", "-1", "3 4", std::string(125, '9')};
	const std::pair<Dos, Stderr> systems[] = {
	    {Dos::v1, Stderr::device},
	    {Dos::v2, Stderr::device},
	    {Dos::v2, Stderr::failing},
	    {Dos::v3, Stderr::failing},
	};
	Machine machine(ZETNUM_COM);
	const uint16_t enough = machine.image_end() + 0x80;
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
	};
	for (const auto &image : images) {
		SCOPED_TRACE(image.what);
		std::string path = testing::TempDir() + "/fault.com";
		{
			std::ofstream file(path, std::ios::binary);
			file.write(reinterpret_cast<const char *>(image.code.data()),
				   static_cast<std::streamsize>(image.code.size()));
		}
		Machine machine(path);
		Trace run = machine.run(tail_of("3"), Start{Cpu::i8086, image.dos, image.sp});
		EXPECT_NE(run.fault.find(image.fault), std::string::npos) << run.describe();
	}
}

} // namespace
