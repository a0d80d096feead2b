/*
 * The command's entry: check the argument count, convert the one argument,
 * or write the usage text.
 */
#include "dos.h"
#include "usage.h"

	.section .text.zetnum, "ax"

/*
 * zetnum_main
 * In:  CX = the words, at most 64; SI = the first when CX is 1; DS = the
 *      PSP, DF clear.
 * Out: AL = the status: the number's low 8 bits, or with any other count
 *      than one the usage status, after the usage text.
 * Clobbers AH, BX, CX, DX, SI.
 * Runs on into parse_decimal (dos.ld): one word, and its value is the status.
 */
	.globl	zetnum_main
zetnum_main:
	loop	usage
	.globl	zetnum_end
zetnum_end:

	/*
	 * Any other count: the usage text, with int 24h on a handler of the
	 * program's own first, so that a device that fails on standard error
	 * does not prompt (DOS restores the vector from the PSP at the end).
	 * Only this path pays for it.  CX is the words less one: FFFFh with
	 * none.
	 */
	.section .text.usage, "ax"
usage:
	mov	$DOS_SET_VECTOR << 8 | CRITICAL_ERROR_INT, %ax
	mov	$answer_critical_error, %dx
	int	$DOS_INT
	mov	$usage_text_low, %dl	/* DOS keeps DX; DH is the page (dos.ld) */
	mov	$usage_end - usage_text, %cx
	mov	$DOS_WRITE, %ah
	mov	$STDERR, %bx
	int	$DOS_INT		/* whatever it reports */
	mov	$ZETNUM_USAGE_STATUS, %al
	ret

	/* DOS writes the bytes as they are: the text has its own CR LF. */
	.section .rodata.zetnum, "a"
	.globl	usage_text
usage_text:
	.ascii	ZETNUM_USAGE_LINE_1, "\r\n", ZETNUM_USAGE_LINE_2, "\r\n"
usage_end:

	.section .note.GNU-stack, "", @progbits
