/*
 * Lenient decimal conversion: white space (tab, LF, VT, FF, CR and blank),
 * one optional sign, then as many digits as there are; whatever follows is
 * not read.  Only the value's low 8 bits become the status, so only they
 * are computed, and they wrap as the whole value would.
 */
#include "dos.h"

	.section .text.parse_decimal, "ax"

/*
 * parse_decimal
 * In:  SI = the NUL-terminated text, DF clear.
 * Out: AL = the value's low 8 bits.
 * Clobbers AH, SI.
 */
	.globl	parse_decimal
parse_decimal:
	xor	%ax, %ax		/* AH = the value so far */
1:	lodsb
	sub	$'0', %al
	cmp	$10, %al
	jb	digit			/* the usual case: a digit at once */
	cmp	$' ' - '0' + 256, %al
	je	1b
	add	$'0' - TAB, %al		/* AL = the byte - 9 */
	cmp	$CR - TAB, %al
	jbe	1b			/* tab to CR */
	cmp	$'+' - TAB, %al
	je	digits
	cmp	$'-' - TAB, %al
	jne	value			/* no number: 0 */
	call	digits
	neg	%al
	ret

/* AH = the value so far, AL = the next digit. */
digit:	aad				/* AL = AH * 10 + AL, mod 256 */
	mov	%al, %ah
/* AH = the value so far, SI = where more digits may follow. */
digits:	lodsb
	sub	$'0', %al
	cmp	$10, %al
	jb	digit
value:	mov	%ah, %al
	ret

	.section .note.GNU-stack, "", @progbits
