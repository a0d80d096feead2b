// The int 21h services the program uses.
#ifndef ZETNUM_DOS_DOS_H
#define ZETNUM_DOS_DOS_H

#include <stdint.h>

[[noreturn]] void dos_exit(uint8_t status);

#endif
