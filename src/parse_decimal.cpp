// Lenient decimal conversion, independent of locale and character set
// tables: only the six C white-space bytes and the ASCII digits count.
#include "zetnum.h"

static bool is_space(unsigned char c)
{
	return c == ' ' || (c >= '\t' && c <= '\r');
}

int32_t parse_decimal(const char *text)
{
	auto p = reinterpret_cast<const unsigned char *>(text);

	while (is_space(*p))
		p++;

	bool negative = false;
	if (*p == '+' || *p == '-')
		negative = *p++ == '-';

	// Unsigned, so that overflow wraps instead of being undefined.
	uint32_t value = 0;
	for (unsigned digit; (digit = *p - unsigned{'0'}) < 10; p++)
		value = value * 10 + digit;

	if (negative)
		value = -value;
	return static_cast<int32_t>(value);
}
