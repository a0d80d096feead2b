// The command's entry: check the argument count, convert the one argument.
#include "zetnum.h"

#include "usage.h"

// Hosted text streams make the line feed what the system's line end is.
static const char usage_text[] = ZETNUM_USAGE_LINE_1 "\n" ZETNUM_USAGE_LINE_2 "\n";

int16_t zetnum_main(int16_t argc, char **argv)
{
	if (argc != 2) {
		write_stderr(usage_text, sizeof usage_text - 1);
		return usage_status;
	}
	return static_cast<int16_t>(parse_decimal(argv[1]));
}
