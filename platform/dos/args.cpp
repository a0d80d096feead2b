// Words are separated by blanks and tabs; a stretch in double quotes is one
// word with its quotes removed ("12 34" is 12 34, 1"2"3 is 123, "" is an
// empty word).  There is no escape character: DOS paths are full of
// backslashes.
#include "args.h"
#include "psp.h"

static char program_name[] = "ZETNUM";

static bool is_blank(char c)
{
	return c == ' ' || c == '\t';
}

int16_t split_tail(char **argv)
{
	// The tail ends at its first CR, at the count byte's word, or at the
	// end of the PSP, whichever comes first: no count byte makes us read
	// past offset FFh.
	const char *in = psp.tail;
	const char *end =
	    in + (psp.tail_length < sizeof psp.tail ? psp.tail_length : sizeof psp.tail);
	for (const char *p = in; p < end; p++)
		if (*p == '\r')
			end = p;

	// The words are written one byte behind the text they come from,
	// starting over the count byte, so even a word that fills the tail
	// has room for its terminating NUL inside the PSP.
	char *out = reinterpret_cast<char *>(&psp.tail_length);

	char **arg = argv;
	*arg++ = program_name;
	for (;;) {
		while (in < end && is_blank(*in))
			in++;
		if (in == end)
			break;
		*arg++ = out;
		for (bool quoted = false; in < end && (quoted || !is_blank(*in)); in++) {
			if (*in == '"')
				quoted = !quoted;
			else
				*out++ = *in;
		}
		*out++ = '\0';
	}
	*arg = nullptr;
	return static_cast<int16_t>(arg - argv);
}
