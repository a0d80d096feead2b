// Inside the machine (machine.h): where it loads the program, and the state
// of a run that the engine's hooks keep, shared by the three jobs that use
// it: the Unicorn engine that runs the image (machine.cpp), the memory rules
// it holds the image to (memory_rules.cpp), and the model of each DOS's
// int 21h and int 24h (dos_services.cpp).  Only those files include this.
#ifndef ZETNUM_TESTS_DOS_MACHINE_HOOKS_H
#define ZETNUM_TESTS_DOS_MACHINE_HOOKS_H

#include "audit_8086.h"
#include "machine.h"

#include <unicorn/unicorn.h>

#include <random>
#include <string>
#include <vector>

// Where the program is loaded: its segment, and that segment's bytes.
constexpr uint16_t segment = 0x1234;
constexpr uint32_t base = uint32_t{segment} << 4;
constexpr uint32_t segment_size = 0x10000;
constexpr uint32_t address_space = 0x110000; // 1 MiB and the HMA
constexpr uint32_t tail_start = 0x80;
constexpr uint32_t image_start = 0x100;

// A hardware interrupt's frame below SP, with what its BIOS handler pushes
// on the stack it finds: the PC's keyboard interrupt takes the CPU's 6
// bytes (FLAGS, CS, IP), 16 for the eight registers its handler saves, 6
// for its call of int 15h and 8 for a resident program's hook on that.
// Junk for the program, as the handler leaves it.  The kernel tier
// measures deeper ones in qemu's BIOS and holds the image's budget to them.
constexpr uint32_t interrupt_frame = 36;
// Instructions between two hardware interrupts: one to this many.
constexpr uint32_t interrupt_gap = 16;

// DOS's code, where its int 24h call returns: an INT that the machine
// takes as DOS going on with the call.
constexpr uint16_t dos_segment = 0x0070;
constexpr uint16_t dos_resume = 0x2468;
constexpr uint8_t dos_resume_trap = 0xf1;
constexpr uint32_t dos_resume_at = (uint32_t{dos_segment} << 4) + dos_resume;

inline uint32_t reg(uc_engine *uc, int id)
{
	uint32_t value = 0;
	uc_reg_read(uc, id, &value);
	return value;
}

inline void set_reg(uc_engine *uc, int id, uint32_t value)
{
	uc_reg_write(uc, id, &value);
}

// A number in hexadecimal, as the faults name addresses: 1234h.
std::string hex(uint64_t value);

struct Machine::Hooks {
	DosStart setup;
	uint32_t image_end = 0;
	Trace run;
	uint64_t exit_call = 0;		// the instruction that called 4Ch
	std::vector<uint8_t> stored;	// the stack bytes the program wrote
	std::vector<uint32_t> touched;	// where `stored` is set
	bool image_overwritten = false; // by a frame, in this run
	int cache_drops = 0;		// in this run
	bool stopped = false;		// a hook ended the run
	std::minstd_rand random;	// the junk of interrupts and undefined flags
	uint32_t undefined = 0;		// flags the last instruction left undefined
	uint32_t last_sp = 0;		// SP as forget_below_sp() last saw it

	// What function 25h put on int 24h.
	bool int24_set = false;
	uint16_t int24_cs = 0, int24_ip = 0;

	// A critical error DOS is raising: the handler runs.
	struct Critical {
		bool active = false;
		uint32_t caller_sp = 0; // SP at the int 21h
		uint16_t count = 0;	// what the write was to write
		// On a character device: the byte the write is at, and the
		// request DOS made for it (a DeviceError::Request), 0 before the
		// first.
		uint16_t byte = 0;
		uint8_t request = 0;
		// What DOS passed that the handler must keep.
		uint32_t ss = 0, ds = 0, es = 0, bx = 0, cx = 0, dx = 0;
	} critical;

	// The emulator reads a word that crosses a 4 KiB page as the two
	// aligned words around the boundary, one after the other: of each,
	// only the byte next to the boundary is read.  The first of them
	// waits here until it is clear whether the second follows.
	uint64_t split_at = 0;
	uint32_t split_sp = 0; // SP at that read
	bool split = false;

	// The engine (machine.cpp).
	void stop(uc_engine *uc);
	void fault(uc_engine *uc, const std::string &what);
	void reset(const DosStart &s, uint32_t seed);
	uint16_t pushed_flags(uint32_t flags) const;
	void hardware_interrupt(uc_engine *uc);
	static void on_code(uc_engine *uc, uint64_t address, uint32_t size, void *data);

	// The memory rules (memory_rules.cpp).
	void forget_below_sp(uint32_t sp);
	bool in_stack(uint32_t from, uint32_t end) const;
	void stack_write(uc_engine *uc, uint32_t top, const uint8_t *bytes, uint32_t size,
			 bool readable, const char *what);
	void junk_below(uc_engine *uc, uint32_t top, uint32_t size, const char *what);
	void check_read(uc_engine *uc, uint64_t address, uint64_t from, uint64_t end, uint32_t sp);
	void flush_split_read(uc_engine *uc);
	static void on_write(uc_engine *uc, uc_mem_type, uint64_t address, int size, int64_t,
			     void *data);
	static void on_read(uc_engine *uc, uc_mem_type, uint64_t address, int size, int64_t,
			    void *data);
	static bool on_invalid(uc_engine *uc, uc_mem_type, uint64_t address, int, int64_t,
			       void *data);

	// Each DOS's int 21h and int 24h (dos_services.cpp).
	enum Answer { ignore, retry, abort, fail };
	void load_stack(uc_engine *uc);
	void dos_frame_junk(uc_engine *uc);
	uint32_t critical_ah() const;
	void raise_critical_error(uc_engine *uc, uint16_t count);
	void next_request(uc_engine *uc);
	void return_from_write(uc_engine *uc, uint16_t ax, bool carry);
	void enter_critical_error_handler(uc_engine *uc);
	Answer taken(uint32_t answer) const;
	void critical_error_answered(uc_engine *uc);
	void int21(uc_engine *uc);
	static void on_interrupt(uc_engine *uc, uint32_t number, void *data);
};

#endif
