/*
 * PROBE.COM, for the tests on a real DOS kernel: how deep each DOS service
 * that ZETNUM.COM uses goes on the caller's stack.  For each, it lays a
 * pattern in the bytes below SP, makes the call, and finds the lowest byte
 * that is no longer the pattern: the call's depth is SP less that byte's
 * address, so DOS's own frame alone (FLAGS, CS, IP and nine registers)
 * is 24.  Each run makes the call twice, with two patterns, and takes the
 * deeper: a byte that DOS writes may equal one pattern, never both.
 *
 * Hardware interrupts are off while the pattern is laid and while it is
 * read back, and on across the call, as ZETNUM.COM has them: DOS enables
 * them inside, and an interrupt that arrives while DOS is still on the
 * caller's stack makes that run deeper by what the interrupt and its BIOS
 * handler push.  (So can one in the single instruction between DOS's IRET
 * and the CLI after it.)  So each service runs RUNS times, and the probe
 * reports the deepest run and the shallowest: the shallowest is DOS's own
 * use, which an interrupt may deepen at any time, and the deepest shows
 * one that did.
 *
 * Its int 24h handler answers as ZETNUM.COM's does ("fail" where DOS
 * allows it, else "ignore") and records how often DOS raised it and the
 * lowest SP it was entered with, pushing nothing; the depth of that SP
 * below the caller's is where int 24h's frame lands.
 *
 * It writes one line for each service to standard output,
 *     <service> <deepest> <shallowest> <int 24h calls> <int 24h depth>
 * in decimal bytes (the calls of the last run), then "VERSION <text>",
 * the kernel's version text where it has one (FreeDOS's int 21h
 * AX=33FFh), and "end".  Services:
 *     SETVECTOR  function 25h, int 24h's vector to the handler
 *     DEVICE     function 40h, WRITE_BYTES bytes to handle 2, the console
 *     CLOSED     function 40h to a handle that is not open
 *     FAILING    function 40h to handle 3, AUX: with no serial port, the
 *                device fails on FreeDOS and DOS raises int 24h
 *     NAMED      function 40h to the device or file named by the command
 *                tail's first word, opened for writing, when there is one
 *                (PROBE FAILDEV, say, for a driver that CONFIG.SYS loads)
 * It ends with status 0, or with PROBE_FAILED when a call it needs fails.
 */
#include "dos.h"

/* The int 21h services that ZETNUM.COM does not use (dos.h has the rest). */
#define DOS_OPEN_FOR_WRITING 0x3d01	/* open DS:DX, AX the handle */
#define DOS_CLOSE 0x3e			/* close handle BX */
#define DOS_VERSION_TEXT 0x33ff		/* FreeDOS: DX:AX the version text */

#define STDAUX 3
#define CLOSED_HANDLE 19		/* the last of a PSP's 20 */

#define RUNS 16
#define FILL_BYTES 1024			/* the bytes below SP that it checks */
#define PATTERN_A 0x5a
#define PATTERN_B 0xa5
#define WRITE_BYTES 8
#define LOWEST_SP 0xffff		/* no int 24h call yet */
#define PROBE_FAILED 250

/* A service: the registers of its call, then its name. */
#define SERVICE_AX 0
#define SERVICE_BX 2
#define SERVICE_CX 4
#define SERVICE_DX 6
#define SERVICE_NAME 8
#define SERVICE_NAME_LENGTH 10
#define SERVICE_BYTES 18

	.section .text, "ax"
	.globl	_start
/*
 * _start
 * In:  CS = DS = ES = SS = the PSP, as DOS starts a .COM program, SP at
 *      the end of the 64 KiB it gives it.
 * Out: does not return: ends through function 4Ch.
 */
_start:
	cld
	/* The handle that the closed case writes to is closed. */
	mov	$DOS_CLOSE << 8, %ax
	mov	$CLOSED_HANDLE, %bx
	int	$DOS_INT		/* whatever it reports */
	mov	$DOS_SET_VECTOR << 8 | CRITICAL_ERROR_INT, %ax
	mov	$on_critical_error, %dx
	int	$DOS_INT

	/* A word in the tail: the NAMED service writes to it. */
	mov	$PSP_TAIL + 1, %si
	mov	%si, %di
	mov	$' ', %al
	mov	PSP_TAIL, %cl
	xor	%ch, %ch
	jcxz	no_name			/* no tail at all */
	repe	scasb			/* to the first that is not a blank */
	je	no_name			/* only blanks */
	dec	%di
	mov	%di, %dx
1:	cmpb	$' ', (%di)
	je	2f
	cmpb	$CR, (%di)
	je	2f
	inc	%di
	jmp	1b
2:	movb	$0, (%di)		/* the name ends there */
	mov	$DOS_OPEN_FOR_WRITING, %ax
	int	$DOS_INT
	jnc	3f
	jmp	failed
3:	mov	%ax, named_handle
	movw	$services_end, last_service
no_name:

	mov	$services, %si
1:	call	measure
	add	$SERVICE_BYTES, %si
	cmp	last_service, %si
	jb	1b

	/* The version text, where the kernel has one: DX changes then. */
	mov	$version_label, %dx
	mov	$version_label_end - version_label, %cx
	call	write_out
	xor	%dx, %dx
	mov	$DOS_VERSION_TEXT, %ax
	int	$DOS_INT
	test	%dx, %dx
	jz	3f
	push	%ds
	mov	%dx, %ds
	mov	%ax, %dx
	mov	%ax, %di
	mov	%ds, %ax
	mov	%ax, %es
	xor	%al, %al
	mov	$0xffff, %cx
	repne	scasb
	not	%cx
	dec	%cx			/* the text's length */
	call	write_out
	pop	%ds
	push	%ds
	pop	%es
3:	mov	$end_line, %dx
	mov	$end_line_end - end_line, %cx
	call	write_out
	mov	$DOS_EXIT << 8, %ax
	int	$DOS_INT

/*
 * measure: RUNS runs of one service, and its line.
 * In:  SI = the service.
 * Clobbers AX, BX, CX, DX, DI, BP.
 */
measure:
	movw	$0, deepest
	movw	$0xffff, shallowest
	movw	$0, critical_depth
	mov	$RUNS, %bp
1:	mov	$PATTERN_A, %al
	call	once
	mov	%ax, %bx
	mov	$PATTERN_B, %al
	call	once
	cmp	%bx, %ax
	jae	2f
	mov	%bx, %ax		/* the deeper of the two */
2:	cmp	deepest, %ax
	jbe	3f
	mov	%ax, deepest
3:	cmp	shallowest, %ax
	jae	4f
	mov	%ax, shallowest
4:	dec	%bp
	jnz	1b

	lea	SERVICE_NAME(%si), %dx
	mov	$SERVICE_NAME_LENGTH, %cx
	call	write_out
	mov	deepest, %ax
	call	write_number
	mov	shallowest, %ax
	call	write_number
	mov	critical_calls, %ax
	call	write_number
	mov	critical_depth, %ax
	call	write_number
	mov	$line_end, %dx
	mov	$2, %cx
	jmp	write_out

/*
 * once: one call of the service, with the pattern AL below SP.
 * In:  SI = the service, AL = the pattern.
 * Out: AX = the depth of the lowest byte changed, 0 with none.
 * Clobbers CX, DX, DI; keeps BX, SI, BP.
 */
once:
	push	%bx
	cli
	mov	%al, pattern
	mov	%sp, %di
	sub	$FILL_BYTES, %di
	mov	$FILL_BYTES, %cx
	rep	stosb
	movw	$0, critical_calls
	movw	$LOWEST_SP, lowest_sp
	mov	%sp, call_sp
	mov	SERVICE_AX(%si), %ax
	mov	SERVICE_BX(%si), %bx
	mov	SERVICE_CX(%si), %cx
	mov	SERVICE_DX(%si), %dx
	sti				/* takes effect after the INT: none between */
	int	$DOS_INT
	cli
	mov	%sp, %di
	sub	$FILL_BYTES, %di
	mov	$FILL_BYTES, %cx
	mov	pattern, %al
	repe	scasb
	mov	$0, %ax
	je	1f			/* every byte is the pattern still */
	mov	%sp, %ax
	sub	%di, %ax
	inc	%ax			/* DI is one past the changed byte */
1:	sti
	/* int 24h's frame, where DOS raised it */
	mov	lowest_sp, %dx
	cmp	$LOWEST_SP, %dx
	je	2f
	mov	call_sp, %cx
	sub	%dx, %cx
	cmp	critical_depth, %cx
	jbe	2f
	mov	%cx, critical_depth
2:	pop	%bx
	ret

/*
 * on_critical_error: int 24h.  Records the call and the SP it was entered
 * with, and answers as ZETNUM.COM's handler does.  Pushes nothing.
 * In:  AH = what failed, and what DOS allows.
 * Out: AL = the answer.
 */
on_critical_error:
	cmp	%cs:lowest_sp, %sp
	jae	1f
	mov	%sp, %cs:lowest_sp
1:	incw	%cs:critical_calls
	mov	%ah, %al
	and	$CRITICAL_FAIL_ALLOWED, %al /* CRITICAL_IGNORE when clear */
	jz	2f
	mov	$CRITICAL_FAIL, %al
2:	iret

/*
 * failed: ends the program with PROBE_FAILED, when a call that the probe
 * needs fails or one of output.S's writes does.
 */
	.globl	failed
failed:
	mov	$DOS_EXIT << 8 | PROBE_FAILED, %ax
	int	$DOS_INT

	.balign	2
services:
	.word	DOS_SET_VECTOR << 8 | CRITICAL_ERROR_INT, 0, 0, on_critical_error
	.ascii	"SETVECTOR "
	.word	DOS_WRITE << 8, STDERR, WRITE_BYTES, written
	.ascii	"DEVICE    "
	.word	DOS_WRITE << 8, CLOSED_HANDLE, WRITE_BYTES, written
	.ascii	"CLOSED    "
	.word	DOS_WRITE << 8, STDAUX, WRITE_BYTES, written
	.ascii	"FAILING   "
unnamed_end:
	.word	DOS_WRITE << 8
named_handle:
	.word	0, WRITE_BYTES, written
	.ascii	"NAMED     "
services_end:
	.if	(services_end - services) % SERVICE_BYTES
	.error	"a service is not SERVICE_BYTES long"
	.endif

written:
	.ascii	"probe\r\n\0"
version_label:
	.ascii	"VERSION "
version_label_end:
line_end:
	.ascii	"\r\n"
end_line:
	.ascii	"\r\nend\r\n"
end_line_end:

	.balign	2
deepest:
	.word	0
shallowest:
	.word	0
critical_depth:
	.word	0
critical_calls:
	.word	0
lowest_sp:
	.word	0
call_sp:
	.word	0
last_service:				/* services_end with a name */
	.word	unnamed_end
pattern:
	.byte	0
	.section .note.GNU-stack, "", @progbits
