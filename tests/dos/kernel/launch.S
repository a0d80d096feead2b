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
 *   LAUNCH W         ends with the write requests that WFAULT$ was given
 *                    since the last LAUNCH W, or WRITES_MAX for that many
 *                    and more; the device counts from 0 again
 *   LAUNCH Q         writes every buffer to the disks, then ends the
 *                    machine through qemu's isa-debug-exit device
 *
 * A, C and F end with the child's status.  Anything that goes wrong here,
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

/* The PSP's FCBs; its tail (PSP_TAIL) is " X words" and CR. */
#define PSP_FCB1 0x5c
#define PSP_FCB2 0x6c
#define TAIL_MODE 0x82		/* the mode letter after the blank */
#define MODE_AND_BLANK 2	/* what the child's tail is shorter by */

#define STDAUX 3
#define MODE_AUX 'A'
#define MODE_CLOSED 'C'
#define MODE_FAILING 'F'
#define MODE_WRITES 'W'
#define MODE_QUIT 'Q'
#define LAUNCH_FAILED 250
#define WRITES_MAX (LAUNCH_FAILED - 1)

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
	jc	failed

	cmpb	$MODE_AND_BLANK, PSP_TAIL
	jb	failed
	mov	TAIL_MODE, %al
	cmp	$MODE_QUIT, %al
	je	quit
	cmp	$MODE_WRITES, %al
	je	writes
	mov	$STDERR, %bx
	cmp	$MODE_CLOSED, %al
	je	close_stderr
	cmp	$MODE_FAILING, %al
	je	failing_stderr
	cmp	$MODE_AUX, %al
	jne	failed
	mov	$STDAUX, %bx
copy_to_stderr:
	/* BX the handle that handle 2 becomes a copy of. */
	mov	$STDERR, %cx
	mov	$DOS_FORCE_DUP << 8, %ax
	int	$DOS_INT
	jc	failed
	jmp	run_child
failing_stderr:
	mov	$OPEN_WRITE, %al
	call	open_device
	jc	failed
	jmp	copy_to_stderr
close_stderr:
	mov	$DOS_CLOSE << 8, %ax
	int	$DOS_INT
	jc	failed

run_child:
	/* The child's tail is the rest of this one, with its own count byte. */
	mov	PSP_TAIL, %al
	sub	$MODE_AND_BLANK, %al
	mov	%al, TAIL_MODE
	mov	%cs, %ax
	mov	%ax, exec_tail + 2
	mov	%ax, exec_fcb1 + 2
	mov	%ax, exec_fcb2 + 2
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
	jc	failed

	mov	$DOS_CHILD_STATUS << 8, %ax
	int	$DOS_INT
	test	%ah, %ah		/* 0: it ended through 4Ch or 31h/20h */
	jz	exit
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

program:
	.asciz	"ZETNUM.COM"
device:
	.asciz	"WFAULT$"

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

	.section .note.GNU-stack, "", @progbits
