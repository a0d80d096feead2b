// The argument vector, formed from the PSP's command tail.
#ifndef ZETNUM_DOS_ARGS_H
#define ZETNUM_DOS_ARGS_H

#include <stdint.h>

// Room for the name, every word a 127-byte tail can hold, and the null entry.
inline constexpr int max_args = 1 + 64 + 1;

// Splits the command tail into words, in place, and fills `argv` with the
// program's name, the words and a null entry.  Returns the count.
int16_t split_tail(char **argv);

#endif
