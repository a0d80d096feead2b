/*
 * The argument vector, from the PSP's command tail.
 *
 * The tail's text starts at 81h and ends at its first CR, after as many
 * bytes as the count byte at 80h says, or at the PSP's end, whichever comes
 * first; a count over 127 is taken as 127, so no tail makes this read past
 * FFh.  Words are separated by blanks and tabs.  A stretch in double quotes
 * belongs to the word it is in, without its quotes: "12 34" is one word,
 * 1"2"3 is 123 and "" an empty word; a quote left open runs to the text's
 * end.  There is no escape character: DOS paths are full of backslashes.
 *
 * The command reads a word only when there is exactly one, so the words
 * are found in place: every word is copied without its quotes to 80h on,
 * where the copy trails the text it comes from by the count byte at least,
 * one after the other, with a NUL after the last.  With one word, that is
 * the word.  The words are counted as they start; the program's name is
 * not one of them.
 */
#include "dos.h"

	.section .text.args, "ax"

/*
 * split_tail
 * In:  DS = ES = the PSP, DF clear.
 * Out: CX = the words: at most 64.
 *      SI = the first word, NUL-terminated, when CX is 1.
 * Clobbers AX, BX, DX, DI.
 * Runs on into zetnum_main (dos.ld).
 */
	.globl	split_tail
split_tail:
	mov	$PSP_TAIL, %si
	push	%si			/* where the words go, and the first */
	mov	%si, %di
	lodsb				/* AL = the count, SI = the text */
	cmp	$TAIL_TEXT_MAX, %al
	jae	1f			/* the CR at 100h ends it (start.S) */
	cbw
	xchg	%ax, %bx
	movb	$CR, (%bx,%si)		/* a CR where the count ends it */
1:	xor	%cx, %cx
	/*
	 * DL and DH: what ends a word, blank and tab; inside double quotes
	 * both are CR, which ends the text before it could end a word.
	 */
	mov	$' ' | TAB << 8, %dx

	/* BL = 1 while between words, 0 in a word: what a word byte adds. */
blank:	mov	$1, %bl
next:	lodsb
	cmp	$CR, %al
	je	end_text
	cmp	%dl, %al
	je	blank
	cmp	%dh, %al
	je	blank
	add	%bl, %cl		/* a word starts: one more */
	xor	%bx, %bx
	stosb
	cmp	$QUOTE, %al
	jne	next
	dec	%di			/* a quote is no part of the word, */
	xor	$(' ' ^ CR) | (TAB ^ CR) << 8, %dx /* but opens or closes */
	jmp	next

end_text:
	mov	%bh, (%di)		/* a NUL; BH is 0 once there is a word */
	pop	%si
	.globl	args_end
args_end:

	.section .note.GNU-stack, "", @progbits
