// The command: one number in, that number out as the exit status.
//
// Everything declared here is portable and freestanding: it is compiled
// unchanged for every platform, with or without a C library.  The DOS
// image is 8086 assembly that does what this code does; the tests run the
// two side by side.
#ifndef ZETNUM_ZETNUM_H
#define ZETNUM_ZETNUM_H

#include <stdint.h>

#include "usage.h"

// Converts the decimal text at the start of `text` (after white space and one
// optional sign) into a number.  Never fails: no digits give 0, and a number
// too long for 32 bits wraps.
int32_t parse_decimal(const char *text);

// The command's entry, called once by the platform's start-up with the
// argument vector (entry 0 is the program's name).  Returns the status; the
// platform hands its low 8 bits to the parent.
int16_t zetnum_main(int16_t argc, char **argv);

// The exit status of a wrong argument count.
inline constexpr int16_t usage_status = ZETNUM_USAGE_STATUS;

// The count for zetnum_main() from a start-up that counts wider: far more
// arguments than 16 bits hold must not wrap around to a count that looks
// right.
inline constexpr int16_t argument_count(long count)
{
	return static_cast<int16_t>(count < INT16_MAX ? count : INT16_MAX);
}

// Platform service: writes `length` bytes of text to standard error in one
// call.  Each platform defines it; what the write reports is not the
// command's concern.
void write_stderr(const char *text, uint16_t length);

#endif
