// ZETNUM.COM under a CPU emulator, loaded and run the way DOS runs a .COM
// program, with only the DOS services it may use, and held to what a DOS
// program may rely on and touch (README.md).  The model of each DOS reads
// its rows in dos_facts.h; inside, the engine is machine.cpp, the memory
// rules memory_rules.cpp, each DOS's int 21h and int 24h dos_services.cpp,
// and the 8086 audit audit_8086.h.
#ifndef ZETNUM_TESTS_DOS_MACHINE_H
#define ZETNUM_TESTS_DOS_MACHINE_H

#include "dos_facts.h"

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

// What handle 2 is.
enum class Stderr {
	device, // takes every byte
	closed, // function 40h fails with error 6, invalid handle
	// A device that fails, as a printer off line (a cooked character
	// device) or a disk under a redirected file: DOS raises int 24h from
	// inside the write, on the caller's stack.  DosStart::error says how.
	failing,
};

// How a failing device fails: the driver's error code (DI's low byte) and,
// on a disk, the transfer that failed; on a character device, which of its
// requests fail, every time they are made.  A disk fails one transfer of
// the write.
struct DeviceError {
	enum Code : uint8_t {
		write_protect = 0,
		not_ready = 2,
		crc = 4,
		sector_not_found = 8,
		out_of_paper = 9,
		write_fault = 0x0a,
		general_failure = 0x0c,
		// What FreeDOS's AUX gives with no serial port, as measured: it
		// passes a driver's status byte on as it is.
		no_serial_port = 0xb0,
	};
	enum Area : uint8_t { reserved, fat, directory, data };
	// A character device's requests: output (a write of one byte), output
	// status, and the non-destructive read.  AUX with no serial port
	// fails its reads and takes its writes.
	enum Request : uint8_t { output = 1, output_status = 2, read = 4 };
	Code code = write_fault;
	bool disk = false;
	bool write = true; // a write may read its FAT or directory first
	Area area = data;
	uint8_t requests = output; // on a character device
};

// The PSP's bytes 80h to FFh: the count byte and the 127 bytes of the tail.
using Tail = std::array<uint8_t, 128>;

// The tail DOS makes of a command line's arguments: a blank, the text, CR.
Tail tail_of(const std::string &arguments);

// How DOS starts the program.
struct DosStart {
	Cpu cpu = Cpu::i8086;
	Dos dos = Dos::v2;
	// SP as the loader gave it: the end of the memory block, less what that
	// DOS's loader takes (DosStart::loaded).  Taken as it is, it may be any
	// value above the image.
	uint16_t sp = 0xfffe;
	Stderr standard_error = Stderr::device;
	DeviceError error = {};
	uint32_t paragraphs = 0; // the block, when loaded(); 0: SP as it is

	// As that DOS's loader starts it in a block of `paragraphs`, from the
	// PSP on.
	static DosStart loaded(Dos dos, uint32_t paragraphs);
};

// The least block, in paragraphs, that MS-DOS 2.0's loader may give
// (README.md).
constexpr uint32_t least_ms_dos_2_block = 36;

// The CPU, DOS, SP and standard error, for a test's messages.
std::string describe(const DosStart &setup);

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
	int critical_errors = 0; // int 24h calls it answered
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

	Trace run(const Tail &tail, const DosStart &setup = {});

	size_t image_size() const
	{
		return image.size();
	}
	// The image's end as a segment offset: the least SP a run can have
	// but from a loader that takes more than 2 below the block's end.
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
