#include "machine.h"

#include <unicorn/unicorn.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace
{

// Where the program is loaded: its segment, and that segment's bytes.
constexpr uint16_t segment = 0x1234;
constexpr uint32_t base = uint32_t{segment} << 4;
constexpr uint32_t segment_size = 0x10000;
constexpr uint32_t address_space = 0x110000; // 1 MiB and the HMA
constexpr uint32_t tail_start = 0x80;
constexpr uint32_t image_start = 0x100;

// What DOS keeps on the caller's stack during int 21h: the interrupt's
// FLAGS, CS and IP, then the caller's AX, BX, CX, DX, SI, DI, BP, DS and ES.
constexpr uint32_t dos_frame = 24;
// Error 5, access denied: what a write to a disk that "fail" ended reports
// in AX (MS-DOS 4.0's SYS_RET_ERR, function 59h then telling 53h; FreeDOS's
// DE_ACCESS where its FAT or a directory failed).
constexpr uint16_t failed_disk_call = 5;
// Under it, on a critical error: the FLAGS, CS and IP of DOS's int 24h.
constexpr uint32_t critical_frame = 6;

// A hardware interrupt's frame below SP, with what its BIOS handler pushes
// on the stack it finds: the PC's keyboard interrupt takes the CPU's 6
// bytes (FLAGS, CS, IP), 16 for the eight registers its handler saves, 6
// for its call of int 15h and 8 for a resident program's hook on that.
// Junk for the program, as the handler leaves it.  The kernel tier
// measured deeper ones in qemu's BIOS (stack_need.h, STACK_INTERRUPT) and
// holds the image's budget to them.
constexpr uint32_t interrupt_frame = 36;
// Instructions between two hardware interrupts: one to this many.
constexpr uint32_t interrupt_gap = 16;

// DOS's code, where its int 24h call returns: an INT that the machine
// takes as DOS going on with the call.
constexpr uint16_t dos_segment = 0x0070;
constexpr uint16_t dos_resume = 0x2468;
constexpr uint8_t dos_resume_trap = 0xf1;
constexpr uint32_t dos_resume_at = (uint32_t{dos_segment} << 4) + dos_resume;

// FLAGS bits.
constexpr uint32_t CF = 0x001, PF = 0x004, AF = 0x010, ZF = 0x040, SF = 0x080, TF = 0x100,
		   IF = 0x200, OF = 0x800;

// Translations the engine may drop before it is opened afresh: many drops
// in one engine crash it.
constexpr int cache_drop_bound = 64;

void check(uc_err err, const char *what)
{
	if (err != UC_ERR_OK)
		throw std::runtime_error(std::string(what) + ": " + uc_strerror(err));
}

// Words as a frame on the stack holds them, the first lowest, each low byte
// first.
template <size_t N> std::array<uint8_t, 2 * N> stack_words(const uint32_t (&words)[N])
{
	std::array<uint8_t, 2 * N> bytes;
	for (size_t i = 0; i < N; i++) {
		bytes[2 * i] = static_cast<uint8_t>(words[i]);
		bytes[2 * i + 1] = static_cast<uint8_t>(words[i] >> 8);
	}
	return bytes;
}

uint32_t reg(uc_engine *uc, int id)
{
	uint32_t value = 0;
	uc_reg_read(uc, id, &value);
	return value;
}

void set_reg(uc_engine *uc, int id, uint32_t value)
{
	uc_reg_write(uc, id, &value);
}

std::string hex(uint64_t value)
{
	static const char digits[] = "0123456789ABCDEF";
	std::string text;
	do
		text.insert(text.begin(), digits[value & 15]);
	while (value >>= 4);
	return text + "h";
}

// Why the instruction at `bytes` is not one to run on every 8086-compatible
// CPU, or null.  Opcodes an 8086 or 8088 does not have, or runs as
// something else than later CPUs do: 0Fh (POP CS there, the two-byte
// escape later), 60h-6Fh (the 186's PUSHA to OUTS, the 386's segment and
// size prefixes; an 8086 runs them as jumps), C0h, C1h, C8h, C9h (shifts by
// an immediate, ENTER, LEAVE), D6h and F1h (undefined), the FPU's escapes,
// for there may be no FPU, MOV to CS, and FS and GS.  Instructions that do
// different things on different CPUs: PUSH SP (the old or the new SP), AAM
// and AAD with another base than 10 (NEC's V20 and V30 use 10 whatever the
// byte says), a shift by CL of 32 or more (from the 186 on, the count is
// taken modulo 32), and a repeated string instruction with a segment
// override (an interrupt makes an 8088 forget one of the two prefixes),
// and REP or REPNE before any other than a string instruction (the 8086
// takes the prefix to IMUL and IDIV too, and negates the result).
// Where the opcode is, past the prefixes, and which prefixes there are.
struct Opcode {
	uint32_t at = 0;
	bool segment_prefix = false, repeat = false;
};

Opcode opcode(const uint8_t *bytes, uint32_t size)
{
	Opcode o;
	for (; o.at + 1 < size; o.at++) {
		uint8_t b = bytes[o.at];
		if (b == 0x26 || b == 0x2e || b == 0x36 || b == 0x3e)
			o.segment_prefix = true;
		else if (b == 0xf2 || b == 0xf3)
			o.repeat = true;
		else if (b != 0xf0)
			break;
	}
	return o;
}

const char *not_8086(const uint8_t *bytes, uint32_t size, uint32_t cl)
{
	Opcode o = opcode(bytes, size);
	uint8_t op = bytes[o.at], reg = (bytes[o.at + 1] >> 3) & 7;
	if (op == 0x0f || (op >= 0x60 && op <= 0x6f) || op == 0xc0 || op == 0xc1 || op == 0xc8 ||
	    op == 0xc9 || op == 0xd6 || op == 0xf1 || (op >= 0xd8 && op <= 0xdf) ||
	    ((op == 0x8c || op == 0x8e) && reg >= 4) || (op == 0x8e && reg == 1))
		return "an instruction the 8086 does not have";
	if (op == 0x54)
		return "PUSH SP";
	if ((op == 0xd4 || op == 0xd5) && bytes[o.at + 1] != 10)
		return "AAM or AAD with another base than 10";
	if ((op == 0xd2 || op == 0xd3) && (cl & 0xff) >= 32)
		return "a shift by CL of 32 or more";
	bool string = (op >= 0xa4 && op <= 0xa7) || (op >= 0xaa && op <= 0xaf);
	if (o.repeat && !string)
		return "REP before an instruction that is not a string instruction";
	if (o.repeat && o.segment_prefix)
		return "a repeated string instruction with a segment override";
	return nullptr;
}

// The flags that the 8086's manual leaves undefined after the instruction
// at `bytes`: the emulator gives them fixed values, real CPUs do not agree
// (ZF after MUL tells a NEC V20 from an 8088), so the machine makes them up
// afresh each time.  AAM and AAD: CF, OF, AF (SF, ZF and PF follow AL);
// AAA, AAS: OF, SF, ZF, PF; DAA, DAS: OF; MUL, IMUL: SF, ZF, AF, PF; DIV,
// IDIV: all six; AND, OR, XOR, TEST: AF; shifts: AF, and OF when the count
// is over one, as for rotates; a count of 0 changes no flag.
uint32_t undefined_flags(const uint8_t *bytes, uint32_t size, uint32_t cl)
{
	Opcode o = opcode(bytes, size);
	uint8_t op = bytes[o.at], reg = (bytes[o.at + 1] >> 3) & 7;
	bool logic = reg == 1 || reg == 4 || reg == 6; // OR, AND, XOR in groups 80h-83h
	switch (op) {
	case 0xd4: // AAM
	case 0xd5: // AAD
		return CF | OF | AF;
	case 0x37: // AAA
	case 0x3f: // AAS
		return OF | SF | ZF | PF;
	case 0x27: // DAA
	case 0x2f: // DAS
		return OF;
	case 0x84: // TEST
	case 0x85:
	case 0xa8:
	case 0xa9:
		return AF;
	case 0x80:
	case 0x81:
	case 0x82:
	case 0x83:
		return logic ? AF : 0;
	case 0xf6:
	case 0xf7:
		if (reg >= 6) // DIV, IDIV
			return CF | PF | AF | ZF | SF | OF;
		if (reg >= 4) // MUL, IMUL
			return SF | ZF | AF | PF;
		return reg <= 1 ? AF : 0; // TEST, and the 8086's other encoding of it
	case 0xd0:
	case 0xd1:
	case 0xd2:
	case 0xd3: {
		uint32_t count = op < 0xd2 ? 1 : cl & 0xff;
		if (count == 0)
			return 0;
		return (count > 1 ? OF : 0) | (reg >= 4 ? AF : 0);
	}
	default:
		// OR, AND and XOR on registers and memory: 08h-0Dh, 20h-25h, 30h-35h.
		if (op < 0x40 && (op & 7) < 6 &&
		    ((op >> 3) == 1 || (op >> 3) == 4 || (op >> 3) == 6))
			return AF;
		return 0;
	}
}

} // namespace

const DosFacts &dos_facts(Dos dos)
{
	// MS-DOS 1.25 (COMMAND.ASM, COMLOAD): SP at the end of the bytes it
	// read into, a zero word, then CS and IP for the far return.  Its
	// int 21h (MSDOS.ASM, SAVREGS) pushes the registers itself: 24 bytes.
	//
	// MS-DOS 2.0: SAVREGS (MSCODE.ASM) calls save_world, whose return
	// address goes 26 bytes down before it makes way for the registers,
	// with interrupts still off.  EXEC.ASM reads the file into the block
	// from 100h and puts SP one below the bytes it asked for: the block's
	// end less 101h; the zero word goes there after the read, and exec_go
	// pushes DS and SI for its far return after STI.  DISK.ASM's cooked
	// write loop gives CHARHARD AH = 87h for every byte and goes on to the
	// next on anything but retry; HARDERR makes a disk error's AH the area
	// (0 boot, 1 FAT, 2 directory, 3 data) shifted left once, with bit 0
	// for a write.  A failed call returns error 5.
	//
	// MS-DOS 4.0: every function the program calls goes through the same
	// call of save_world (DISP.ASM), 26 bytes, as measured on 4.00 for 25h
	// and 40h; int 24h goes at user_SP, under the frame (CTRLC.ASM).
	// EXEC.ASM's SP is the block's end less 2.  CHARHARD adds fail, retry
	// and ignore (BFh); HARDERR adds [ALLOWED], which is fail, retry and
	// ignore for a file's data (DISK2, DISK3, ROM, and BUF for data
	// buffers) and fail and retry for FAT and directory sectors (FATSecRd,
	// DirRead, BUF).  CTRLC.ASM turns an ignore or retry that is not
	// allowed into fail, a fail that is not into abort; its FATALC passes
	// a driver's codes above general failure (0Ch) as general failure.  DISK.ASM's WRTDEV
	// asks IOFUNC for the output status (AH 3) before a cooked write; on
	// an error there DEV.ASM raises CHARHARD with 87h and goes on after
	// ignore or fail, the fail only counted in FAILERR.
	//
	// FreeDOS, build 2040 (entry.asm, stacks.inc): int 21h enables
	// interrupts and pushes the frame, then in its 386 builds the upper
	// halves of EAX, ECX and EDX with Borland or Microsoft C (6 bytes, 8 at
	// the deepest, each pushed as 32 bits and popped as 16; built with
	// Watcom, FS and GS, 4).  Functions
	// above 0Ch call dos_crit_sect, which pushes AX and calls int 2Ah (10
	// bytes), before it moves to a stack of its own; function 25h calls it
	// too, then runs int21_syscall's C code on the caller's stack: 38
	// bytes, as measured on the 8086 build, and 40h 34.  CriticalError
	// raises int 24h at the frame (PSP_USERSP, which int21_service sets to
	// it).  task.c puts SP at the block's end less 2 and the entry's
	// registers below it, which exec_user pops after STI.  char_error
	// gives AH = B8h (fail, retry, ignore, no write bit) for every request,
	// block_error 38h and the write bit; an answer that is not allowed is
	// converted as from MS-DOS 3.1.  chario.c's cooked_write checks the
	// device for a break before each byte (check_handle_break, ndread)
	// and ignores what a failure there is answered but retry; a failed
	// byte ends the write with DE_INVLDACC, error 0Ch.  A disk's failed
	// data sector ends rwblock (fatfs.c) with the bytes done so far.
	static const DosFacts facts[] = {
	    {.name = "MS-DOS 1.25",
	     .handles = false,
	     .entry = {24, 24, 24},
	     .sp_below_end = 2,
	     .entry_push = 4,
	     .device_ah = 0,
	     .data_allowed = 0,
	     .system_allowed = 0,
	     .area = false,
	     .fail = false,
	     .failed_call = 5,
	     .output_status = false,
	     .read_ah = 0,
	     .short_write = false,
	     .highest_code = 0xff},
	    {.name = "MS-DOS 2.0",
	     .handles = true,
	     .entry = {26, 26, 26},
	     .sp_below_end = 0x101,
	     .entry_push = 4,
	     .device_ah = 0x87,
	     .data_allowed = 0,
	     .system_allowed = 0,
	     .area = true,
	     .fail = false,
	     .failed_call = 5,
	     .output_status = false,
	     .read_ah = 0,
	     .short_write = false,
	     .highest_code = 0xff},
	    {.name = "MS-DOS 4.0",
	     .handles = true,
	     .entry = {26, 26, 26},
	     .sp_below_end = 2,
	     .entry_push = 4,
	     .device_ah = 0xbf,
	     .data_allowed = 0x38,
	     .system_allowed = 0x18,
	     .area = true,
	     .fail = true,
	     .failed_call = 5,
	     .output_status = true,
	     .read_ah = 0,
	     .short_write = false,
	     .highest_code = 0x0c},
	    {.name = "FreeDOS",
	     .handles = true,
	     .entry = {38, 34, 34},
	     .sp_below_end = 2,
	     .entry_push = dos_frame,
	     .device_ah = 0xb8,
	     .data_allowed = 0x38,
	     .system_allowed = 0x38,
	     .area = false,
	     .fail = true,
	     .failed_call = 0x0c,
	     .output_status = false,
	     .read_ah = 0xb8,
	     .short_write = true,
	     .highest_code = 0xff},
	    {.name = "FreeDOS (386)",
	     .handles = true,
	     .entry = {38 + 6, 34 + 6, 34 + 6},
	     .sp_below_end = 2,
	     .entry_push = dos_frame,
	     .device_ah = 0xb8,
	     .data_allowed = 0x38,
	     .system_allowed = 0x38,
	     .area = false,
	     .fail = true,
	     .failed_call = 0x0c,
	     .output_status = false,
	     .read_ah = 0xb8,
	     .short_write = true,
	     .highest_code = 0xff},
	};
	return facts[static_cast<int>(dos)];
}

Start Start::loaded(Dos dos, uint32_t paragraphs)
{
	Start setup;
	setup.dos = dos;
	setup.paragraphs = paragraphs;
	uint32_t end = paragraphs * 16, below = dos_facts(dos).sp_below_end;
	setup.sp = static_cast<uint16_t>(end < below ? 0 : std::min(end - below, 0xfffeu));
	return setup;
}

struct Machine::Hooks {
	Start setup;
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

	void stop(uc_engine *uc)
	{
		stopped = true;
		uc_emu_stop(uc);
	}

	void fault(uc_engine *uc, const std::string &what)
	{
		if (run.fault.empty())
			run.fault = what;
		stop(uc);
	}

	void reset(const Start &s, uint32_t seed)
	{
		setup = s;
		run = Trace{};
		exit_call = 0;
		split = false;
		last_sp = s.sp;
		for (uint32_t at : touched)
			stored[at] = 0;
		touched.clear();
		image_overwritten = false;
		cache_drops = 0;
		stopped = false;
		random.seed(seed);
		undefined = 0;
		int24_set = false;
		critical = Critical{};
	}

	// What the program popped is gone: an interrupt may strike at any time
	// and write its frame there.
	uint32_t last_sp = 0;

	void forget_below_sp(uint32_t sp)
	{
		for (; last_sp < sp; last_sp++)
			stored[last_sp] = 0;
		last_sp = sp;
	}

	// Between the image and SP: the stack that is the program's own.
	bool in_stack(uint32_t from, uint32_t end) const
	{
		return from >= image_end && end <= setup.sp;
	}

	// FLAGS as an INT pushes them: bits 12-15 as the CPU keeps them.
	uint16_t pushed_flags(uint32_t flags) const
	{
		flags &= 0xffff;
		if (setup.cpu == Cpu::i8086)
			flags |= 0xf000;
		else if (setup.cpu == Cpu::i286)
			flags &= ~0xf000u;
		return static_cast<uint16_t>(flags);
	}

	// Writes `size` bytes on the stack just below `top`, as DOS or an
	// interrupt does: the program may read them only when `readable`.
	// Over the image, the emulator's translations of it are dropped.
	void stack_write(uc_engine *uc, uint32_t top, const uint8_t *bytes, uint32_t size,
			 bool readable, const char *what)
	{
		bool on_image = false;
		for (uint32_t i = 0; i < size; i++) {
			uint32_t at = (top - size + i) & 0xffff;
			uc_mem_write(uc, base + at, &bytes[i], 1);
			bool own = readable && in_stack(at, at + 1);
			if (own && !stored[at])
				touched.push_back(at);
			stored[at] = own;
			on_image = on_image || (at >= image_start && at < image_end);
		}
		if (!on_image)
			return;
		if (run.overwritten.empty())
			run.overwritten = std::string(what) + ", SP " + hex(top);
		image_overwritten = true;
		cache_drops++;
		uc_ctl_remove_cache(uc, base + image_start, base + image_end);
	}

	void junk_below(uc_engine *uc, uint32_t top, uint32_t size, const char *what)
	{
		std::vector<uint8_t> bytes(size);
		for (auto &b : bytes)
			b = static_cast<uint8_t>(random());
		stack_write(uc, top, bytes.data(), size, false, what);
	}

	// A hardware interrupt between two instructions, when they are
	// enabled.  What the last one read is checked before it is gone.
	void hardware_interrupt(uc_engine *uc)
	{
		flush_split_read(uc);
		if (!(reg(uc, UC_X86_REG_EFLAGS) & IF))
			return;
		run.interrupts++;
		junk_below(uc, reg(uc, UC_X86_REG_SP), interrupt_frame, "a hardware interrupt");
	}

	static void on_code(uc_engine *uc, uint64_t address, uint32_t size, void *data)
	{
		auto *self = static_cast<Hooks *>(data);
		if (self->critical.active && address == dos_resume_at)
			return; // DOS's code, going on after int 24h
		self->run.instructions++;
		if (address < base + image_start || address + size > base + self->image_end) {
			self->fault(uc, "executes outside its image at " + hex(address - base));
			return;
		}
		self->flush_split_read(uc);
		self->forget_below_sp(reg(uc, UC_X86_REG_SP));
		// An NMI strikes whatever IF says, and a handler may enable the
		// others: before each of the int 24h handler's instructions, so
		// that the deepest its stack goes is met too.
		if (self->critical.active)
			self->junk_below(uc, reg(uc, UC_X86_REG_SP), interrupt_frame,
					 "a hardware interrupt in the int 24h handler");
		uint32_t flags = reg(uc, UC_X86_REG_EFLAGS);
		if (self->undefined) {
			flags = (flags & ~self->undefined) |
				(static_cast<uint32_t>(self->random()) & self->undefined);
			set_reg(uc, UC_X86_REG_EFLAGS, flags);
		}
		uint8_t bytes[17] = {};
		uc_mem_read(uc, address, bytes, size < 16 ? size : 16);
		uint32_t cx = reg(uc, UC_X86_REG_CX);
		if (const char *why = not_8086(bytes, size, cx)) {
			self->fault(uc, std::string("runs ") + why + " at " + hex(address - base));
			return;
		}
		self->undefined = undefined_flags(bytes, size, cx);
		// A PUSHF stores FLAGS bits 12-15 as the CPU keeps them.
		if (bytes[0] == 0x9c && self->setup.cpu != Cpu::i386)
			set_reg(uc, UC_X86_REG_EFLAGS, self->pushed_flags(flags));
	}

	// MS-DOS saves the caller's state on the caller's stack, and a
	// hardware interrupt may strike before it moves to its own: junk for
	// the program, wherever SP is, as deep as that DOS goes for the
	// function in AH.
	void dos_frame_junk(uc_engine *uc)
	{
		uint32_t sp = reg(uc, UC_X86_REG_SP);
		const DosFacts::Depths &depths = dos_facts(setup.dos).entry;
		uint32_t entry;
		switch (reg(uc, UC_X86_REG_AX) >> 8 & 0xff) {
		case 0x25:
			entry = depths.set_vector;
			break;
		case 0x40:
			entry = depths.write;
			break;
		case 0x4c:
			entry = depths.exit;
			break;
		default: // a call that fails the run
			entry = std::max({depths.set_vector, depths.write, depths.exit});
		}
		junk_below(uc, sp, dos_frame, "DOS's frame during int 21h");
		junk_below(uc, sp - dos_frame, entry - dos_frame,
			   "DOS's int 21h entry under its frame");
		junk_below(uc, sp - entry, interrupt_frame,
			   "a hardware interrupt under DOS's frame");
	}

	// What the loader leaves below the image's SP: the zero word at SP, for
	// a RET to int 20h at the PSP's start, then its far return to the
	// entry, with interrupts enabled.
	void load_stack(uc_engine *uc)
	{
		const uint8_t zero[2] = {};
		uint32_t sp = setup.sp, push = dos_facts(setup.dos).entry_push;
		uint32_t size = sp == 0xffff ? 1 : 2;
		stack_write(uc, sp + size, zero, size, false, "the loader's zero word");
		junk_below(uc, sp, push, "the loader's jump to the entry");
		junk_below(uc, sp - push, interrupt_frame, "a hardware interrupt before the entry");
	}

	// AH of the critical error the failing device makes on this DOS, for
	// the request that failed.
	uint32_t critical_ah() const
	{
		const DosFacts &facts = dos_facts(setup.dos);
		const DeviceError &e = setup.error;
		if (!e.disk)
			return critical.request == DeviceError::read ? facts.read_ah
								     : facts.device_ah;
		return (facts.area ? uint32_t{e.area} << 1 : 0) | (e.write ? 1 : 0) |
		       (e.area == DeviceError::data ? facts.data_allowed : facts.system_allowed);
	}

	// DOS raises int 24h from inside function 40h, under its frame on the
	// caller's stack; the handler returns to dos_resume.  The first time
	// in a call, the frame holds the caller's registers from the int 21h;
	// for the next failing request, DOS raises it there again.
	void raise_critical_error(uc_engine *uc, uint16_t count)
	{
		uint32_t sp = reg(uc, UC_X86_REG_SP);
		critical.caller_sp = sp;
		critical.count = count;
		critical.byte = 0;
		critical.request = 0;
		const uint32_t words[] = {
		    reg(uc, UC_X86_REG_AX), reg(uc, UC_X86_REG_BX),
		    reg(uc, UC_X86_REG_CX), reg(uc, UC_X86_REG_DX),
		    reg(uc, UC_X86_REG_SI), reg(uc, UC_X86_REG_DI),
		    reg(uc, UC_X86_REG_BP), reg(uc, UC_X86_REG_DS),
		    reg(uc, UC_X86_REG_ES), reg(uc, UC_X86_REG_IP),
		    reg(uc, UC_X86_REG_CS), pushed_flags(reg(uc, UC_X86_REG_EFLAGS)),
		};
		const auto frame = stack_words(words);
		static_assert(frame.size() == dos_frame);
		stack_write(uc, sp, frame.data(), frame.size(), true, "DOS's frame");
		critical.ss = reg(uc, UC_X86_REG_SS);
		if (setup.error.disk)
			enter_critical_error_handler(uc);
		else
			next_request(uc);
	}

	// A cooked write to a character device, from the request after the
	// last one on: the output status once, if that DOS asks it, then for
	// each byte the break check's read, if that DOS makes one, and the
	// byte's output.  The first that fails raises int 24h; with none left,
	// the write is done.
	void next_request(uc_engine *uc)
	{
		using E = DeviceError;
		const DosFacts &facts = dos_facts(setup.dos);
		const uint8_t fails = setup.error.requests;
		for (;;) {
			bool asked = false;
			switch (critical.request) {
			case 0:
				critical.request = E::output_status;
				asked = facts.output_status;
				break;
			case E::output_status:
				critical.request = E::read;
				asked = facts.read_ah != 0;
				break;
			case E::read:
				critical.request = E::output;
				asked = true;
				break;
			default: // the byte is out
				if (++critical.byte == critical.count) {
					return_from_write(uc, critical.count, false);
					return;
				}
				critical.request = E::output_status; // the next byte's read
				break;
			}
			if (asked && (fails & critical.request)) {
				enter_critical_error_handler(uc);
				return;
			}
		}
	}

	// DOS takes back the caller's registers from its frame and returns
	// from int 21h with AX and CF.
	void return_from_write(uc_engine *uc, uint16_t ax, bool carry)
	{
		uint32_t sp = critical.caller_sp;
		uint8_t frame[dos_frame];
		uc_mem_read(uc, base + ((sp - dos_frame) & 0xffff), frame, sizeof frame);
		auto word = [&](int i) {
			return uint32_t{frame[2 * i]} | uint32_t{frame[2 * i + 1]} << 8;
		};
		const int ids[] = {UC_X86_REG_AX, UC_X86_REG_BX, UC_X86_REG_CX, UC_X86_REG_DX,
				   UC_X86_REG_SI, UC_X86_REG_DI, UC_X86_REG_BP, UC_X86_REG_DS,
				   UC_X86_REG_ES, UC_X86_REG_IP, UC_X86_REG_CS};
		for (int i = 0; i < static_cast<int>(std::size(ids)); i++)
			set_reg(uc, ids[i], word(i));
		set_reg(uc, UC_X86_REG_AX, ax);
		set_reg(uc, UC_X86_REG_EFLAGS, (word(11) & ~CF) | (carry ? CF : 0));
		set_reg(uc, UC_X86_REG_SP, sp);
	}

	void enter_critical_error_handler(uc_engine *uc)
	{
		uint32_t sp = critical.caller_sp - dos_frame;
		auto dos_flags = static_cast<uint16_t>(0x0202 | (random() & 0x0cd5));
		const uint32_t words[] = {dos_resume, dos_segment, pushed_flags(dos_flags)};
		const auto frame = stack_words(words);
		static_assert(frame.size() == critical_frame);
		stack_write(uc, sp, frame.data(), frame.size(), true, "the int 24h frame");

		// AH as that DOS sets it, AL the drive (or anything, for a
		// character device), DI the driver's error code, BP:SI the
		// device.  Everything else is DOS's.  DI's high byte is 0 on
		// every DOS (MS-DOS ANDs DI with STECODE, 00FFh; FreeDOS passes
		// the status AND S_MASK), so a handler that compares all of DI
		// meets the code as it would there.
		set_reg(uc, UC_X86_REG_AX, critical_ah() << 8 | (random() & 0xff));
		const uint8_t highest = dos_facts(setup.dos).highest_code;
		set_reg(uc, UC_X86_REG_DI,
			setup.error.code > highest ? DeviceError::general_failure
						   : setup.error.code);
		set_reg(uc, UC_X86_REG_BP, dos_segment);
		for (int id : {UC_X86_REG_SI, UC_X86_REG_BX, UC_X86_REG_CX, UC_X86_REG_DX,
			       UC_X86_REG_DS, UC_X86_REG_ES})
			set_reg(uc, id, random() & 0xffff);
		// The INT clears IF and TF.
		set_reg(uc, UC_X86_REG_EFLAGS, dos_flags & ~(IF | TF));
		set_reg(uc, UC_X86_REG_SP, sp - critical_frame);
		set_reg(uc, UC_X86_REG_CS, int24_cs);
		set_reg(uc, UC_X86_REG_IP, int24_ip);
		critical.active = true;
		critical.ds = reg(uc, UC_X86_REG_DS);
		critical.es = reg(uc, UC_X86_REG_ES);
		critical.bx = reg(uc, UC_X86_REG_BX);
		critical.cx = reg(uc, UC_X86_REG_CX);
		critical.dx = reg(uc, UC_X86_REG_DX);
	}

	// What DOS makes of the handler's answer: on MS-DOS 2.0 what it says
	// (DOS 2 defines 0 to 2; 2.0's code would take any other as ignore,
	// which nothing promises); from 3.1 on, as AH allows.  MS-DOS 4.0 turns
	// a refused ignore into fail without asking whether fail is allowed,
	// FreeDOS into abort where it is not; no AH either sets differs there.
	enum Answer { ignore, retry, abort, fail };

	Answer taken(uint32_t answer) const
	{
		if (!dos_facts(setup.dos).fail)
			return static_cast<Answer>(answer);
		const uint32_t ah = critical_ah();
		bool allowed[] = {(ah & 0x20) != 0, (ah & 0x10) != 0, true, (ah & 0x08) != 0};
		if ((answer == ignore || answer == retry) && !allowed[answer])
			answer = fail;
		if (answer == fail && !allowed[fail])
			answer = abort;
		return static_cast<Answer>(answer);
	}

	// The handler returned to DOS: what its answer makes of the write.
	void critical_error_answered(uc_engine *uc)
	{
		critical.active = false;
		run.critical_errors++;
		uint32_t sp = critical.caller_sp, expected = sp - dos_frame;
		if (reg(uc, UC_X86_REG_SP) != expected) {
			fault(uc, "returns from int 24h with SP " + hex(reg(uc, UC_X86_REG_SP)) +
				      ", not " + hex(expected));
			return;
		}
		const struct {
			int id;
			uint32_t kept;
			const char *name;
		} kept[] = {
		    {UC_X86_REG_SS, critical.ss, "SS"}, {UC_X86_REG_DS, critical.ds, "DS"},
		    {UC_X86_REG_ES, critical.es, "ES"}, {UC_X86_REG_BX, critical.bx, "BX"},
		    {UC_X86_REG_CX, critical.cx, "CX"}, {UC_X86_REG_DX, critical.dx, "DX"},
		};
		for (const auto &k : kept)
			if ((reg(uc, k.id) & 0xffff) != k.kept) {
				fault(uc, std::string("changes ") + k.name +
					      " in its int 24h handler, which DOS needs kept");
				return;
			}
		const DosFacts &facts = dos_facts(setup.dos);
		uint32_t answer = reg(uc, UC_X86_REG_AX) & 0xff;
		std::string error = " to int 24h with AH " + hex(critical_ah()) + ", DI " +
				    hex(setup.error.code) + " on " + facts.name;
		if (answer > (facts.fail ? 3u : 2u)) {
			fault(uc, "answers " + std::to_string(answer) + error +
				      ", which does not take it");
			return;
		}
		const Answer took = taken(answer);
		switch (took) {
		case retry:
			fault(uc,
			      "answers " + std::to_string(answer) + error +
				  ": DOS would try again and again a device that keeps failing");
			return;
		case abort:
			fault(uc, "answers " + std::to_string(answer) + error +
				      ": DOS would abort the program, with termination type 2 and "
				      "errorlevel 0, not its status");
			return;
		case ignore:
		case fail:
			break;
		}
		const DeviceError &e = setup.error;
		if (e.disk) {
			// Ignore counts the sector as done; fail ends the write.
			if (took == ignore)
				return_from_write(uc, critical.count, false);
			else if (facts.short_write && e.area == DeviceError::data)
				return_from_write(uc, 0, false);
			else
				return_from_write(uc, failed_disk_call, true);
		} else if (took == fail && critical.request == DeviceError::output) {
			return_from_write(uc, facts.failed_call, true);
		} else {
			// Ignore counts a byte as written; after the output
			// status or a read, DOS goes on to the write whatever
			// the answer.
			next_request(uc);
		}
	}

	void int21(uc_engine *uc)
	{
		uint32_t ax = reg(uc, UC_X86_REG_AX);
		switch (ax >> 8) {
		case 0x25:
			if ((ax & 0xff) != 0x24) {
				fault(uc, "sets the vector of int " + hex(ax & 0xff));
				return;
			}
			int24_set = true;
			int24_cs = static_cast<uint16_t>(reg(uc, UC_X86_REG_DS));
			int24_ip = static_cast<uint16_t>(reg(uc, UC_X86_REG_DX));
			return;
		case 0x40: {
			uint32_t from = reg(uc, UC_X86_REG_DX), count = reg(uc, UC_X86_REG_CX);
			if (reg(uc, UC_X86_REG_DS) != segment || from + count > segment_size) {
				fault(uc, "writes from outside its segment");
				return;
			}
			std::string bytes(count, '\0');
			uc_mem_read(uc, base + from, bytes.data(), count);
			auto handle = static_cast<uint16_t>(reg(uc, UC_X86_REG_BX));
			run.writes.push_back({handle, bytes});
			if (!dos_facts(setup.dos).handles) {
				set_reg(uc, UC_X86_REG_AX, ax & 0xff00);
				return;
			}
			if (handle == 2 && setup.standard_error == Stderr::closed) {
				// Error 6, invalid handle: standard error closed.
				set_reg(uc, UC_X86_REG_AX, 6);
				set_reg(uc, UC_X86_REG_EFLAGS, reg(uc, UC_X86_REG_EFLAGS) | CF);
				return;
			}
			if (handle == 2 && setup.standard_error == Stderr::failing && count) {
				if (!int24_set)
					fault(uc,
					      "the default critical-error handler would prompt");
				else
					raise_critical_error(uc, static_cast<uint16_t>(count));
				return;
			}
			// DOS reports the bytes written in AX and success by CF
			// clear.
			set_reg(uc, UC_X86_REG_AX, count);
			set_reg(uc, UC_X86_REG_EFLAGS, reg(uc, UC_X86_REG_EFLAGS) & ~CF);
			return;
		}
		case 0x4c:
			run.exited = true;
			run.status = static_cast<int>(ax & 0xff);
			exit_call = run.instructions;
			if (!dos_facts(setup.dos).handles)
				set_reg(uc, UC_X86_REG_AX, ax & 0xff00);
			else
				stop(uc);
			return;
		default:
			fault(uc, "int 21h function " + hex(ax >> 8));
		}
	}

	static void on_interrupt(uc_engine *uc, uint32_t number, void *data)
	{
		auto *self = static_cast<Hooks *>(data);
		Trace &run = self->run;
		if (self->critical.active) {
			if (number == dos_resume_trap && reg(uc, UC_X86_REG_CS) == dos_segment)
				self->critical_error_answered(uc);
			else
				self->fault(uc, "calls int " + hex(number) +
						    " from its int 24h handler");
			return;
		}
		if (run.exited && !(number == 0x20 && run.instructions == self->exit_call + 1)) {
			self->fault(uc, "runs on after function 4Ch");
			return;
		}
		if (number == 0x20 && run.exited && !dos_facts(self->setup.dos).handles &&
		    reg(uc, UC_X86_REG_CS) == segment) {
			run.int20 = true;
			self->stop(uc);
			return;
		}
		if (number != 0x21) {
			self->fault(uc, "int " + hex(number));
			return;
		}
		self->dos_frame_junk(uc);
		self->int21(uc);
	}

	static void on_write(uc_engine *uc, uc_mem_type, uint64_t address, int size, int64_t,
			     void *data)
	{
		// The tail (with its count byte) is the PSP's only part it may
		// change, and its own stack; its image it must not change at all.
		auto *self = static_cast<Hooks *>(data);
		uint64_t from = address - base, end = from + static_cast<uint64_t>(size);
		bool in_tail = address >= base + tail_start && end <= image_start;
		if (address >= base &&
		    self->in_stack(static_cast<uint32_t>(from), static_cast<uint32_t>(end))) {
			for (auto at = static_cast<uint32_t>(from); at < end; at++) {
				if (!self->stored[at])
					self->touched.push_back(at);
				self->stored[at] = 1;
			}
		} else if (!in_tail) {
			self->fault(uc, "writes to " + hex(address) + " (segment offset " +
					    hex(from) + ")");
		}
	}

	// The tail and the image, and of the stack only what it wrote itself
	// and is still at or above SP: below SP, an interrupt may strike at any
	// time.  Nothing of DOS's data in the PSP, nothing at or above the SP
	// DOS gave, nothing DOS left on the stack.
	void check_read(uc_engine *uc, uint64_t address, uint64_t from, uint64_t end, uint32_t sp)
	{
		bool ok = address >= base && from >= tail_start && end <= image_end;
		if (!ok && address >= base && from >= sp &&
		    in_stack(static_cast<uint32_t>(from), static_cast<uint32_t>(end))) {
			ok = true;
			for (auto at = static_cast<uint32_t>(from); at < end; at++)
				ok = ok && stored[at];
		}
		if (!ok)
			fault(uc, "reads what is not its own at " + hex(address) +
				      " (segment offset " + hex(from) + ")");
	}

	// The emulator reads a word that crosses a 4 KiB page as the two
	// aligned words around the boundary, one after the other: of each,
	// only the byte next to the boundary is read.  The first of them
	// waits here until it is clear whether the second follows.
	uint64_t split_at = 0;
	uint32_t split_sp = 0; // SP at that read
	bool split = false;

	void flush_split_read(uc_engine *uc)
	{
		if (split) {
			split = false;
			check_read(uc, split_at, split_at - base, split_at - base + 2, split_sp);
		}
	}

	static void on_read(uc_engine *uc, uc_mem_type, uint64_t address, int size, int64_t,
			    void *data)
	{
		auto *self = static_cast<Hooks *>(data);
		uint32_t sp = reg(uc, UC_X86_REG_SP);
		if (self->split && size == 2 && address == self->split_at + 2) {
			self->split = false;
			uint64_t from = self->split_at + 1 - base;
			self->check_read(uc, self->split_at + 1, from, from + 2, self->split_sp);
			return;
		}
		self->flush_split_read(uc);
		if (size == 2 && (address & 0xfff) == 0xffe) {
			self->split = true;
			self->split_at = address;
			self->split_sp = sp;
			return;
		}
		uint64_t from = address - base;
		self->check_read(uc, address, from, from + static_cast<uint64_t>(size), sp);
	}

	static bool on_invalid(uc_engine *uc, uc_mem_type, uint64_t address, int, int64_t,
			       void *data)
	{
		static_cast<Hooks *>(data)->fault(uc, "touches unmapped memory at " + hex(address));
		return false;
	}
};

Tail tail_of(const std::string &arguments)
{
	std::string text = " " + arguments;
	if (text.size() > 126)
		throw std::runtime_error("a DOS command tail holds 126 bytes");
	Tail tail{};
	tail[0] = static_cast<uint8_t>(text.size());
	text.copy(reinterpret_cast<char *>(&tail[1]), text.size());
	tail[1 + text.size()] = '\r';
	return tail;
}

std::string describe(const Start &setup)
{
	const char *cpu = setup.cpu == Cpu::i8086 ? "8086" : setup.cpu == Cpu::i286 ? "286" : "386";
	std::string text = std::string(cpu) + ", " + dos_facts(setup.dos).name;
	if (setup.paragraphs)
		text += ", a block of " + std::to_string(setup.paragraphs) + " paragraphs";
	text += ", SP " + hex(setup.sp);
	if (setup.standard_error == Stderr::closed)
		text += ", standard error closed";
	if (setup.standard_error == Stderr::failing) {
		const DeviceError &e = setup.error;
		text += ", standard error fails: error " + hex(e.code);
		if (e.disk) {
			const char *areas[] = {"boot sector", "FAT", "directory", "data"};
			text += std::string(" on a disk, ") + (e.write ? "writing " : "reading ") +
				areas[e.area];
		} else {
			text += " on a character device, failing";
			const std::pair<uint8_t, const char *> requests[] = {
			    {DeviceError::output, " output"},
			    {DeviceError::output_status, " output status"},
			    {DeviceError::read, " reads"},
			};
			for (auto [request, name] : requests)
				if (e.requests & request)
					text += name;
		}
	}
	return text;
}

std::string Trace::written(uint16_t handle) const
{
	std::string bytes;
	for (const auto &w : writes)
		if (w.handle == handle)
			bytes += w.bytes;
	return bytes;
}

std::string Trace::describe() const
{
	std::string text = exited ? "exited with " + std::to_string(status) : "did not exit";
	if (int20)
		text += " and int 20h";
	text += ", " + std::to_string(writes.size()) + " writes, " + std::to_string(instructions) +
		" instructions";
	if (critical_errors)
		text += ", " + std::to_string(critical_errors) + " critical errors";
	if (!overwritten.empty())
		text += ", the image overwritten by " + overwritten;
	if (!fault.empty())
		text += ", fault: " + fault;
	return text;
}

Machine::Machine(const std::string &path, uint32_t seed) : hooks(new Hooks), junk(seed)
{
	std::ifstream file(path, std::ios::binary);
	if (!file)
		throw std::runtime_error("cannot read " + path);
	image.assign(std::istreambuf_iterator<char>(file), {});
	if (image.empty() || image.size() > segment_size - image_start - 2)
		throw std::runtime_error(path + " is no .COM image");
	hooks->image_end = image_end();
	hooks->stored.assign(segment_size, 0);

	// Junk everywhere, so that the program can rely on nothing it did not
	// set itself; 0CCh (int 3) where it would run on into it.
	std::mt19937 random(seed);
	memory.resize(address_space);
	for (auto &byte : memory)
		byte = static_cast<uint8_t>(random());
	memory[base] = 0xcd; // int 20h, at the PSP's start
	memory[base + 1] = 0x20;
	memory[dos_resume_at] = 0xcd;
	memory[dos_resume_at + 1] = dos_resume_trap;
	std::copy(image.begin(), image.end(), memory.begin() + base + image_start);
	open();
}

Machine::~Machine()
{
	close();
}

void Machine::open()
{
	check(uc_open(UC_ARCH_X86, UC_MODE_16, &uc), "uc_open");
	check(uc_mem_map(uc, 0, address_space, UC_PROT_ALL), "uc_mem_map");
	const struct {
		int type;
		void *callback;
	} wanted[] = {
	    {UC_HOOK_CODE, reinterpret_cast<void *>(Hooks::on_code)},
	    {UC_HOOK_INTR, reinterpret_cast<void *>(Hooks::on_interrupt)},
	    {UC_HOOK_MEM_WRITE, reinterpret_cast<void *>(Hooks::on_write)},
	    {UC_HOOK_MEM_READ, reinterpret_cast<void *>(Hooks::on_read)},
	    {UC_HOOK_MEM_INVALID, reinterpret_cast<void *>(Hooks::on_invalid)},
	};
	for (const auto &w : wanted) {
		uc_hook hook;
		check(uc_hook_add(uc, &hook, w.type, w.callback, hooks.get(), 1, 0), "uc_hook_add");
	}
	loaded = false;
	restore = false;
	cache_drops = 0;
}

void Machine::close()
{
	if (uc)
		uc_close(uc);
	uc = nullptr;
}

Trace Machine::run(const Tail &tail, const Start &setup)
{
	// A loader reads the file into its block from 100h, and refuses it
	// when the file fills all the bytes it asked for.
	if (setup.paragraphs &&
	    image.size() >= std::min<uint32_t>(setup.paragraphs * 16, segment_size) - image_start)
		throw std::runtime_error("the image does not fit in the block");
	if (!setup.paragraphs && setup.sp <= image_end())
		throw std::runtime_error("no stack above the image");
	if (cache_drops > cache_drop_bound) {
		close();
		open();
	}

	// A run that kept to its rules changed nothing outside its segment, so
	// reloading the segment is enough; after a fault, everything is.
	std::copy(tail.begin(), tail.end(), memory.begin() + base + tail_start);
	if (loaded)
		check(uc_mem_write(uc, base, memory.data() + base, segment_size), "load");
	else
		check(uc_mem_write(uc, 0, memory.data(), memory.size()), "load");
	if (restore) {
		check(uc_ctl_remove_cache(uc, base + image_start, base + image_end()), "drop code");
		cache_drops++;
	}
	// What DOS sets: every segment register on the PSP, IP 100h, SP at the
	// block's end.  Everything else holds junk, the upper halves of the
	// 32-bit registers too, as on a real machine after other programs
	// ran; so do the flags that a program may change, direction included.
	std::minstd_rand random(junk++);
	auto upper = [&] { return static_cast<uint32_t>(random()) << 16 | 0x8000u << 16; };
	for (int id : {UC_X86_REG_EAX, UC_X86_REG_EBX, UC_X86_REG_ECX, UC_X86_REG_EDX,
		       UC_X86_REG_ESI, UC_X86_REG_EDI, UC_X86_REG_EBP})
		set_reg(uc, id, upper() | (random() & 0xffff));
	for (int id : {UC_X86_REG_CS, UC_X86_REG_DS, UC_X86_REG_ES, UC_X86_REG_SS})
		set_reg(uc, id, segment);
	for (int id : {UC_X86_REG_FS, UC_X86_REG_GS})
		set_reg(uc, id, random() & 0xffff);
	set_reg(uc, UC_X86_REG_ESP, upper() | setup.sp);
	// Interrupts on; CF, PF, AF, ZF, SF, DF and OF as they happen to be.
	set_reg(uc, UC_X86_REG_EFLAGS, 0x0202 | (static_cast<uint32_t>(random()) & 0x0cd5));
	set_reg(uc, UC_X86_REG_EIP, image_start);

	hooks->reset(setup, ~junk);
	hooks->load_stack(uc);

	// In runs of one to interrupt_gap instructions, a hardware interrupt
	// after each.  Stopped, the engine gives EIP as the linear address,
	// which is what it starts from.
	uc_err err = UC_ERR_OK;
	for (uint64_t at = base + image_start; hooks->run.instructions < instruction_bound;
	     at = reg(uc, UC_X86_REG_EIP)) {
		uint64_t left = instruction_bound - hooks->run.instructions;
		uint64_t gap = 1 + hooks->random() % interrupt_gap;
		err = uc_emu_start(uc, at, 0, 0, std::min(gap, left));
		if (err != UC_ERR_OK || hooks->stopped)
			break;
		hooks->hardware_interrupt(uc);
	}
	hooks->flush_split_read(uc);
	Trace result = hooks->run;
	if (err != UC_ERR_OK && result.fault.empty())
		result.fault = std::string("emulator: ") + uc_strerror(err);
	if (!result.exited && result.fault.empty())
		result.fault =
		    "no exit within " + std::to_string(instruction_bound) + " instructions";
	if (result.exited && !dos_facts(setup.dos).handles && !result.int20 && result.fault.empty())
		result.fault = "runs on past function 4Ch on DOS 1";
	loaded = result.fault.empty();
	restore = hooks->image_overwritten;
	cache_drops += hooks->cache_drops;
	return result;
}
