/*
 * The argument vector, formed from the PSP's command tail (count byte at
 * 80h, text from 81h).  Words are separated by blanks and tabs; a stretch in
 * double quotes is one word with its quotes removed ("12 34" is 12 34,
 * 1"2"3 is 123, "" is an empty word).  There is no escape character: DOS
 * paths are full of backslashes.
 *
 * The text ends at its first CR, after as many bytes as the count byte says,
 * or at the end of the PSP, whichever comes first, so no tail makes this
 * read past offset FFh.  The words are written one byte behind the text they
 * come from, starting over the count byte, so even a word that fills the
 * tail has room for its terminating NUL inside the PSP.
 *
 * Registers: SI reads the text and CX counts what is left of it, BX writes
 * the words, DI fills the vector and BP counts it, DX is nonzero inside
 * double quotes.  The
 * upper half of EAX stays 0, so that STOSL stores a 32-bit pointer.
 */
	.code16
	.section .text.args, "ax"
	.globl	split_tail
split_tail:
	xorl	%eax, %eax
	mov	$argv, %di
	mov	$program_name, %ax
	stosl
	mov	$1, %bp
	mov	$0x80, %bx
	lea	1(%bx), %si
	movzbw	(%bx), %cx
	cmp	$0x7f, %cx
	jbe	blanks
	mov	$0x7f, %cl

blanks:	call	next
	jz	done
	cmp	$' ', %al
	je	blanks
	cmp	$'\t', %al
	je	blanks

	xchg	%ax, %bx		/* a word starts: argv[argc++] = BX */
	stosl
	xchg	%ax, %bx
	inc	%bp
	xor	%dx, %dx
word:	cmp	$'"', %al
	jne	1f
	not	%dx
	jmp	2f
1:	test	%dx, %dx
	jnz	3f
	cmp	$' ', %al
	je	end_word
	cmp	$'\t', %al
	je	end_word
3:	mov	%al, (%bx)
	inc	%bx
2:	call	next
	jnz	word
end_word:
	movb	$0, (%bx)
	inc	%bx
	jmp	blanks

done:	xor	%ax, %ax		/* argv[argc] = 0 */
	stosl
	mov	%bp, %ax
	movl	$argv, %edx
	jmp	dos_start		/* dos_start(argc, argv) */

/* AL = the text's next byte; ZF set at its end, and from then on. */
next:	jcxz	1f
	lodsb
	dec	%cx
	cmp	$'\r', %al
	jne	2f
	xor	%cx, %cx
2:	ret
1:	cmp	%cx, %cx
	ret

	.section .rodata.args, "a"
program_name:
	.asciz	"ZETNUM"

	.section .bss.args, "aw", @nobits
	.balign	4
argv:	.skip	4 * (1 + 64 + 1)	/* the name, 127 bytes' worth of words, 0 */

	.section .note.GNU-stack, "", @progbits
