// Prints ZETNUM.COM's size and the instructions it takes, counted by the CPU
// emulator, for a few representative command tails.  Instruction counts do
// not depend on the machine's load, so runs can be compared as they are.
//
// Usage: dos_instructions [ZETNUM.COM]
#include "machine.h"

#include <cstdio>
#include <string>

int main(int argc, char **argv)
{
	const char *image = argc > 1 ? argv[1] : ZETNUM_COM;
	Machine machine(image);
	std::printf("%s: %zu bytes\n\n%-26s %12s %7s\n", image, machine.image_size(), "arguments",
		    "instructions", "status");
	const std::string tails[] = {
	    "", "3", "255", "-1", "\"12 34\"", "99999999999999999999", "3 4", std::string(125, '9'),
	};
	auto row = [&](const std::string &tail, const DosStart &setup, const char *how) {
		Trace run = machine.run(tail_of(tail), setup);
		std::string shown =
		    tail.size() > 24 ? std::to_string(tail.size()) + " digits" : tail;
		if (shown.empty())
			shown = "(none)";
		std::printf("%-26s %12llu %7d%s%s\n", (shown + how).c_str(),
			    static_cast<unsigned long long>(run.instructions), run.status,
			    run.fault.empty() ? "" : ("  fault: " + run.fault).c_str(),
			    run.critical_errors ? ("  (" + std::to_string(run.critical_errors) +
						   (run.critical_errors == 1 ? " int 24h call)"
									     : " int 24h calls)"))
						      .c_str()
						: "");
	};
	for (const auto &tail : tails)
		row(tail, {}, "");
	// The usage path on a device that fails: the handler's instructions too,
	// once a byte on DOS 2, once from DOS 3.1 on; on FreeDOS, once a byte
	// on a device whose reads fail, as AUX with no serial port.
	const DeviceError off_line = {}, no_port = {DeviceError::no_serial_port, false, true,
						    DeviceError::data, DeviceError::read};
	const struct {
		Dos dos;
		DeviceError error;
		const char *how;
	} failing[] = {
	    {Dos::v2, off_line, ", off line, DOS 2"},
	    {Dos::v4, off_line, ", off line, DOS 4"},
	    {Dos::freedos, off_line, ", off line, FreeDOS"},
	    {Dos::freedos, no_port, ", AUX, FreeDOS"},
	};
	for (const auto &f : failing) {
		DosStart setup;
		setup.dos = f.dos;
		setup.standard_error = Stderr::failing;
		setup.error = f.error;
		row("", setup, f.how);
	}
	return 0;
}
