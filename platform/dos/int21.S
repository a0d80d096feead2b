/*
 * The two DOS services the program uses, through int 21h.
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
 * write_stderr: function 40h, write to a handle; 2 is standard error.
 * In:  DS:DX = the text, CX = its length.
 * Out: what DOS reports, in AX and CF, which the command ignores.
 * Clobbers AX, BX.
 */
	.globl	write_stderr
write_stderr:
	mov	$DOS_WRITE, %ah
	mov	$STDERR, %bx
	int	$DOS_INT
	ret

	.section .note.GNU-stack, "", @progbits
