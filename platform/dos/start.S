/*
 * ZETNUM.COM's entry.  DOS jumps here, at offset 100h, with CS, DS, ES and
 * SS at the PSP's segment and SP at the end of the memory block that it gave
 * the program, which may be far less than 64 KiB.  Nothing else is
 * promised: not the other registers, not the direction flag.
 */
#include "dos.h"
#include "stack_need.h"
#include "usage.h"

/*
 * What the stack may need below the SP that DOS gave, at its deepest:
 * STACK_NEED.  Its terms and the basis of each are stack_need.h's alone;
 * the kernel tier measures the image on each kernel and fails when they
 * do not cover it (tests/dos/kernel/README.md).  The check below refuses
 * to run with less.  The image's size does not depend on it: the check
 * compares SP with a 16-bit immediate.
 */
	.section .text.start, "ax"
	.globl	_start
_start:
	/*
	 * The image's first byte is a CR, where a command tail that runs to the
	 * end of the PSP finds its end (args.S).  As an instruction with the
	 * next two it is OR AX, 90C0h, which harms nothing.  In a block of 32
	 * paragraphs MS-DOS 2.0 puts SP at FFh and its zero word on that CR:
	 * then they are ADD AL, AL and NOP, and the check below refuses.
	 */
	.byte	CR, 0xc0, NOP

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
