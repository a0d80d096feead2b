// The machine's engine: Unicorn, loaded with the image, junk in every
// register and byte the program may not rely on, run in short stretches
// with a hardware interrupt after each, and each instruction checked by the
// 8086 audit (audit_8086.h) before it runs.  The memory rules and each
// DOS's services are the hooks' other jobs (machine_hooks.h).
#include "machine_hooks.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace
{

// Translations the engine may drop before it is opened afresh: many drops
// in one engine crash it.
constexpr int cache_drop_bound = 64;

void check(uc_err err, const char *what)
{
	if (err != UC_ERR_OK)
		throw std::runtime_error(std::string(what) + ": " + uc_strerror(err));
}

} // namespace

std::string hex(uint64_t value)
{
	static const char digits[] = "0123456789ABCDEF";
	std::string text;
	do
		text.insert(text.begin(), digits[value & 15]);
	while (value >>= 4);
	return text + "h";
}

void Machine::Hooks::stop(uc_engine *uc)
{
	stopped = true;
	uc_emu_stop(uc);
}

void Machine::Hooks::fault(uc_engine *uc, const std::string &what)
{
	if (run.fault.empty())
		run.fault = what;
	stop(uc);
}

void Machine::Hooks::reset(const DosStart &s, uint32_t seed)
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

// FLAGS as an INT pushes them: bits 12-15 as the CPU keeps them.
uint16_t Machine::Hooks::pushed_flags(uint32_t flags) const
{
	flags &= 0xffff;
	if (setup.cpu == Cpu::i8086)
		flags |= 0xf000;
	else if (setup.cpu == Cpu::i286)
		flags &= ~0xf000u;
	return static_cast<uint16_t>(flags);
}

// A hardware interrupt between two instructions, when they are
// enabled.  What the last one read is checked before it is gone.
void Machine::Hooks::hardware_interrupt(uc_engine *uc)
{
	flush_split_read(uc);
	if (!(reg(uc, UC_X86_REG_EFLAGS) & IF))
		return;
	run.interrupts++;
	junk_below(uc, reg(uc, UC_X86_REG_SP), interrupt_frame, "a hardware interrupt");
}

void Machine::Hooks::on_code(uc_engine *uc, uint64_t address, uint32_t size, void *data)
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

std::string describe(const DosStart &setup)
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

Trace Machine::run(const Tail &tail, const DosStart &setup)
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
