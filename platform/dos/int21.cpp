// DOS services, through int 21h.
#include "../../src/zetnum.h"
#include "dos.h"

// Function 40h, write to a handle; handle 2 is standard error.  DOS writes
// the bytes as they are, so the text carries its own CR LF.
void write_stderr(const char *text, uint16_t length)
{
	asm volatile("mov $0x40, %%ah\n\t"
		     "mov $2, %%bx\n\t"
		     "int $0x21"
		     :
		     : "c"(length), "d"(text)
		     : "ax", "bx", "memory", "cc");
}

// Function 4Ch, terminate with a return code in AL.
void dos_exit(uint8_t status)
{
	asm volatile("mov $0x4c, %%ah\n\tint $0x21" : : "a"(status));
	__builtin_unreachable();
}
