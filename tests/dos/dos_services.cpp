// The model of each DOS (dos_facts.h) as the program meets it: the loader's
// stack, int 21h functions 25h, 40h and 4Ch with what DOS and interrupts
// leave on the caller's stack during them, the critical errors that a
// failing device raises from inside function 40h and what each answer to
// them makes of the write; any other DOS call fails the run.
#include "machine_hooks.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <stdexcept>

namespace
{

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

} // namespace

DosStart DosStart::loaded(Dos dos, uint32_t paragraphs)
{
	DosStart setup;
	setup.dos = dos;
	setup.paragraphs = paragraphs;
	uint32_t end = paragraphs * 16, below = dos_facts(dos).sp_below_end;
	setup.sp = static_cast<uint16_t>(end < below ? 0 : std::min(end - below, 0xfffeu));
	return setup;
}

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

// What the loader leaves below the image's SP: the zero word at SP, for
// a RET to int 20h at the PSP's start, then its far return to the
// entry, with interrupts enabled.
void Machine::Hooks::load_stack(uc_engine *uc)
{
	const uint8_t zero[2] = {};
	uint32_t sp = setup.sp, push = dos_facts(setup.dos).entry_push;
	uint32_t size = sp == 0xffff ? 1 : 2;
	stack_write(uc, sp + size, zero, size, false, "the loader's zero word");
	junk_below(uc, sp, push, "the loader's jump to the entry");
	junk_below(uc, sp - push, interrupt_frame, "a hardware interrupt before the entry");
}

// MS-DOS saves the caller's state on the caller's stack, and a
// hardware interrupt may strike before it moves to its own: junk for
// the program, wherever SP is, as deep as that DOS goes for the
// function in AH.
void Machine::Hooks::dos_frame_junk(uc_engine *uc)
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
	junk_below(uc, sp - dos_frame, entry - dos_frame, "DOS's int 21h entry under its frame");
	junk_below(uc, sp - entry, interrupt_frame, "a hardware interrupt under DOS's frame");
}

// AH of the critical error the failing device makes on this DOS, for
// the request that failed.
uint32_t Machine::Hooks::critical_ah() const
{
	const DosFacts &facts = dos_facts(setup.dos);
	const DeviceError &e = setup.error;
	if (!e.disk)
		return critical.request == DeviceError::read ? facts.read_ah : facts.device_ah;
	return (facts.area ? uint32_t{e.area} << 1 : 0) | (e.write ? 1 : 0) |
	       (e.area == DeviceError::data ? facts.data_allowed : facts.system_allowed);
}

// DOS raises int 24h from inside function 40h, under its frame on the
// caller's stack; the handler returns to dos_resume.  The first time
// in a call, the frame holds the caller's registers from the int 21h;
// for the next failing request, DOS raises it there again.
void Machine::Hooks::raise_critical_error(uc_engine *uc, uint16_t count)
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
void Machine::Hooks::next_request(uc_engine *uc)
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
void Machine::Hooks::return_from_write(uc_engine *uc, uint16_t ax, bool carry)
{
	uint32_t sp = critical.caller_sp;
	uint8_t frame[dos_frame];
	uc_mem_read(uc, base + ((sp - dos_frame) & 0xffff), frame, sizeof frame);
	auto word = [&](int i) { return uint32_t{frame[2 * i]} | uint32_t{frame[2 * i + 1]} << 8; };
	const int ids[] = {UC_X86_REG_AX, UC_X86_REG_BX, UC_X86_REG_CX, UC_X86_REG_DX,
			   UC_X86_REG_SI, UC_X86_REG_DI, UC_X86_REG_BP, UC_X86_REG_DS,
			   UC_X86_REG_ES, UC_X86_REG_IP, UC_X86_REG_CS};
	for (int i = 0; i < static_cast<int>(std::size(ids)); i++)
		set_reg(uc, ids[i], word(i));
	set_reg(uc, UC_X86_REG_AX, ax);
	set_reg(uc, UC_X86_REG_EFLAGS, (word(11) & ~CF) | (carry ? CF : 0));
	set_reg(uc, UC_X86_REG_SP, sp);
}

void Machine::Hooks::enter_critical_error_handler(uc_engine *uc)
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
		setup.error.code > highest ? DeviceError::general_failure : setup.error.code);
	set_reg(uc, UC_X86_REG_BP, dos_segment);
	for (int id : {UC_X86_REG_SI, UC_X86_REG_BX, UC_X86_REG_CX, UC_X86_REG_DX, UC_X86_REG_DS,
		       UC_X86_REG_ES})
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
Machine::Hooks::Answer Machine::Hooks::taken(uint32_t answer) const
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
void Machine::Hooks::critical_error_answered(uc_engine *uc)
{
	critical.active = false;
	run.critical_errors++;
	uint32_t sp = critical.caller_sp, expected = sp - dos_frame;
	if (reg(uc, UC_X86_REG_SP) != expected) {
		fault(uc, "returns from int 24h with SP " + hex(reg(uc, UC_X86_REG_SP)) + ", not " +
			      hex(expected));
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
		fault(uc, "answers " + std::to_string(answer) + error + ", which does not take it");
		return;
	}
	const Answer took = taken(answer);
	switch (took) {
	case retry:
		fault(uc, "answers " + std::to_string(answer) + error +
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

void Machine::Hooks::int21(uc_engine *uc)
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
				fault(uc, "the default critical-error handler would prompt");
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

void Machine::Hooks::on_interrupt(uc_engine *uc, uint32_t number, void *data)
{
	auto *self = static_cast<Hooks *>(data);
	Trace &run = self->run;
	if (self->critical.active) {
		if (number == dos_resume_trap && reg(uc, UC_X86_REG_CS) == dos_segment)
			self->critical_error_answered(uc);
		else
			self->fault(uc, "calls int " + hex(number) + " from its int 24h handler");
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
