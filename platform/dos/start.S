/*
 * .COM entry point.  DOS jumps here at offset 100h with CS = DS = ES = SS =
 * the PSP's segment.  Everything up to the CPU check is 8086 code, so that an
 * older machine gets a message instead of a hang.
 */
	.code16
	.section .text.start, "ax"
	.globl _start
_start:
	/*
	 * Try to set FLAGS bits 12-14 and read them back.  An 8086 or 8088
	 * keeps bits 12-15 set, a 286 in real mode keeps them clear, a 386
	 * leaves bit 15 clear and lets at least NT (bit 14) change, in
	 * virtual-8086 mode too.  The caller's flags are put back either way.
	 */
	pushf
	pushf
	pop	%ax
	or	$0x70, %ah
	push	%ax
	popf
	pushf
	pop	%ax
	popf
	and	$0xf0, %ah		/* SF: an 8086; ZF: a 286 */
	jle	no_386

	/*
	 * DOS leaves the upper halves of the 32-bit registers as they happen
	 * to be, and the compiled code addresses its stack through ESP.  It
	 * leaves the direction flag as the last program did, and the string
	 * instructions here and in the compiled code count upwards.
	 */
	movzwl	%sp, %esp
	cld
	jmp	split_tail

no_386:
	mov	$0x40, %ah
	mov	$2, %bx
	mov	$cpu_message_end - cpu_message, %cx
	mov	$cpu_message, %dx
	int	$0x21
	mov	$0x4c7f, %ax
	int	$0x21

	.section .rodata.start, "a"
cpu_message:
	.ascii	"ZETNUM needs a 386 or later CPU\r\n"
cpu_message_end:

	.section .note.GNU-stack, "", @progbits
