// The command's entry: check the argument count, convert the one argument.
#include "zetnum.h"

// DOS writes bytes as they are, so its build asks for the CR LF itself;
// hosted text streams translate the plain line feed where they need to.
#ifdef ZETNUM_CRLF
#define EOL "\r\n"
#else
#define EOL "\n"
#endif

static const char usage_text[] =
    "Usage: ZETNUM number" EOL "Returns the specified number as errorlevel (exit code)" EOL;

int16_t zetnum_main(int16_t argc, char **argv)
{
	if (argc != 2) {
		write_stderr(usage_text, sizeof usage_text - 1);
		return usage_status;
	}
	return static_cast<int16_t>(parse_decimal(argv[1]));
}
