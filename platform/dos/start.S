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
 * usage text's write, int 21h function 40h, on FreeDOS's 386 builds.
 *    2  the program's own: the call of split_tail (zetnum_main's usage
 *       path calls nothing; split_tail's push and parse_decimal's call
 *       are never under a DOS call)
 *   24  DOS's frame on the caller's stack during int 21h: the interrupt's
 *       FLAGS, CS and IP, then the caller's AX, BX, CX, DX, SI, DI, BP,
 *       DS and ES, which every DOS saves there
 *   10  FreeDOS's 386 entry under it, with interrupts enabled, before it
 *       moves to a stack of its own: 6 for the upper halves of EAX, EBX
 *       and EDX, then 4 for its call of end_dos_crit_sect, which pushes
 *       AX before int 2Ah
 *   36  a hardware interrupt arriving there, with what its BIOS handler
 *       pushes on the stack it finds: the keyboard's takes the
 *       interrupt's 6 bytes, 16 for the eight registers it saves, 6 for
 *       its call of int 15h and 8 for a resident program's hook on that;
 *       or int 2Ah there and a resident program's hook on it
 * 72 = 2 + 24 + 10 + 36.  A critical error needs less on every DOS: it
 * raises int 24h under the frame, whose FLAGS, CS and IP (6) the handler
 * returns through, and the handler pushes nothing (int21.S), so 2 + 24 +
 * 6 + 36 = 68 with an interrupt inside the handler.  The exit call needs
 * 70 (24, 10 and 36), the conversion 40.
 */
#define STACK_NEED 72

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
