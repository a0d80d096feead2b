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

} // namespace

struct Machine::Hooks {
	Cpu cpu = Cpu::i386;
	uint32_t image_end = 0;
	Trace run;

	void fault(uc_engine *uc, const std::string &what)
	{
		if (run.fault.empty())
			run.fault = what;
		uc_emu_stop(uc);
	}

	static void on_code(uc_engine *uc, uint64_t address, uint32_t size, void *data)
	{
		auto *self = static_cast<Hooks *>(data);
		self->run.instructions++;
		if (address < base + 0x100 || address + size > base + self->image_end) {
			self->fault(uc, "executes outside its image at " + hex(address - base));
			return;
		}
		if (self->cpu == Cpu::i386)
			return;
		// Before a PUSHF, make FLAGS bits 12-15 what the older CPU has
		// there: always set on an 8086, always clear on a 286 in real mode.
		uint8_t opcode = 0;
		uc_mem_read(uc, address, &opcode, 1);
		if (opcode != 0x9c)
			return;
		uint32_t flags = reg(uc, UC_X86_REG_EFLAGS) & ~0xf000u;
		if (self->cpu == Cpu::i8086)
			flags |= 0xf000;
		set_reg(uc, UC_X86_REG_EFLAGS, flags);
	}

	static void on_interrupt(uc_engine *uc, uint32_t number, void *data)
	{
		auto *self = static_cast<Hooks *>(data);
		if (self->run.exited) {
			self->fault(uc, "runs on after function 4Ch");
			return;
		}
		uint32_t ax = reg(uc, UC_X86_REG_AX);
		if (number != 0x21) {
			self->fault(uc, "int " + hex(number));
			return;
		}
		switch (ax >> 8) {
		case 0x40: {
			uint32_t from = reg(uc, UC_X86_REG_DX), count = reg(uc, UC_X86_REG_CX);
			if (reg(uc, UC_X86_REG_DS) != segment || from + count > segment_size) {
				self->fault(uc, "writes from outside its segment");
				return;
			}
			std::string bytes(count, '\0');
			uc_mem_read(uc, base + from, bytes.data(), count);
			self->run.writes.push_back(
			    {static_cast<uint16_t>(reg(uc, UC_X86_REG_BX)), bytes});
			// DOS reports the bytes written in AX and success by CF
			// clear.
			set_reg(uc, UC_X86_REG_AX, count);
			set_reg(uc, UC_X86_REG_EFLAGS, reg(uc, UC_X86_REG_EFLAGS) & ~1u);
			return;
		}
		case 0x4c:
			self->run.exited = true;
			self->run.status = static_cast<int>(ax & 0xff);
			uc_emu_stop(uc);
			return;
		default:
			self->fault(uc, "int 21h function " + hex(ax >> 8));
		}
	}

	static void on_write(uc_engine *uc, uc_mem_type, uint64_t address, int size, int64_t,
			     void *data)
	{
		// The tail (with its count byte) is the PSP's only part it may
		// change; its own image it must not change at all.
		auto *self = static_cast<Hooks *>(data);
		uint64_t end = address + static_cast<uint64_t>(size);
		bool in_tail = address >= base + 0x80 && end <= base + 0x100;
		bool above_image = address >= base + self->image_end && end <= base + segment_size;
		if (!in_tail && !above_image)
			self->fault(uc, "writes to " + hex(address) + " (segment offset " +
					    hex(address - base) + ")");
	}

	static void on_read(uc_engine *uc, uc_mem_type, uint64_t address, int size, int64_t,
			    void *data)
	{
		if (address < base || address + static_cast<uint64_t>(size) > base + segment_size)
			static_cast<Hooks *>(data)->fault(uc, "reads outside its segment at " +
								  hex(address));
	}

	static bool on_invalid(uc_engine *uc, uc_mem_type, uint64_t address, int, int64_t,
			       void *data)
	{
		static_cast<Hooks *>(data)->fault(uc, "touches unmapped memory at " + hex(address));
		return false;
	}

	static std::string hex(uint64_t value)
	{
		static const char digits[] = "0123456789ABCDEF";
		std::string text;
		do
			text.insert(text.begin(), digits[value & 15]);
		while (value >>= 4);
		return text + "h";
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
	if (image.empty() || image.size() > segment_size - 0x100 - 2)
		throw std::runtime_error(path + " is no .COM image");
	hooks->image_end = static_cast<uint32_t>(0x100 + image.size());

	// Junk everywhere, so that the program can rely on nothing it did not
	// set itself; 0CCh (int 3) where it would run on into it.
	std::mt19937 random(seed);
	memory.resize(address_space);
	for (auto &byte : memory)
		byte = static_cast<uint8_t>(random());
	memory[base] = 0xcd; // int 20h, at the PSP's start
	memory[base + 1] = 0x20;
	std::copy(image.begin(), image.end(), memory.begin() + base + 0x100);
	memory[base + 0xfffe] = 0; // the zero word DOS pushes
	memory[base + 0xffff] = 0;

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
}

Machine::~Machine()
{
	if (uc)
		uc_close(uc);
}

Trace Machine::run(const Tail &tail, Cpu cpu)
{
	// A run that kept to its rules changed nothing outside its segment, so
	// reloading the segment is enough; after a fault, everything is.
	std::copy(tail.begin(), tail.end(), memory.begin() + base + 0x80);
	if (loaded)
		check(uc_mem_write(uc, base, memory.data() + base, segment_size), "load");
	else
		check(uc_mem_write(uc, 0, memory.data(), memory.size()), "load");

	// What DOS sets: every segment register on the PSP, IP 100h, SP FFFEh.
	// The upper halves of the 32-bit registers hold junk, as on a real
	// machine after other programs ran; so does every other register.
	std::minstd_rand random(junk++);
	auto upper = [&] { return static_cast<uint32_t>(random()) << 16 | 0x8000u << 16; };
	for (int id : {UC_X86_REG_EAX, UC_X86_REG_EBX, UC_X86_REG_ECX, UC_X86_REG_EDX,
		       UC_X86_REG_ESI, UC_X86_REG_EDI, UC_X86_REG_EBP})
		set_reg(uc, id, upper() | (random() & 0xffff));
	for (int id : {UC_X86_REG_CS, UC_X86_REG_DS, UC_X86_REG_ES, UC_X86_REG_SS})
		set_reg(uc, id, segment);
	for (int id : {UC_X86_REG_FS, UC_X86_REG_GS})
		set_reg(uc, id, random() & 0xffff);
	set_reg(uc, UC_X86_REG_ESP, upper() | 0xfffe);
	// Interrupts on; the direction flag as the last program left it.
	set_reg(uc, UC_X86_REG_EFLAGS, 0x0202 | (random() & 1 ? 0x0400 : 0));
	set_reg(uc, UC_X86_REG_EIP, 0x100);

	hooks->cpu = cpu;
	hooks->run = Trace{};
	uc_err err = uc_emu_start(uc, base + 0x100, 0, 0, instruction_bound);
	Trace result = hooks->run;
	if (err != UC_ERR_OK && result.fault.empty())
		result.fault = std::string("emulator: ") + uc_strerror(err);
	if (!result.exited && result.fault.empty())
		result.fault =
		    "no exit within " + std::to_string(instruction_bound) + " instructions";
	loaded = result.fault.empty();
	return result;
}
