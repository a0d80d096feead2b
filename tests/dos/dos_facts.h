// What each DOS does that ZETNUM.COM can meet, on the test side: the rows
// of the emulator's model of each DOS (machine.h), from their published
// sources, and what the kernel tier expects of the kernels it boots in
// qemu (kernel/), where it checks the model's rows of those kernels too.
// Every such figure stands here once; the model and the kernel tier read
// it from here.  The image's own stack budget is platform/dos/stack_need.h,
// which no test reads: the kernel tier checks it from the built image.
#ifndef ZETNUM_TESTS_DOS_DOS_FACTS_H
#define ZETNUM_TESTS_DOS_DOS_FACTS_H

#include <cstdint>
#include <string>
#include <vector>

// Which DOS answers.  Every one has int 21h function 25h; from 2.0 on,
// functions 40h and 4Ch too, which DOS 1 returns from with AL = 0.
enum class Dos {
	v1,	    // MS-DOS 1.25
	v2,	    // MS-DOS 2.0
	v4,	    // MS-DOS 4.0
	freedos,    // the FreeDOS kernel, build 2040, built for the 8086
	freedos386, // the same kernel built for the 386
};

// What every DOS keeps on the caller's stack during int 21h: the
// interrupt's FLAGS, CS and IP, then the caller's AX, BX, CX, DX, SI, DI,
// BP, DS and ES.
constexpr uint16_t dos_frame = 24;
// Under it, on a critical error: the FLAGS, CS and IP of DOS's int 24h.
constexpr uint16_t critical_frame = 6;
// Error 5, access denied: what a write to a disk that "fail" ended reports
// in AX on every DOS (MS-DOS 4.0's SYS_RET_ERR, function 59h then telling
// 53h; FreeDOS's DE_ACCESS where its FAT or a directory failed).
constexpr uint16_t failed_disk_call = 5;

// What each DOS does that the program can meet, from its published sources
// (microsoft/MS-DOS, FDOS/kernel): one row a DOS, in dos_facts().
struct DosFacts {
	const char *name;
	bool handles; // functions 40h and 4Ch
	// int 21h on the caller's stack: every DOS keeps its frame (dos_frame)
	// there for the whole call, and raises int 24h right under it.  How
	// deep below the caller's SP each function the program calls goes
	// there, frame included, before that DOS moves to a stack of its own
	// (or, for FreeDOS's function 25h, for the whole call).
	struct Depths {
		uint16_t set_vector, write, exit; // functions 25h, 40h and 4Ch
	} entry;
	// The loader: SP is the block's end less this, a zero word is stored
	// there once the image is in, and the far return to the entry (or the
	// entry's registers) goes this far below it, with interrupts enabled.
	uint16_t sp_below_end, entry_push;
	// AH of a critical error: a cooked character device's failed write or
	// output status, and the bits a disk error adds, in a file's data and
	// in the FAT or a directory (3 fail allowed, 4 retry, 5 ignore).
	// area: whether bits 1 and 2 say where on the disk.
	uint8_t device_ah, data_allowed, system_allowed;
	bool area;
	// The answers it takes: 0 to 2, and 3 (fail) from 3.1 on, which then
	// also turn an answer that AH does not allow into fail, and a fail it
	// does not allow into abort.
	bool fail;
	// What a write to a character device that "fail" ended returns in AX
	// with CF set; a disk's is failed_disk_call on every DOS.
	uint16_t failed_call;
	// Before a cooked write to a character device, MS-DOS 4.0 asks the
	// device's output status once; a failure there raises int 24h, and
	// any answer but retry and abort goes on to the write.
	bool output_status;
	// Before each byte of a cooked write to a character device, FreeDOS
	// checks it for a break with a non-destructive read; a failure there
	// raises int 24h with AH `read_ah`, and any answer but retry and abort
	// goes on to the byte.  0: no such read.
	uint8_t read_ah;
	// On a disk, "fail" in a file's data ends the write with CF clear and
	// the bytes before the failing sector in AX, not with an error.
	bool short_write;
	// The highest driver error code it passes to int 24h in DI; above it,
	// general failure.
	uint8_t highest_code;
};
const DosFacts &dos_facts(Dos dos);

// A kernel that the kernel tier boots in qemu (kernel/README.md), and what
// it expects of it there.
struct BootedKernel {
	std::string name; // a test name's last part: FreeDos, MsDos4
	std::string title;
	// Its row in dos_facts(): PROBE.COM's depths on the booted kernel
	// must be the row's (StackNeedCoversEveryCall).
	Dos dos;
	// Its other builds, which the tier cannot boot: the image's stack
	// budget must hold what their rows push more (StackNeedCoversTheImage).
	std::vector<Dos> other_builds;
	// About how long a boot takes in qemu under TCG: to boot, run an empty
	// batch file and end, and more for each command that a batch file runs
	// and checks; for a hung boot's message, and IRQ.COM's time.  Each boot
	// writes what it took to seconds.txt in its folder.
	double boot_seconds, command_seconds;
	// The int 24h calls that each byte of a write to AUX raises, with no
	// serial port: FreeDOS reads the device before each byte (its break
	// check, DosFacts::read_ah) and the read fails; MS-DOS 4.00 raises none.
	int aux_calls_per_byte;
	// One write to WFAULT$ (kernel/wfault.S), on which every write fails
	// with "write fault", its int 24h handler answering "fail": the int 24h
	// calls it raises, and the write requests the device is given.  An
	// "ignore" would make DOS go on, one request a byte.
	int write_fault_calls, write_fault_requests;
};

// The kernels of the kernel tier, each test runs on each.
const std::vector<BootedKernel> &booted_kernels();

#endif
