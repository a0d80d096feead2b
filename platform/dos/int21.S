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
 * answer_critical_error: int 24h, which DOS raises from inside a call when
 * a device fails (standard error on a printer off line, or redirected to
 * a file on a disk that fails, say): answer "fail" where DOS allows it,
 * from DOS 3.1 on, so that the call ends at once with an error; otherwise
 * "ignore", which every DOS from 2 on takes for every error it raises,
 * so that the call goes on.  Neither prompts, loops or ends the program.
 * DOS 1, which has no handles, never raises it for the program.  DOS
 * enters it on the caller's stack under its own frame: it calls no DOS
 * function and pushes nothing.
 * In:  AH = what failed and, from DOS 3.1 on, what DOS allows; DI, BP:SI
 *      the rest, which does not matter here.
 * Out: AL = the answer.
 * Clobbers nothing else; DOS requires SS, SP, DS, ES, BX, CX, DX kept.
 */
	.globl	answer_critical_error
answer_critical_error:
	mov	%ah, %al
	and	$CRITICAL_FAIL_ALLOWED, %al /* CRITICAL_IGNORE when clear */
	jz	1f
	mov	$CRITICAL_FAIL, %al
1:	iret

	.section .note.GNU-stack, "", @progbits
