// Real DOS kernels, booted in qemu-system-i386 from a copy of a floppy in
// this folder (README.md): FreeDOS and MS-DOS 4.00.  mtools puts the files a
// test needs on the copy, with an AUTOEXEC.BAT that calls the test's batch
// file and then ends the machine with LAUNCH Q, and reads the batch file's
// results back after qemu ended.
#ifndef ZETNUM_TESTS_DOS_KERNEL_BOOT_H
#define ZETNUM_TESTS_DOS_KERNEL_BOOT_H

#include "dos_facts.h"

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// A kernel of the tier: what the tier expects of it (dos_facts.h), and the
// floppy it boots from.
struct DosKernel : BootedKernel {
	std::filesystem::path floppy;
};

// Both kernels of the tier.
const std::vector<DosKernel> &kernels();

// GoogleTest prints a kernel by its title.
void PrintTo(const DosKernel &kernel, std::ostream *out);

// One boot.  Its batch file is RUN.BAT; `files` go on the floppy beside it,
// ZETNUM.COM, LAUNCH.COM and the status batch file (batch.h); `config_sys`,
// when given, is added to the floppy's CONFIG.SYS (FreeDOS's has its shell
// and buffers; MS-DOS's floppy has none, and this is all of it).
// `commands` is how many commands the batch file runs and checks, for the
// time that a failure says the boot takes; `results` are the files copied out of the floppy
// into the boot's folder afterwards.
struct Boot {
	std::string run_bat;
	int commands = 0;
	std::vector<std::string> results;
	std::vector<std::filesystem::path> files;
	std::optional<std::string> config_sys;
};

// The seconds that a boot of `commands` commands on `kernel` takes, about.
double boot_expected_seconds(const DosKernel &kernel, int commands);

// Boots `kernel` in the fresh folder `dir` (emptied first) and copies the
// results into it.  A qemu that did not start or not end through LAUNCH Q,
// and a boot that stopped writing its floppy and was stopped (boot.cpp),
// fail the test; a missing
// result stays missing, for the caller's check to name.
void boot(const DosKernel &kernel, const std::filesystem::path &dir, const Boot &boot);

#endif
