// DOS services, through int 21h.
#include "../../src/zetnum.h"
#include "dos.h"

// Function 40h, write to a handle; handle 2 is standard error.  DOS writes
// the bytes as they are, so the text carries its own CR LF.
void write_stderr(const char *text, uint16_t length)
{
	uint16_t ax = 0x4000;
	asm volatile("int $0x21" : "+a"(ax) : "b"(2), "c"(length), "d"(text) : "memory", "cc");
}

// Function 4Ch, terminate with a return code in AL.
void dos_exit(uint8_t status)
{
	asm volatile("mov $0x4c, %%ah\n\tint $0x21" : : "a"(status));
	__builtin_unreachable();
}
