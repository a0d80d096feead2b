/*
 * The figures of the kernel tier's DOS programs (LAUNCH.COM, PROBE.COM,
 * IRQ.COM), in decimal, to standard output.  A write that fails or writes
 * less than it was given jumps to the program's own `failed`, which ends
 * the program, so that a result cut short is never taken for a whole one.
 */
#include "dos.h"

#define STDOUT 1

	.section .text, "ax"

/*
 * write_number: a blank and AX in decimal, to standard output.
 * Clobbers AX, CX, DX, DI.
 */
	.globl	write_number
write_number:
	mov	$number_end, %di
	mov	$10, %cx
1:	xor	%dx, %dx
	div	%cx
	add	$'0', %dl
	dec	%di
	mov	%dl, (%di)
	test	%ax, %ax
	jnz	1b
	dec	%di
	movb	$' ', (%di)
	mov	%di, %dx
	mov	$number_end, %cx
	sub	%di, %cx
	/* and on into write_out */

/*
 * write_out: CX bytes from DS:DX to standard output.
 * Clobbers AX.
 */
	.globl	write_out
write_out:
	push	%bx
	mov	$STDOUT, %bx
	mov	$DOS_WRITE, %ah
	int	$DOS_INT
	pop	%bx
	jc	1f
	cmp	%cx, %ax
	jne	1f
	ret
1:	jmp	failed

number:					/* a blank and five digits */
	.ascii	"      "
number_end:

	.section .note.GNU-stack, "", @progbits
