// The memory rules: what of the address space a DOS program may read and
// write, and what DOS and interrupts write on its stack.  The image may
// write the command tail and its own stack, between its end and the SP
// that DOS gave; read the tail, its image, and of its stack only what it
// wrote itself and has not popped.
#include "machine_hooks.h"

// What the program popped is gone: an interrupt may strike at any time
// and write its frame there.
void Machine::Hooks::forget_below_sp(uint32_t sp)
{
	for (; last_sp < sp; last_sp++)
		stored[last_sp] = 0;
	last_sp = sp;
}

// Between the image and SP: the stack that is the program's own.
bool Machine::Hooks::in_stack(uint32_t from, uint32_t end) const
{
	return from >= image_end && end <= setup.sp;
}

// Writes `size` bytes on the stack just below `top`, as DOS or an
// interrupt does: the program may read them only when `readable`.
// Over the image, the emulator's translations of it are dropped.
void Machine::Hooks::stack_write(uc_engine *uc, uint32_t top, const uint8_t *bytes, uint32_t size,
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

void Machine::Hooks::junk_below(uc_engine *uc, uint32_t top, uint32_t size, const char *what)
{
	std::vector<uint8_t> bytes(size);
	for (auto &b : bytes)
		b = static_cast<uint8_t>(random());
	stack_write(uc, top, bytes.data(), size, false, what);
}

void Machine::Hooks::on_write(uc_engine *uc, uc_mem_type, uint64_t address, int size, int64_t,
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
		self->fault(uc,
			    "writes to " + hex(address) + " (segment offset " + hex(from) + ")");
	}
}

// The tail and the image, and of the stack only what it wrote itself
// and is still at or above SP: below SP, an interrupt may strike at any
// time.  Nothing of DOS's data in the PSP, nothing at or above the SP
// DOS gave, nothing DOS left on the stack.
void Machine::Hooks::check_read(uc_engine *uc, uint64_t address, uint64_t from, uint64_t end,
				uint32_t sp)
{
	bool ok = address >= base && from >= tail_start && end <= image_end;
	if (!ok && address >= base && from >= sp &&
	    in_stack(static_cast<uint32_t>(from), static_cast<uint32_t>(end))) {
		ok = true;
		for (auto at = static_cast<uint32_t>(from); at < end; at++)
			ok = ok && stored[at];
	}
	if (!ok)
		fault(uc, "reads what is not its own at " + hex(address) + " (segment offset " +
			      hex(from) + ")");
}

void Machine::Hooks::flush_split_read(uc_engine *uc)
{
	if (split) {
		split = false;
		check_read(uc, split_at, split_at - base, split_at - base + 2, split_sp);
	}
}

void Machine::Hooks::on_read(uc_engine *uc, uc_mem_type, uint64_t address, int size, int64_t,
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

bool Machine::Hooks::on_invalid(uc_engine *uc, uc_mem_type, uint64_t address, int, int64_t,
				void *data)
{
	static_cast<Hooks *>(data)->fault(uc, "touches unmapped memory at " + hex(address));
	return false;
}
