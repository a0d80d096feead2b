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
 * STACK_NEED, whose terms stack_need.h gives.  PROBE.COM
 * (tests/dos/kernel/probe.S) measures in qemu how many bytes below the
 * caller's SP each DOS call of the program changes, interrupts enabled:
 *
 *   call                               FreeDOS 2040   MS-DOS 4.00
 *   25h, int 24h's vector                   38             26
 *   40h to the console                      34             26
 *   40h to a handle not open                34             26
 *   40h to AUX, with no serial port         34             26
 *     its int 24h, entered that deep        30        not raised
 *
 * All hold DOS's 24-byte frame: the interrupt's FLAGS, CS and IP, then
 * the caller's AX, BX, CX, DX, SI, DI, BP, DS and ES.  FreeDOS 2040 (the
 * fixture's 8086 build, Watcom C) runs 25h's C code on the caller's stack,
 * and calls dos_crit_sect there, which pushes AX before int 2Ah, before
 * it moves to a stack of its own for the rest.  The deepest is the usage
 * path's set-vector call on a 386 build of FreeDOS 2040:
 *    2  the program's own, the call of split_tail (STACK_OWN)
 *   38  FreeDOS 2040's function 25h, measured (STACK_DOS_MEASURED)
 *    6  what its 386 builds push more, under DOS's frame (STACK_FREEDOS_386)
 *   36  a hardware interrupt arriving there (STACK_INTERRUPT)
 * 82 = 2 + 38 + 6 + 36.  The int 24h handler, which pushes nothing, with
 * an interrupt inside it needs 2 + 30 + 36 = 68: FreeDOS raises int 24h
 * right under DOS's frame, over what its 386 entry pushed there.  The
 * exit call, at the SP that DOS gave (split_tail has returned by then),
 * through FreeDOS's entry as 40h's, 34 + 6 + 36 = 76; the conversion 40.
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
