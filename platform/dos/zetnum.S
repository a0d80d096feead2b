/*
 * The command's entry: check the argument count, convert the one argument.
 */
#include "dos.h"
#include "usage.h"

	.section .text.zetnum, "ax"

/*
 * zetnum_main
 * In:  CX = argc, at most 65; SI = argv[1] when CX is 2; DS = the PSP,
 *      DF clear.
 * Out: AL = the status: the number's low 8 bits, or the usage status.
 * Clobbers AH, BX, CX, DX, SI.
 */
	.globl	zetnum_main
zetnum_main:
	cmp	$2, %cx
	je	parse_decimal		/* its value is the status */
	mov	$usage_text, %dx
	mov	$usage_end - usage_text, %cl /* CH is 0 */
	call	write_stderr		/* whatever it reports */
	mov	$ZETNUM_USAGE_STATUS, %al
	ret

	/* DOS writes the bytes as they are: the text has its own CR LF. */
	.section .rodata.zetnum, "a"
usage_text:
	.ascii	ZETNUM_USAGE_LINE_1, "\r\n", ZETNUM_USAGE_LINE_2, "\r\n"
usage_end:

	.section .note.GNU-stack, "", @progbits
