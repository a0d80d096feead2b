#include "boot.h"

#include "batch.h"
#include "files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <sys/wait.h>

#ifndef ZETNUM_COM
#error "ZETNUM_COM must name the DOS image"
#endif
#ifndef ZETNUM_LAUNCH_COM
#error "ZETNUM_LAUNCH_COM must name the launcher"
#endif
#ifndef ZETNUM_FREEDOS_IMAGE
#error "ZETNUM_FREEDOS_IMAGE must name the unpacked FreeDOS floppy"
#endif
#ifndef ZETNUM_MSDOS4_IMAGE
#error "ZETNUM_MSDOS4_IMAGE must name the unpacked MS-DOS 4.00 floppy"
#endif
#ifndef ZETNUM_DEBUG_EXIT_VALUE
#error "ZETNUM_DEBUG_EXIT_VALUE must be what LAUNCH Q writes to isa-debug-exit"
#endif

namespace fs = std::filesystem;

namespace
{

// What a boot may take beyond its expected time, under a busy machine,
// before it counts as hung.  timeout(1) gives qemu a few seconds more after
// its TERM, within the 30 s that a hung boot may cost.
constexpr int boot_slack_seconds = 24;
constexpr int kill_after_seconds = 4;

// qemu's isa-debug-exit ends qemu with the value written to it, so.
constexpr int machine_done = (ZETNUM_DEBUG_EXIT_VALUE << 1) | 1;

// No network, no serial or parallel port (so that AUX fails on FreeDOS,
// with a device error), and a VGA that nothing displays; TCG, the same on every host.  The floppy
// is the only disk.
const std::string qemu = "qemu-system-i386 -nodefaults -machine pc,accel=tcg -m 16 "
			 "-display none -vga std -nic none -serial none -parallel none "
			 "-no-reboot -drive if=floppy,index=0,format=raw,file=floppy.img "
			 "-boot order=a -device isa-debug-exit,iobase=0xf4,iosize=0x04";

// The status of a shell command, or -1 when it did not end by itself.
int shell(const fs::path &dir, const std::string &command)
{
	int status = std::system(("cd '" + dir.string() + "' && " + command).c_str());
	return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

const std::vector<DosKernel> &kernels()
{
	// Measured in qemu under TCG (HACKING.md, Figures).
	static const std::vector<DosKernel> all = {
	    {"FreeDos", "FreeDOS (kernel build 2040, FreeCOM)", ZETNUM_FREEDOS_IMAGE, 1.2, 0.11},
	    {"MsDos4", "MS-DOS 4.00", ZETNUM_MSDOS4_IMAGE, 0.5, 0.06},
	};
	return all;
}

void PrintTo(const DosKernel &kernel, std::ostream *out)
{
	*out << kernel.title;
}

double boot_expected_seconds(const DosKernel &kernel, int commands)
{
	return kernel.boot_seconds + commands * kernel.command_seconds;
}

int boot_limit_seconds(const DosKernel &kernel, int commands)
{
	return static_cast<int>(std::ceil(boot_expected_seconds(kernel, commands))) +
	       boot_slack_seconds;
}

void boot(const DosKernel &kernel, const fs::path &dir, const Boot &boot)
{
	fs::remove_all(dir);
	fs::create_directories(dir);
	fs::copy_file(kernel.floppy, dir / "floppy.img");
	std::vector<fs::path> files = {ZETNUM_COM, ZETNUM_LAUNCH_COM};
	files.insert(files.end(), boot.files.begin(), boot.files.end());
	std::string names = "AUTOEXEC.BAT RUN.BAT " + std::string(status_batch_name);
	for (const auto &file : files) {
		fs::copy_file(file, dir / file.filename(), fs::copy_options::overwrite_existing);
		names += " '" + file.filename().string() + "'";
	}
	Batch autoexec;
	autoexec << "@ECHO OFF"
		 << "CALL RUN.BAT"
		 << "LAUNCH Q";
	write_file(dir / "AUTOEXEC.BAT", autoexec.text);
	write_file(dir / "RUN.BAT", boot.run_bat);
	write_file(dir / status_batch_name, status_batch());
	if (boot.config_sys) {
		// The floppy's own, if it has one, then the test's lines.
		shell(dir, "mcopy -n -i floppy.img ::CONFIG.SYS CONFIG.SYS >>mtools.log 2>&1");
		std::string config =
		    fs::exists(dir / "CONFIG.SYS") ? read_file(dir / "CONFIG.SYS") : "";
		write_file(dir / "CONFIG.SYS", config + *boot.config_sys);
		names += " CONFIG.SYS";
	}
	ASSERT_EQ(shell(dir, "mcopy -o -i floppy.img " + names + " :: >>mtools.log 2>&1"), 0)
	    << "mcopy could not write the floppy; see " << (dir / "mtools.log");

	const int limit = boot_limit_seconds(kernel, boot.commands);
	auto start = std::chrono::steady_clock::now();
	int status = shell(dir, "timeout -k " + std::to_string(kill_after_seconds) + " " +
				    std::to_string(limit) + " " + qemu + " >qemu.log 2>&1");
	std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
	write_file(dir / "seconds.txt", std::to_string(took.count()) + "\n");
	if (status == 124 || status == 137)
		ADD_FAILURE() << std::fixed << std::setprecision(1) << "The boot of "
			      << kernel.title << " did not end: stopped after " << took.count()
			      << " s, its limit " << limit << " s, where it takes about "
			      << boot_expected_seconds(kernel, boot.commands)
			      << " s. DOS waits, most likely at a prompt such as \"Abort, Retry, "
				 "Ignore, Fail?\" that nothing answers. The results in "
			      << dir << " show where.";
	else
		EXPECT_EQ(status, machine_done)
		    << "qemu did not run to the end of the batch file on " << kernel.title
		    << "; see " << (dir / "qemu.log");

	// What is missing stays missing, and the results' check says so.
	for (const auto &name : boot.results)
		shell(dir, "mcopy -n -i floppy.img ::" + name + " " + name + " >>mtools.log 2>&1");
}
