/*
 * WFAULT.SYS, for the tests on a real DOS kernel: the character device
 * WFAULT$, loaded by DEVICE= in CONFIG.SYS, on which every write fails.
 *
 *   output, output with verify   fail with "write fault" and are counted
 *   input status, non-destructive input
 *                                busy: nothing to read, and no error
 *   input                        no bytes
 *   output status                ready
 *   input and output flush       done
 *   IOCTL input of 2 bytes       the write requests since the last one, a
 *                                word, and the count starts again from 0
 *
 * Any other request is an unknown command.  LAUNCH.COM puts a program's
 * standard error on the device and reads the count back (launch.S).
 */
#include "dos.h"

/* The request header that ES:BX points to. */
#define REQUEST_COMMAND 2
#define REQUEST_STATUS 3
#define REQUEST_END 0x0e	/* init: far pointer past the resident part */
#define REQUEST_BUFFER 0x0e	/* input, output, IOCTL: far pointer */
#define REQUEST_COUNT 0x12	/* bytes asked for, then bytes done */

#define COMMAND_INIT 0
#define COMMAND_IOCTL_INPUT 3
#define COMMAND_INPUT 4
#define COMMAND_PEEK 5		/* non-destructive input */
#define COMMAND_INPUT_STATUS 6
#define COMMAND_INPUT_FLUSH 7
#define COMMAND_OUTPUT 8
#define COMMAND_OUTPUT_VERIFY 9
#define COMMAND_OUTPUT_STATUS 10
#define COMMAND_OUTPUT_FLUSH 11

#define STATUS_ERROR 0x8000
#define STATUS_BUSY 0x0200
#define STATUS_DONE 0x0100
#define ERROR_UNKNOWN_COMMAND 0x03
#define ERROR_WRITE_FAULT 0x0a
#define ERROR_GENERAL_FAILURE 0x0c

#define ATTRIBUTE_CHARACTER 0x8000
#define ATTRIBUTE_IOCTL 0x4000	/* takes IOCTL input: int 21h 4402h */
#define NO_NEXT_DRIVER 0xffff

#define COUNT_BYTES 2

	.section .text, "ax"
/* The device header, at offset 0 of the file. */
	.globl	device_header
device_header:
	.word	NO_NEXT_DRIVER, NO_NEXT_DRIVER
	.word	ATTRIBUTE_CHARACTER | ATTRIBUTE_IOCTL
	.word	strategy
	.word	interrupt
	.ascii	"WFAULT$ "

/*
 * strategy: DOS's far call with the request.
 * In:  ES:BX = the request header.
 * Clobbers nothing.
 */
strategy:
	mov	%bx, %cs:request
	mov	%es, %cs:request + 2
	lret

/*
 * interrupt: DOS's far call, right after strategy, to carry the request
 * out.
 * In:  the request header that strategy was given.
 * Out: the request's status word, and what the command returns in it.
 * Clobbers nothing.
 */
interrupt:
	push	%ax
	push	%bx
	push	%cx
	push	%di
	push	%ds
	push	%es
	lds	%cs:request, %bx
	mov	REQUEST_COMMAND(%bx), %cl
	mov	$STATUS_DONE, %ax
	cmp	$COMMAND_OUTPUT, %cl
	je	write
	cmp	$COMMAND_OUTPUT_VERIFY, %cl
	je	write
	cmp	$COMMAND_OUTPUT_STATUS, %cl
	je	done
	cmp	$COMMAND_OUTPUT_FLUSH, %cl
	je	done
	cmp	$COMMAND_INPUT_FLUSH, %cl
	je	done
	cmp	$COMMAND_PEEK, %cl
	je	busy
	cmp	$COMMAND_INPUT_STATUS, %cl
	je	busy
	cmp	$COMMAND_INPUT, %cl
	je	none_done
	cmp	$COMMAND_IOCTL_INPUT, %cl
	je	ioctl_input
	cmp	$COMMAND_INIT, %cl
	je	init
	mov	$STATUS_DONE | STATUS_ERROR | ERROR_UNKNOWN_COMMAND, %ax
	jmp	done

write:
	incw	%cs:write_requests
	mov	$STATUS_DONE | STATUS_ERROR | ERROR_WRITE_FAULT, %ax
none_done:
	movw	$0, REQUEST_COUNT(%bx)
	jmp	done

busy:
	mov	$STATUS_DONE | STATUS_BUSY, %ax
	jmp	done

ioctl_input:
	cmpw	$COUNT_BYTES, REQUEST_COUNT(%bx)
	jne	bad_length
	les	REQUEST_BUFFER(%bx), %di
	xor	%cx, %cx
	xchg	%cx, %cs:write_requests	/* read it and start again */
	mov	%cx, %es:(%di)
	jmp	done
bad_length:
	movw	$0, REQUEST_COUNT(%bx)
	mov	$STATUS_DONE | STATUS_ERROR | ERROR_GENERAL_FAILURE, %ax
	jmp	done

init:
	movw	$driver_end, REQUEST_END(%bx)
	mov	%cs, REQUEST_END + 2(%bx)

done:
	mov	%ax, REQUEST_STATUS(%bx)
	pop	%es
	pop	%ds
	pop	%di
	pop	%cx
	pop	%bx
	pop	%ax
	lret

	.balign	2
request:
	.word	0, 0
write_requests:
	.word	0

	.section .note.GNU-stack, "", @progbits
