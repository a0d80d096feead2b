/*
 * The program's end, through int 21h, and the handler it puts on int 24h
 * for what DOS does when a device fails during the usage text's write.
 */
#include "dos.h"

	.section .text.int21, "ax"

/*
 * dos_exit: function 4Ch, end with the return code in AL.  DOS 1 has no
 * such function and returns from it; int 20h ends the program there.
 * In:  AL = the status.
 */
	.globl	dos_exit
dos_exit:
	mov	$DOS_EXIT, %ah
	int	$DOS_INT
	int	$DOS1_EXIT_INT

/*
 * ignore_critical_error: int 24h, which DOS raises from inside a call when
 * a device fails (standard error on a printer off line, say): answer
 * "ignore", which every DOS from 2 on takes, so that the call goes on and
 * nothing prompts.  DOS 1, which has no handles, never raises it for the
 * program.  DOS enters it on the caller's stack under its own frame: it
 * calls no DOS function and pushes nothing.
 * In:  AH, DI, BP:SI = what failed, which does not matter here.
 * Out: AL = the answer.
 * Preserves everything else, as DOS requires of SS, SP, DS, ES, BX, CX, DX.
 */
	.globl	ignore_critical_error
ignore_critical_error:
	mov	$CRITICAL_IGNORE, %al
	iret

	.section .note.GNU-stack, "", @progbits
