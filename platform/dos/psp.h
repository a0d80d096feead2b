// The Program Segment Prefix: the 256 bytes DOS puts in front of a .COM
// program, at offset 0 of its segment.
#ifndef ZETNUM_DOS_PSP_H
#define ZETNUM_DOS_PSP_H

#include <stdint.h>

struct psp {
	uint8_t header[0x80];
	uint8_t tail_length; // count byte of the command tail; DOS's word
	char tail[0x7f];     // the tail, normally ended by a CR
};

// Placed at offset 0 by the linker script.
extern struct psp psp;

#endif
