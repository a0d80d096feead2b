// The Windows start-up: the C runtime splits the UTF-16 command line into
// words (-municode, wmain), and this hands them to the core as bytes.
#include "../../src/zetnum.h"

#include <io.h>

// No wildcard expansion of the arguments: the number is taken as typed.
// The wide start-up reads the same switch.
extern "C" {
int _dowildcard = 0;
}

namespace
{

// A UTF-16 unit that is not ASCII becomes this byte: not white space, a
// sign or a digit to parse_decimal(), so that only ASCII digits count.
constexpr char not_ascii = '\x80';

// Narrows a word in place, one UTF-16 unit to one byte, with no code page:
// ASCII as it is, anything else not_ascii.  Byte i lands at or before unit
// i's first byte, so no unit is overwritten before it is read.
char *narrow(wchar_t *word)
{
	auto bytes = reinterpret_cast<char *>(word);
	size_t i = 0;
	for (; word[i]; i++)
		bytes[i] = word[i] < 0x80 ? static_cast<char>(word[i]) : not_ascii;
	bytes[i] = 0;
	return bytes;
}

} // namespace

void write_stderr(const char *text, uint16_t length)
{
	// The C runtime's text mode makes each line feed CR LF.  A failed
	// write changes nothing: the status says what happened.
	(void)!_write(2, text, length);
}

extern "C" int wmain(int argc, wchar_t **argv)
{
	// The vector the core gets: the program's name and, when it is the one
	// argument, the number, narrowed in place.  The core reads no other
	// word, and the number only then.
	char *words[] = {argc > 0 ? narrow(argv[0]) : nullptr,
			 argc == 2 ? narrow(argv[1]) : nullptr, nullptr};
	// The status is one byte, as on every other platform.
	return zetnum_main(argument_count(argc), words) & 0xff;
}
