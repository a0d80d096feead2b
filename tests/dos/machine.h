// ZETNUM.COM under a CPU emulator, loaded and run the way DOS runs a .COM
// program, with only the DOS services it may use, and held to what a DOS
// program may rely on and touch.
#ifndef ZETNUM_TESTS_DOS_MACHINE_H
#define ZETNUM_TESTS_DOS_MACHINE_H

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct uc_struct;

// Which CPU the FLAGS register behaves like when it is pushed: bits 12-15
// always set on an 8086, always clear on a 286 in real mode, as the
// emulator keeps them on a 386.
enum class Cpu { i8086, i286, i386 };

// Which DOS answers: from 2.0 on, int 21h has functions 40h and 4Ch; DOS 1
// has neither, and returns from them with AL = 0.  Every one has function
// 25h.  A critical-error handler may answer ignore, retry or abort from
// DOS 2 on, and fail too from DOS 3.1 on (v3).
enum class Dos { v1, v2, v3 };

// What handle 2 is.
enum class Stderr {
	device, // takes every byte
	closed, // function 40h fails with error 6, invalid handle
	// A device that fails, as a printer off line: DOS raises int 24h
	// from inside the write, on the caller's stack.
	failing,
};

// The PSP's bytes 80h to FFh: the count byte and the 127 bytes of the tail.
using Tail = std::array<uint8_t, 128>;

// The tail DOS makes of a command line's arguments: a blank, the text, CR.
Tail tail_of(const std::string &arguments);

// How DOS starts the program.
struct Start {
	Cpu cpu = Cpu::i8086;
	Dos dos = Dos::v2;
	// The end of the memory block DOS gave, less 2: odd on MS-DOS 2.0.
	uint16_t sp = 0xfffe;
	Stderr standard_error = Stderr::device;
};

// The CPU, DOS, SP and standard error, for a test's messages.
std::string describe(const Start &setup);

struct Write {
	uint16_t handle;
	std::string bytes;
};

struct Trace {
	bool exited = false; // called int 21h function 4Ch
	int status = -1;     // AL at that call
	bool int20 = false;  // called int 20h right after it (DOS 1's end)
	// What it asked DOS to write; DOS 1 writes none of it.
	std::vector<Write> writes;
	std::string fault; // the first thing it did that it must not
	uint64_t instructions = 0;
	int critical_errors = 0; // int 24h calls it answered so that DOS went on
	uint64_t interrupts = 0; // hardware interrupts that struck it
	// The first frame, DOS's or an interrupt's, that landed on the image:
	// harmless only once the program has decided to end at once.
	std::string overwritten;

	// Everything written to one handle.
	std::string written(uint16_t handle) const;
	std::string describe() const;
};

class Machine
{
      public:
	// Loads the image from `path`; `seed` chooses the junk that fills the
	// registers and the memory outside the image.
	explicit Machine(const std::string &path, uint32_t seed = 1);
	~Machine();
	Machine(const Machine &) = delete;
	Machine &operator=(const Machine &) = delete;

	Trace run(const Tail &tail, const Start &setup = {});

	size_t image_size() const
	{
		return image.size();
	}
	// The image's end as a segment offset: the least SP a run can have.
	uint16_t image_end() const
	{
		return static_cast<uint16_t>(0x100 + image.size());
	}

	// Instructions a run may take before it counts as hung.
	static constexpr uint64_t instruction_bound = 100000;

      private:
	struct Hooks;

	void open();
	void close();

	uc_struct *uc = nullptr;
	std::vector<uint8_t> image;
	std::vector<uint8_t> memory; // the whole address space, as loaded
	std::unique_ptr<Hooks> hooks;
	bool loaded = false;  // the engine's memory is as loaded but for the segment
	bool restore = false; // the image's bytes in the engine were overwritten
	int cache_drops = 0;  // since the engine was opened
	uint32_t junk;
};

#endif
