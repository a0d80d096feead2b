#include "machine.h"

#include <unicorn/unicorn.h>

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

// What MS-DOS keeps on the caller's stack during int 21h: the interrupt's
// FLAGS, CS and IP, then the caller's registers.
constexpr uint32_t dos_frame = 24;

// Translations the engine may drop before it is opened afresh: many drops
// in one engine crash it.
constexpr int cache_reset_bound = 64;

void check(uc_err err, const char *what)
{
	if (err != UC_ERR_OK)
		throw std::runtime_error(std::string(what) + ": " + uc_strerror(err));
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
// override (an interrupt makes an 8088 forget one of the two prefixes).
const char *not_8086(const uint8_t *bytes, uint32_t size, uint32_t cl)
{
	uint32_t i = 0;
	bool segment_prefix = false, repeat = false;
	for (; i + 1 < size; i++) {
		uint8_t b = bytes[i];
		if (b == 0x26 || b == 0x2e || b == 0x36 || b == 0x3e)
			segment_prefix = true;
		else if (b == 0xf2 || b == 0xf3)
			repeat = true;
		else if (b != 0xf0)
			break;
	}
	uint8_t op = bytes[i], reg = (bytes[i + 1] >> 3) & 7;
	if (op == 0x0f || (op >= 0x60 && op <= 0x6f) || op == 0xc0 || op == 0xc1 || op == 0xc8 ||
	    op == 0xc9 || op == 0xd6 || op == 0xf1 || (op >= 0xd8 && op <= 0xdf) ||
	    ((op == 0x8c || op == 0x8e) && reg >= 4) || (op == 0x8e && reg == 1))
		return "an instruction the 8086 does not have";
	if (op == 0x54)
		return "PUSH SP";
	if ((op == 0xd4 || op == 0xd5) && bytes[i + 1] != 10)
		return "AAM or AAD with another base than 10";
	if ((op == 0xd2 || op == 0xd3) && (cl & 0xff) >= 32)
		return "a shift by CL of 32 or more";
	if (repeat && segment_prefix)
		return "a repeated string instruction with a segment override";
	return nullptr;
}

} // namespace

struct Machine::Hooks {
	Start setup;
	uint32_t image_end = 0;
	Trace run;
	uint64_t exit_call = 0;		// the instruction that called 4Ch
	std::vector<uint8_t> stored;	// the stack bytes the program wrote
	std::vector<uint32_t> touched;	// where `stored` is set
	bool image_overwritten = false; // by DOS's frame, in this run

	void fault(uc_engine *uc, const std::string &what)
	{
		if (run.fault.empty())
			run.fault = what;
		uc_emu_stop(uc);
	}

	void reset(const Start &s)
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

	static void on_code(uc_engine *uc, uint64_t address, uint32_t size, void *data)
	{
		auto *self = static_cast<Hooks *>(data);
		self->run.instructions++;
		if (address < base + image_start || address + size > base + self->image_end) {
			self->fault(uc, "executes outside its image at " + hex(address - base));
			return;
		}
		self->flush_split_read(uc);
		self->forget_below_sp(reg(uc, UC_X86_REG_SP));
		uint8_t bytes[17] = {};
		uc_mem_read(uc, address, bytes, size < 16 ? size : 16);
		if (const char *why = not_8086(bytes, size, reg(uc, UC_X86_REG_CX))) {
			self->fault(uc, std::string("runs ") + why + " at " + hex(address - base));
			return;
		}
		// A PUSHF stores FLAGS bits 12-15 as the CPU keeps them.
		if (bytes[0] == 0x9c && self->setup.cpu != Cpu::i386) {
			uint32_t flags = reg(uc, UC_X86_REG_EFLAGS) & ~0xf000u;
			if (self->setup.cpu == Cpu::i8086)
				flags |= 0xf000;
			set_reg(uc, UC_X86_REG_EFLAGS, flags);
		}
	}

	// MS-DOS saves the caller's state on the caller's stack: junk for the
	// program, wherever SP is.
	void dos_frame_junk(uc_engine *uc, std::minstd_rand &random)
	{
		uint32_t sp = reg(uc, UC_X86_REG_SP);
		for (uint32_t i = 1; i <= dos_frame; i++) {
			uint32_t at = (sp - i) & 0xffff;
			auto byte = static_cast<uint8_t>(random());
			uc_mem_write(uc, base + at, &byte, 1);
			stored[at] = 0;
			if (at >= image_start && at < image_end)
				image_overwritten = true;
		}
		if (image_overwritten)
			uc_ctl_remove_cache(uc, base + image_start, base + image_end);
	}

	void int21(uc_engine *uc)
	{
		uint32_t ax = reg(uc, UC_X86_REG_AX);
		switch (ax >> 8) {
		case 0x40: {
			uint32_t from = reg(uc, UC_X86_REG_DX), count = reg(uc, UC_X86_REG_CX);
			if (reg(uc, UC_X86_REG_DS) != segment || from + count > segment_size) {
				fault(uc, "writes from outside its segment");
				return;
			}
			std::string bytes(count, '\0');
			uc_mem_read(uc, base + from, bytes.data(), count);
			run.writes.push_back(
			    {static_cast<uint16_t>(reg(uc, UC_X86_REG_BX)), bytes});
			if (setup.dos == Dos::v1) {
				set_reg(uc, UC_X86_REG_AX, ax & 0xff00);
				return;
			}
			if (setup.write_fails) {
				// Error 6, invalid handle: standard error closed.
				set_reg(uc, UC_X86_REG_AX, 6);
				set_reg(uc, UC_X86_REG_EFLAGS, reg(uc, UC_X86_REG_EFLAGS) | 1u);
				return;
			}
			// DOS reports the bytes written in AX and success by CF
			// clear.
			set_reg(uc, UC_X86_REG_AX, count);
			set_reg(uc, UC_X86_REG_EFLAGS, reg(uc, UC_X86_REG_EFLAGS) & ~1u);
			return;
		}
		case 0x4c:
			run.exited = true;
			run.status = static_cast<int>(ax & 0xff);
			exit_call = run.instructions;
			if (setup.dos == Dos::v1)
				set_reg(uc, UC_X86_REG_AX, ax & 0xff00);
			else
				uc_emu_stop(uc);
			return;
		default:
			fault(uc, "int 21h function " + hex(ax >> 8));
		}
	}

	static void on_interrupt(uc_engine *uc, uint32_t number, void *data)
	{
		auto *self = static_cast<Hooks *>(data);
		Trace &run = self->run;
		if (run.exited && !(number == 0x20 && run.instructions == self->exit_call + 1)) {
			self->fault(uc, "runs on after function 4Ch");
			return;
		}
		if (number == 0x20 && run.exited && self->setup.dos == Dos::v1 &&
		    reg(uc, UC_X86_REG_CS) == segment) {
			run.int20 = true;
			uc_emu_stop(uc);
			return;
		}
		if (number != 0x21) {
			self->fault(uc, "int " + hex(number));
			return;
		}
		std::minstd_rand random(static_cast<uint32_t>(run.instructions));
		self->dos_frame_junk(uc, random);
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
	cache_resets = 0;
}

void Machine::close()
{
	if (uc)
		uc_close(uc);
	uc = nullptr;
}

Trace Machine::run(const Tail &tail, const Start &setup)
{
	if (setup.sp <= image_end())
		throw std::runtime_error("no stack above the image");
	if (restore && ++cache_resets > cache_reset_bound) {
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
	if (restore)
		check(uc_ctl_remove_cache(uc, base + image_start, base + image_end()), "drop code");
	// The zero word DOS pushes, for a RET to int 20h at the PSP's start.
	const uint8_t zero[2] = {};
	check(uc_mem_write(uc, base + setup.sp, zero, setup.sp == 0xffff ? 1 : 2), "stack");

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

	hooks->reset(setup);
	uc_err err = uc_emu_start(uc, base + image_start, 0, 0, instruction_bound);
	hooks->flush_split_read(uc);
	Trace result = hooks->run;
	if (err != UC_ERR_OK && result.fault.empty())
		result.fault = std::string("emulator: ") + uc_strerror(err);
	if (!result.exited && result.fault.empty())
		result.fault =
		    "no exit within " + std::to_string(instruction_bound) + " instructions";
	if (result.exited && setup.dos == Dos::v1 && !result.int20 && result.fault.empty())
		result.fault = "runs on past function 4Ch on DOS 1";
	loaded = result.fault.empty();
	restore = hooks->image_overwritten;
	return result;
}
