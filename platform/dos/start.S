/*
 * ZETNUM.COM's entry.  DOS jumps here, at offset 100h, with CS, DS, ES and
 * SS at the PSP's segment and SP at the end of the memory block that it gave
 * the program, which may be far less than 64 KiB.  Nothing else is
 * promised: not the other registers, not the direction flag.
 */
#include "dos.h"
#include "usage.h"

/*
 * What the stack may need below the SP that DOS gave: two nested calls,
 * DOS's frame on the caller's stack during int 21h (the interrupt's 6 bytes
 * and the 18 of the registers it saves), and room for a hardware
 * interrupt's handler that arrives meanwhile.
 */
#define STACK_NEED 64

	.section .text.start, "ax"
	.globl	_start
_start:
	/*
	 * The image's first byte is a CR, where a command tail that runs to the
	 * end of the PSP finds its end (args.S).  As an instruction it is
	 * OR AX, 0, which harms nothing.
	 */
	.byte	CR
	.word	0

	cld				/* the string instructions count up */

	/*
	 * With too little memory to run, DOS's frame could land on the image's
	 * end: end at once with the usage status, and write nothing.
	 */
	mov	$ZETNUM_USAGE_STATUS, %al
	cmp	$image_end + STACK_NEED, %sp
	jb	dos_exit

	call	split_tail		/* runs on into zetnum_main: AL = status */
	/* and on into dos_exit (dos.ld) */
	.globl	start_end
start_end:

	.section .note.GNU-stack, "", @progbits
