// The machine itself (machine.h), with small images of its own: each rule
// it holds an image to makes a run that breaks it fail; each DOS's critical
// errors and the answers to them, as that DOS's row says (dos_facts.h);
// interrupts under DOS's frame and in the int 24h handler, as deep as the
// rows say; the flags the 8086 leaves undefined.  ZETNUM.COM's own tests
// are image_test.cpp.
#include "machine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#ifndef ZETNUM_EMULATOR_DIR
#error "ZETNUM_EMULATOR_DIR must name a folder of the build tree for the test images"
#endif

namespace
{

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
		Trace run = machine.run(tail_of("3"), DosStart{Cpu::i8086, image.dos, image.sp});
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
		DosStart setup{Cpu::i8086, c.dos};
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
		auto sp =
		    static_cast<uint16_t>(machine.image_end() + dos_frame + critical_frame + 36);
		DosStart setup{Cpu::i8086, Dos::v2, sp};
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
	// The rows of the DOSes that no tier boots, as their sources give
	// them; the booted kernels' rows are checked on those kernels
	// (kernel/, StackNeedCoversEveryCall).  MS-DOS 2.0: save_world's call,
	// 26 bytes, for every function.  FreeDOS's 386 builds: what
	// Protect386Registers pushes more than the 8086 build, 6 bytes.
	const DosFacts::Depths &v2 = dos_facts(Dos::v2).entry,
			       &i386 = dos_facts(Dos::freedos386).entry,
			       &i8086 = dos_facts(Dos::freedos).entry;
	EXPECT_EQ(std::vector<int>({v2.set_vector, v2.write, v2.exit}),
		  std::vector<int>({26, 26, 26}))
	    << "MS-DOS 2.0's depths of functions 25h, 40h and 4Ch";
	EXPECT_EQ(std::vector<int>({i386.set_vector - i8086.set_vector, i386.write - i8086.write,
				    i386.exit - i8086.exit}),
		  std::vector<int>({6, 6, 6}))
	    << "what FreeDOS's 386 build goes deeper than its 8086 build in functions 25h, 40h "
	       "and 4Ch";
	for (const auto &image : images) {
		Machine machine(image_file(image.image));
		for (Dos dos : {Dos::v2, Dos::v4, Dos::freedos, Dos::freedos386}) {
			// How deep that DOS goes below the caller's SP, its frame
			// included.
			const DosFacts::Depths &d = dos_facts(dos).entry;
			const int depth = image.function == 0x25   ? d.set_vector
					  : image.function == 0x40 ? d.write
								   : d.exit;
			for (int room : {depth + 35, depth + 36}) {
				const bool intact = room == depth + 36;
				auto sp = static_cast<uint16_t>(machine.image_end() + room);
				DosStart setup{Cpu::i8086, dos, sp};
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
