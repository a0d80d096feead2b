/*
 * ZETNUM.COM's entry.  DOS jumps here, at offset 100h, with CS, DS, ES and
 * SS at the PSP's segment and SP at the end of the memory block that it gave
 * the program, which may be far less than 64 KiB.  Nothing else is
 * promised: not the other registers, not the direction flag.
 */
#include "dos.h"
#include "usage.h"

/*
 * What the stack may need below the SP that DOS gave, at its deepest: the
 * usage text's write, int 21h function 40h, on a device that fails.
 *    2  the program's own: the call of split_tail (zetnum_main's usage
 *       path calls nothing; split_tail's push and parse_decimal's call
 *       are never under a DOS call)
 *   24  DOS's frame on the caller's stack during int 21h: the interrupt's
 *       FLAGS, CS and IP, then the caller's AX, BX, CX, DX, SI, DI, BP,
 *       DS and ES, which MS-DOS saves there
 *    6  the critical error: DOS goes back to that stack and raises int 24h
 *       there, whose FLAGS, CS and IP the handler returns through; the
 *       handler itself pushes nothing (int21.S)
 *   36  a hardware interrupt arriving meanwhile, with what its BIOS
 *       handler pushes on the stack it finds: the keyboard's takes the
 *       interrupt's 6 bytes, 16 for the eight registers it saves, 6 for
 *       its call of int 15h and 8 for a resident program's hook on that
 * The exit call needs 60 of them (24 and 36), the conversion 40.
 */
#define STACK_NEED 68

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
