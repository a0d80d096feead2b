#include "boot.h"

#include "batch.h"
#include "files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <iomanip>
#include <map>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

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

// A boot that has not written its floppy for this long is taken as hung
// and stopped; qemu then has a few seconds more to end.  Each case of a
// batch file writes its result there, so on a busy machine a slow boot
// goes on writing, while one that waits at a prompt such as "Abort, Retry,
// Ignore, Fail?" does not.
constexpr int idle_limit_seconds = 24;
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

// How qemu ended: its status (128 and the signal's number when a signal
// ended it), or -1 when it was stopped here; and when its floppy was last
// written, in seconds from its start.
struct QemuRun {
	int status;
	double seconds;
	double last_write;
};

// Runs qemu in `dir` until it ends by itself, or until its floppy has not
// been written for idle_limit_seconds.
QemuRun run_qemu(const fs::path &dir)
{
	using clock = std::chrono::steady_clock;
	const std::string command = "cd '" + dir.string() + "' && exec " + qemu + " >qemu.log 2>&1";
	[[maybe_unused]] const pid_t parent = getpid();
	const pid_t pid = fork();
	if (pid == 0) {
#ifdef __linux__
		// Killed with this thread, should the test end before it waited
		// for qemu: a qemu at a prompt would run on, spinning, forever.
		if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent)
			_exit(127);
#endif
		execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char *>(nullptr));
		_exit(127);
	}
	const auto start = clock::now();
	auto since = [&](clock::time_point t) {
		return std::chrono::duration<double>(t - start).count();
	};
	if (pid < 0)
		return {127, 0, 0};
	const fs::path floppy = dir / "floppy.img";
	auto written = fs::last_write_time(floppy);
	auto last_write = start;
	clock::time_point stopped{};
	int status = 0;
	while (waitpid(pid, &status, WNOHANG) == 0) {
		std::this_thread::sleep_for(std::chrono::milliseconds(100));
		const auto now = clock::now();
		std::error_code error;
		const auto time = fs::last_write_time(floppy, error);
		if (!error && time != written) {
			written = time;
			last_write = now;
		}
		if (stopped == clock::time_point{} &&
		    now - last_write > std::chrono::seconds(idle_limit_seconds)) {
			kill(pid, SIGTERM);
			stopped = now;
		} else if (stopped != clock::time_point{} &&
			   now - stopped > std::chrono::seconds(kill_after_seconds)) {
			kill(pid, SIGKILL);
		}
	}
	const int code = stopped != clock::time_point{} ? -1
			 : WIFEXITED(status)		? WEXITSTATUS(status)
							: 128 + WTERMSIG(status);
	return {code, since(clock::now()), since(last_write)};
}

} // namespace

const std::vector<DosKernel> &kernels()
{
	static const std::vector<DosKernel> all = [] {
		const std::map<std::string, fs::path> floppies = {{"FreeDos", ZETNUM_FREEDOS_IMAGE},
								  {"MsDos4", ZETNUM_MSDOS4_IMAGE}};
		std::vector<DosKernel> each;
		for (const BootedKernel &kernel : booted_kernels())
			each.push_back({kernel, floppies.at(kernel.name)});
		return each;
	}();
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

	const QemuRun run = run_qemu(dir);
	write_file(dir / "seconds.txt", std::to_string(run.seconds) + "\n");
	if (run.status == -1)
		ADD_FAILURE() << std::fixed << std::setprecision(1) << "The boot of "
			      << kernel.title << " did not end: its floppy was last written "
			      << run.last_write << " s after qemu started, and it was stopped "
			      << idle_limit_seconds << " s later, after " << run.seconds
			      << " s in all, where it takes about "
			      << boot_expected_seconds(kernel, boot.commands)
			      << " s. DOS waits, most likely at a prompt such as \"Abort, Retry, "
				 "Ignore, Fail?\" that nothing answers. The results in "
			      << dir << " show where.";
	else
		EXPECT_EQ(run.status, machine_done)
		    << "qemu did not run to the end of the batch file on " << kernel.title
		    << "; see " << (dir / "qemu.log");

	// What is missing stays missing, and the results' check says so.
	for (const auto &name : boot.results)
		shell(dir, "mcopy -n -i floppy.img ::" + name + " " + name + " >>mtools.log 2>&1");
}
