#include "dos_facts.h"

namespace
{

// FreeDOS 2040's int 21h on the caller's stack, built for the 8086, as the
// kernel tier measures it (PROBE.COM), and what its 386 builds push more
// right under the frame (Protect386Registers in its hdr/stacks.inc).
constexpr DosFacts::Depths freedos_entry = {38, 34, 34};
constexpr uint16_t freedos_386 = 6;

// The same kernel built for the 386: its 8086 build's row, each function
// freedos_386 deeper.
constexpr DosFacts built_for_386(DosFacts facts)
{
	facts.name = "FreeDOS (386)";
	for (uint16_t *depth : {&facts.entry.set_vector, &facts.entry.write, &facts.entry.exit})
		*depth += freedos_386;
	return facts;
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
	// call of save_world (DISP.ASM), 26 bytes, as the kernel tier measures
	// on 4.00; int 24h goes at user_SP, under the frame (CTRLC.ASM).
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
	// halves of EAX, ECX and EDX with Borland or Microsoft C (freedos_386
	// bytes, 8 at the deepest, each pushed as 32 bits and popped as 16;
	// built with Watcom, FS and GS, 4).  Functions above 0Ch call
	// dos_crit_sect, which pushes AX and calls int 2Ah (10
	// bytes), before it moves to a stack of its own; function 25h calls it
	// too, then runs int21_syscall's C code on the caller's stack, as deep
	// as the kernel tier measures on the 8086 build.  CriticalError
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
	static constexpr DosFacts freedos = {.name = "FreeDOS",
					     .handles = true,
					     .entry = freedos_entry,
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
					     .highest_code = 0xff};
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
	    freedos,
	    built_for_386(freedos),
	};
	return facts[static_cast<int>(dos)];
}

const std::vector<BootedKernel> &booted_kernels()
{
	// The boots' seconds as measured in qemu under TCG on an idle machine.
	static const std::vector<BootedKernel> all = {
	    {.name = "FreeDos",
	     .title = "FreeDOS (kernel build 2040, FreeCOM)",
	     .dos = Dos::freedos,
	     .other_builds = {Dos::freedos386},
	     .boot_seconds = 1.2,
	     .command_seconds = 0.11,
	     .aux_calls_per_byte = 1,
	     .write_fault_calls = 1,
	     .write_fault_requests = 1},
	    {.name = "MsDos4",
	     .title = "MS-DOS 4.00",
	     .dos = Dos::v4,
	     .other_builds = {},
	     .boot_seconds = 0.5,
	     .command_seconds = 0.06,
	     .aux_calls_per_byte = 0,
	     .write_fault_calls = 1,
	     .write_fault_requests = 1},
	};
	return all;
}
