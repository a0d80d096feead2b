/*
 * LAUNCH.COM, for the tests on a real DOS kernel: runs ZETNUM.COM with
 * standard error on a device that fails or on no file at all, and ends the
 * machine when the batch file is done.
 *
 *   LAUNCH A words   ZETNUM.COM words, with handle 2 a copy of handle 3
 *                    (AUX: with no serial port, a device whose reads
 *                    fail; FreeDOS reads it before each byte it writes
 *                    there, and raises int 24h for each)
 *   LAUNCH C words   ZETNUM.COM words, with handle 2 closed
 *   LAUNCH F words   ZETNUM.COM words, with handle 2 on the device WFAULT$
 *                    (wfault.S), on which every write fails
 *   LAUNCH E words   ZETNUM.COM words, with handle 2 on the file STDERR.TXT,
 *                    made anew
 *   LAUNCH T words   ZETNUM.COM words, with handle 2 as it is: the console
 *   LAUNCH a words   (or c, f, e, t) the same, and ZETNUM.COM's stack
 *                    measured: it runs MEASURE_ROUNDS times two runs, and
 *                    writes to standard output how deep below the SP that
 *                    DOS gave it the shallowest and the deepest of the
 *                    rounds went, in decimal bytes, "<shallowest>
 *                    <deepest>" and CR LF
 *   LAUNCH W         ends with the write requests that WFAULT$ was given
 *                    since the last LAUNCH W, or WRITES_MAX for that many
 *                    and more; the device counts from 0 again
 *   LAUNCH Q         writes every buffer to the disks, then ends the
 *                    machine through qemu's isa-debug-exit device
 *
 * The stack: the child's environment and then its PSP go at the start of
 * the largest free block, its SP at FFFEh (the block is larger than 64
 * KiB), with DOS's zero word there.  Before each run, the FILL_PARAGRAPHS
 * after the first SCAN_PARAGRAPHS of that block (where the child's MCBs
 * and PSP go, which the fill must not touch) hold one pattern.  After it,
 * the child's PSP is found in the first SCAN_PARAGRAPHS by its first word
 * (int 20h) and its parent (this program), and the child's stack, from SP
 * FFFEh down to STACK_FROM, is read back: the run's depth is SP less the
 * lowest byte that is no longer the pattern.  A round is two runs, one with
 * each of two patterns, and takes the deeper: a byte that the child or DOS
 * writes may equal one pattern, never both.  An interrupt that lands while
 * DOS or the child is deepest makes a round deeper; the shallowest round
 * is the program's and DOS's own.
 *
 * A, C, E, F and T end with the child's status.  Anything that goes wrong here,
 * and a child that did not end normally (AH of function 4Dh not 0), ends
 * with LAUNCH_FAILED instead, which no case expects.
 */
#include "dos.h"

/* The int 21h services that ZETNUM.COM does not use (dos.h has the rest). */
#define DOS_DISK_RESET 0x0d	/* write every buffer to its disk */
#define DOS_OPEN 0x3d		/* open DS:DX, access AL; the handle in AX */
#define DOS_CLOSE 0x3e		/* close handle BX */
#define DOS_IOCTL_READ 0x4402	/* CX bytes from device handle BX to DS:DX */
#define DOS_FORCE_DUP 0x46	/* make handle CX a copy of handle BX */
#define DOS_RESIZE 0x4a		/* the block at ES to BX paragraphs */
#define DOS_EXEC 0x4b00		/* load and run DS:DX, parameters at ES:BX */
#define DOS_CHILD_STATUS 0x4d	/* AL the child's code, AH how it ended */
#define DOS_CREATE 0x3c		/* make DS:DX an empty file, attributes CX */
#define DOS_ALLOCATE 0x48	/* BX paragraphs; the segment in AX, or the
				   largest block's size in BX */
#define DOS_FREE 0x49		/* free the block at ES */

/* The PSP's FCBs; its tail (PSP_TAIL) is " X words" and CR. */
#define PSP_FCB1 0x5c
#define PSP_FCB2 0x6c
#define TAIL_MODE 0x82		/* the mode letter after the blank */
#define MODE_AND_BLANK 2	/* what the child's tail is shorter by */

#define STDAUX 3
#define MODE_AUX 'A'
#define MODE_CLOSED 'C'
#define MODE_FILE 'E'
#define MODE_FAILING 'F'
#define MODE_TERMINAL 'T'
#define MODE_MEASURED 'a'	/* and above: measured, upper case less this */
#define MODE_WRITES 'W'
#define MODE_QUIT 'Q'
#define LAUNCH_FAILED 250
#define WRITES_MAX (LAUNCH_FAILED - 1)

/* The stack's measure. */
#define MEASURE_ROUNDS 4
#define PATTERN_A 0x5a
#define PATTERN_B 0xa5
#define SCAN_PARAGRAPHS 0x100	/* where the child's PSP may start */
#define FILL_PARAGRAPHS 0x1000	/* 64 KiB from there: the child's stack */
#define STEP_PARAGRAPHS 0x100	/* filled 4 KiB at a time */
#define CHILD_SP 0xfffe
#define STACK_FROM 0x1000	/* within the fill, wherever the PSP is */
#define PSP_INT20 0x20cd	/* a PSP's first word */
#define PSP_PARENT 0x16
#define NO_STATUS 0xffff

#define OPEN_READ 0
#define OPEN_WRITE 1
#define COUNT_BYTES 2		/* WFAULT$'s IOCTL input: a word */

/*
 * qemu's isa-debug-exit at this port ends qemu with (value << 1) | 1; the
 * value, DEBUG_EXIT_VALUE, comes from the build, which tells the test too.
 */
#define DEBUG_EXIT_PORT 0xf4

	.section .text, "ax"
	.globl	_start
/*
 * _start
 * In:  CS = DS = ES = SS = the PSP, as DOS starts a .COM program.
 * Out: does not return: ends through function 4Ch, or the machine ends.
 */
_start:
	cld
	mov	$stack_top, %sp		/* within the block kept below */
	mov	$launch_paragraphs, %bx	/* the rest is for the child */
	mov	$DOS_RESIZE << 8, %ax
	int	$DOS_INT
	jc	1f
	cmpb	$MODE_AND_BLANK, PSP_TAIL
1:	jb	failed			/* CF set by either */
	mov	TAIL_MODE, %al
	cmp	$MODE_QUIT, %al
	je	quit
	cmp	$MODE_WRITES, %al
	jne	2f
	jmp	writes
2:	cmp	$MODE_MEASURED, %al
	jb	1f
	sub	$MODE_MEASURED - MODE_AUX, %al
	incb	measuring
1:	mov	$STDERR, %bx
	cmp	$MODE_TERMINAL, %al
	je	run
	cmp	$MODE_CLOSED, %al
	je	close_stderr
	cmp	$MODE_FAILING, %al
	je	failing_stderr
	cmp	$MODE_FILE, %al
	je	file_stderr
	cmp	$MODE_AUX, %al
	jne	failed
	mov	$STDAUX, %bx
copy_to_stderr:
	/* BX the handle that handle 2 becomes a copy of. */
	mov	$STDERR, %cx
	mov	$DOS_FORCE_DUP << 8, %ax
	int	$DOS_INT
	jc	failed
	jmp	run
file_stderr:
	xor	%cx, %cx		/* no attributes */
	mov	$stderr_file, %dx
	mov	$DOS_CREATE << 8, %ax
	int	$DOS_INT
	jc	failed
	mov	%ax, %bx
	jmp	copy_to_stderr
failing_stderr:
	mov	$OPEN_WRITE, %al
	call	open_device
	jc	failed
	jmp	copy_to_stderr
close_stderr:
	mov	$DOS_CLOSE << 8, %ax
	int	$DOS_INT
	jc	failed

run:
	/* The child's tail is the rest of this one, with its own count byte. */
	mov	PSP_TAIL, %al
	sub	$MODE_AND_BLANK, %al
	mov	%al, TAIL_MODE
	mov	%cs, %ax
	mov	%ax, exec_tail + 2
	mov	%ax, exec_fcb1 + 2
	mov	%ax, exec_fcb2 + 2
	cmpb	$0, measuring
	jne	measure
	call	run_child
	jnc	exit
	.globl	failed			/* output.S's writes end here too */
failed:
	mov	$LAUNCH_FAILED, %al
exit:
	mov	$DOS_EXIT, %ah
	int	$DOS_INT

quit:
	mov	$DOS_DISK_RESET << 8, %ax
	int	$DOS_INT
	mov	$DEBUG_EXIT_VALUE, %al
	out	%al, $DEBUG_EXIT_PORT
	/* Only without the device does the machine run on. */
	jmp	failed

writes:
	mov	$OPEN_READ, %al
	call	open_device
	jc	failed
	mov	$COUNT_BYTES, %cx
	mov	$write_requests, %dx
	mov	$DOS_IOCTL_READ, %ax
	int	$DOS_INT
	jc	failed
	cmp	$COUNT_BYTES, %ax
	jne	failed
	mov	write_requests, %ax
	cmp	$WRITES_MAX, %ax
	jb	exit
	mov	$WRITES_MAX, %al
	jmp	exit

/*
 * open_device: function 3Dh on WFAULT$.
 * In:  AL = the access.
 * Out: CF clear and BX = the handle, or CF set.
 * Clobbers AX, DX.
 */
open_device:
	mov	$device, %dx
	mov	$DOS_OPEN, %ah
	int	$DOS_INT
	mov	%ax, %bx
	ret

measure:
	/* The largest free block, where DOS puts the child: its start. */
	mov	$0xffff, %bx
	mov	$DOS_ALLOCATE << 8, %ax
	int	$DOS_INT		/* fails: BX is the largest */
	cmp	$SCAN_PARAGRAPHS + FILL_PARAGRAPHS, %bx
	jb	failed
	mov	$DOS_ALLOCATE << 8, %ax
	int	$DOS_INT
	jc	failed
	mov	%ax, free_start
	mov	%ax, %es
	mov	$DOS_FREE << 8, %ax
	int	$DOS_INT
	jc	failed

1:	mov	$PATTERN_A, %al
	call	measured_run
	jc	failed
	mov	%ax, %bx
	mov	$PATTERN_B, %al
	call	measured_run
	jc	failed
	cmp	%bx, %ax
	jae	2f
	mov	%bx, %ax		/* the deeper of the two */
2:	cmp	shallowest, %ax
	jae	3f
	mov	%ax, shallowest
3:	cmp	deepest, %ax
	jbe	4f
	mov	%ax, deepest
4:	decb	rounds_left
	jnz	1b

	mov	shallowest, %ax
	call	write_number
	mov	deepest, %ax
	call	write_number
	mov	$line_end, %dx
	mov	$2, %cx
	call	write_out
	mov	status, %al
	jmp	exit

/*
 * run_child: function 4Bh on ZETNUM.COM with the tail and handles set up,
 * then 4Dh.
 * Out: CF clear and AL = the child's status, or CF set when it could not
 *      run or did not end normally (AH of function 4Dh not 0).
 * Clobbers everything but SS, SP, CS, DS; ES = DS.
 */
run_child:
	push	%cs
	pop	%es
	mov	%sp, saved_sp
	mov	$program, %dx
	mov	$exec_parameters, %bx	/* ES is this segment */
	mov	$DOS_EXEC, %ax
	int	$DOS_INT
	/* DOS 2 keeps nothing but CS and IP across function 4Bh. */
	mov	%cs, %bx
	cli
	mov	%bx, %ss
	mov	%cs:saved_sp, %sp
	sti
	mov	%bx, %ds
	mov	%bx, %es
	jc	1f

	mov	$DOS_CHILD_STATUS << 8, %ax
	int	$DOS_INT
	cmp	$1, %ah			/* 0: it ended through 4Ch or 31h/20h */
	cmc
1:	ret

/*
 * measured_run: one run of the child with the pattern below its SP.
 * In:  AL = the pattern.
 * Out: CF clear and AX = how deep below its SP the child's stack changed
 *      (0: nowhere), or CF set when it did not run, ended with another
 *      status than the first run, or was not where DOS puts it.
 * Clobbers CX, DX, SI, DI, BP; keeps BX.
 */
measured_run:
	push	%bx
	mov	%al, pattern
	/* The pattern where the child's stack will be, 4 KiB at a time. */
	mov	free_start, %dx
	add	$SCAN_PARAGRAPHS, %dx
1:	mov	%dx, %es
	xor	%di, %di
	mov	$STEP_PARAGRAPHS << 4, %cx
	rep	stosb
	add	$STEP_PARAGRAPHS, %dx
	mov	%dx, %cx
	sub	free_start, %cx
	cmp	$SCAN_PARAGRAPHS + FILL_PARAGRAPHS, %cx
	jb	1b

	call	run_child
	jc	9f
	xor	%ah, %ah
	cmpw	$NO_STATUS, status
	je	2f
	cmp	status, %ax
	jne	8f
2:	mov	%ax, status

	/* The child's PSP: int 20h first, and this program its parent. */
	mov	free_start, %dx
	mov	%dx, %cx
	add	$SCAN_PARAGRAPHS, %cx
3:	mov	%dx, %es
	cmpw	$PSP_INT20, %es:0
	jne	4f
	mov	%cs, %ax
	cmp	%ax, %es:PSP_PARENT
	je	5f
4:	inc	%dx
	cmp	%cx, %dx
	jb	3b
	jmp	8f
5:	cmpw	$0, %es:CHILD_SP	/* DOS's zero word at the SP it gave */
	jne	8f
	mov	pattern, %al
	mov	$STACK_FROM, %di
	mov	$CHILD_SP - STACK_FROM, %cx
	repe	scasb
	mov	$0, %ax
	je	6f			/* every byte is the pattern still */
	mov	$CHILD_SP + 1, %ax
	sub	%di, %ax		/* DI is one past the changed byte */
6:	movw	$0, %es:0		/* so that no later run takes it */
	push	%cs
	pop	%es
	pop	%bx
	clc
	ret
8:	stc
9:	push	%cs
	pop	%es
	pop	%bx
	ret

program:
	.asciz	"ZETNUM.COM"
device:
	.asciz	"WFAULT$"
stderr_file:
	.asciz	"STDERR.TXT"
line_end:
	.ascii	"\r\n"

	.balign	2
/* Function 4Bh's parameters: the environment, then far pointers. */
exec_parameters:
	.word	0			/* a copy of this program's environment */
exec_tail:
	.word	TAIL_MODE, 0		/* the count byte, then the words */
exec_fcb1:
	.word	PSP_FCB1, 0
exec_fcb2:
	.word	PSP_FCB2, 0
saved_sp:
	.word	0
write_requests:
	.word	0
free_start:
	.word	0
status:
	.word	NO_STATUS
shallowest:
	.word	0xffff
deepest:
	.word	0
measuring:
	.byte	0
rounds_left:
	.byte	MEASURE_ROUNDS
pattern:
	.byte	0

	.section .note.GNU-stack, "", @progbits
