/*
 * IRQ.COM, for the tests on a real DOS kernel: how deep hardware
 * interrupts go on the stack of the program they interrupt, with the timer
 * made fast and keys fed in.  The timer (the PIT's channel 0, IRQ 0) runs
 * at FAST_DIVISOR instead of 65536; keys come through the keyboard
 * controller, whose command WRITE_KEYBOARD_OUTPUT makes the next byte
 * written to its data port arrive as if the keyboard had sent it, with IRQ
 * 1: the make and break codes of one letter in turn, and the BIOS's key
 * buffer emptied after each, so that every make code is queued.  Whatever
 * DOS put on those interrupts (a stack switcher, by STACKS= in CONFIG.SYS)
 * runs as it would for any program.
 *
 * It lays a pattern in the FILL_BYTES below SP (interrupts off), runs with
 * interrupts on, then finds the lowest byte that is no longer the pattern
 * (interrupts off): its depth below SP.  Rounds alternate two patterns, as
 * PROBE.COM's do; each line gives the deepest of its rounds.  Three
 * measures, one line each:
 *
 *   SPIN       the program spins at one SP for ROUND_TICKS timer ticks
 *              and ROUND_KEYS keys a round, feeding keys: the interrupts
 *              alone
 *   HOOKED     the same with a hook of its own on int 08h, the timer,
 *              as a resident program's: it pushes HOOK_BYTES, calls the
 *              handler it found, then enables interrupts and feeds keys
 *              for HOOK_KEYS before it returns, so that interrupts land
 *              inside it (a tick that arrives there meets the hook busy,
 *              which passes it straight on).  A tick may also enter the
 *              hook inside another interrupt, on the stack that DOS
 *              switched to, and keep it busy for the ticks of a whole
 *              round on a slow host; so a round ends only once the hook
 *              has also been entered right under the spin's SP, at least
 *              ROUND_HOOKS times
 *   SETVECTOR  function 25h, as ZETNUM.COM calls it, again and again
 *              for ROUND_TICKS at least, with a hook of its own on int
 *              2Ah, which FreeDOS raises from inside function 25h on the
 *              caller's stack: the hook pushes HOOK_BYTES, enables
 *              interrupts and feeds keys for HOOK_KEYS before it passes
 *              the call on; the depth is below the SP of the call
 *
 * Each line is "<name> <deepest> <ticks> <keys> <hooks>" in decimal: the
 * depth in bytes, the timer ticks that the BIOS counted, the make codes
 * that reached its key buffer, and the timer hook's entries right under
 * the spin's SP, over the measure.  Then "end".  It ends with
 * status 0, the timer at its normal rate again and its hooks taken out, or
 * with IRQ_FAILED when a DOS call it needs fails.
 */
#include "dos.h"

/* The int 21h services that ZETNUM.COM does not use (dos.h has the rest). */
#define DOS_GET_VECTOR 0x35		/* interrupt AL's vector to ES:BX */

#define IRQ_FAILED 250

/* The PIT: channel 0, low then high byte, mode 3 (square wave). */
#define PIT_CHANNEL_0 0x40
#define PIT_COMMAND 0x43
#define PIT_CHANNEL_0_MODE_3 0x36
#define FAST_DIVISOR 0x100		/* about 4.7 kHz */
#define NORMAL_DIVISOR 0		/* 65536: about 18.2 Hz */

/* The keyboard controller. */
#define KBC_DATA 0x60
#define KBC_STATUS 0x64			/* read */
#define KBC_COMMAND 0x64		/* write */
#define KBC_BUSY 0x03			/* its output or input buffer full */
#define KBC_INPUT_FULL 0x02
#define WRITE_KEYBOARD_OUTPUT 0xd2
#define KEY_MAKE 0x1e			/* the letter A, scan code set 1 */
#define KEY_BREAK 0x80			/* the bit that makes it a break */

/* The BIOS data area, from segment 0. */
#define BIOS_TICKS 0x46c
#define BIOS_KEYS_HEAD 0x41a
#define BIOS_KEYS_TAIL 0x41c

#define TIMER_INT 0x08
#define NETWORK_INT 0x2a

#define FILL_BYTES 1024
#define PATTERN_A 0x5a
#define PATTERN_B 0xa5
#define SPIN_ROUNDS 4
#define ROUND_TICKS 256			/* of the fast timer, a round; and
					   SETVECTOR's least */
#define ROUND_KEYS 8			/* at least, a round */
#define ROUND_HOOKS 1			/* at least, a round of HOOKED */
#define SETVECTOR_ROUNDS 16
#define HOOK_KEYS 16			/* keys fed inside a hook */
#define HOOK_BYTES 8			/* what each hook pushes */
#define INTERRUPT_FRAME 6		/* FLAGS, CS and IP */
#define NAME_BYTES 9			/* a line's name, blanks after it */

/*
 * FEED_KEY: when the keyboard controller is idle, the next code as if the
 * keyboard sent it; and the BIOS's key buffer emptied, counting a key found
 * there.  Uses no stack, so that the measure counts only the interrupts'.
 * In:  ES = 0, interrupts on (and on after it).
 * Clobbers AX.
 */
.macro	FEED_KEY
	cli
	mov	%es:BIOS_KEYS_TAIL, %ax
	cmp	%es:BIOS_KEYS_HEAD, %ax
	je	feed_queued\@
	mov	%ax, %es:BIOS_KEYS_HEAD
	incw	%cs:keys
feed_queued\@:
	sti
	in	$KBC_STATUS, %al
	test	$KBC_BUSY, %al
	jnz	feed_done\@
	mov	$WRITE_KEYBOARD_OUTPUT, %al
	out	%al, $KBC_COMMAND
feed_wait\@:
	in	$KBC_STATUS, %al
	test	$KBC_INPUT_FULL, %al
	jnz	feed_wait\@
	mov	%cs:key, %al
	xorb	$KEY_BREAK, %cs:key
	out	%al, $KBC_DATA
feed_done\@:
.endm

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
	mov	$DOS_GET_VECTOR << 8 | TIMER_INT, %ax
	int	$DOS_INT
	mov	%bx, old_timer
	mov	%es, old_timer + 2
	mov	$DOS_GET_VECTOR << 8 | NETWORK_INT, %ax
	int	$DOS_INT
	mov	%bx, old_network
	mov	%es, old_network + 2
	push	%ds
	pop	%es
	/* FreeDOS raises int 24h for nothing here; any answer but abort. */
	mov	$DOS_SET_VECTOR << 8 | CRITICAL_ERROR_INT, %ax
	mov	$on_critical_error, %dx
	int	$DOS_INT

	cli
	mov	$PIT_CHANNEL_0_MODE_3, %al
	out	%al, $PIT_COMMAND
	mov	$FAST_DIVISOR & 0xff, %al
	out	%al, $PIT_CHANNEL_0
	mov	$FAST_DIVISOR >> 8, %al
	out	%al, $PIT_CHANNEL_0
	sti

	mov	$spin_line, %dx
	xor	%bx, %bx
	call	spin_measure

	mov	$DOS_SET_VECTOR << 8 | TIMER_INT, %ax
	mov	$timer_hook, %dx
	int	$DOS_INT
	mov	$hooked_line, %dx
	mov	$ROUND_HOOKS, %bx
	call	spin_measure
	push	%ds
	lds	old_timer, %dx
	mov	$DOS_SET_VECTOR << 8 | TIMER_INT, %ax
	int	$DOS_INT
	pop	%ds

	mov	$DOS_SET_VECTOR << 8 | NETWORK_INT, %ax
	mov	$network_hook, %dx
	int	$DOS_INT
	call	setvector_measure
	push	%ds
	lds	old_network, %dx
	mov	$DOS_SET_VECTOR << 8 | NETWORK_INT, %ax
	int	$DOS_INT
	pop	%ds

	cli
	mov	$PIT_CHANNEL_0_MODE_3, %al
	out	%al, $PIT_COMMAND
	mov	$NORMAL_DIVISOR & 0xff, %al
	out	%al, $PIT_CHANNEL_0
	mov	$NORMAL_DIVISOR >> 8, %al
	out	%al, $PIT_CHANNEL_0
	sti
	call	empty_keys

	mov	$end_line, %dx
	mov	$end_line_end - end_line, %cx
	call	write_out
	mov	$DOS_EXIT << 8, %ax
	int	$DOS_INT

/*
 * spin_measure: SPIN_ROUNDS rounds of spinning at one SP, and the line.
 * In:  DX = the line's name, NAME_BYTES long; BX = the timer hook's
 *      entries under the spin's SP that each round must have.
 * Clobbers AX, BX, CX, DX, SI, DI, BP.
 */
spin_measure:
	push	%dx
	call	start_measure
	mov	$SPIN_ROUNDS, %bp
1:	call	fill
	/*
	 * ROUND_TICKS of the BIOS's count, ROUND_KEYS in its buffer and BX
	 * entries of the timer hook at least, feeding keys all along:
	 * however slowly the machine runs beside its timer, every round has
	 * them all.
	 */
	mov	%sp, spin_sp
	xor	%ax, %ax
	mov	%ax, %es
	mov	%es:BIOS_TICKS, %si
	mov	keys, %di
	mov	hooks, %cx
2:	FEED_KEY
	mov	%es:BIOS_TICKS, %ax
	sub	%si, %ax
	cmp	$ROUND_TICKS, %ax
	jb	2b
	mov	keys, %ax
	sub	%di, %ax
	cmp	$ROUND_KEYS, %ax
	jb	2b
	mov	hooks, %ax
	sub	%cx, %ax
	cmp	%bx, %ax
	jb	2b
	mov	%ds, %ax		/* fill and check's strings */
	mov	%ax, %es
	call	check
	dec	%bp
	jnz	1b
	pop	%dx
	jmp	end_measure

/*
 * setvector_measure: calls of function 25h, each below its pattern, at
 * least SETVECTOR_ROUNDS and until ROUND_TICKS timer ticks have passed,
 * and the line.
 * Clobbers AX, BX, CX, DX, SI, DI, BP.
 */
setvector_measure:
	call	start_measure
	mov	$SETVECTOR_ROUNDS, %bp
1:	call	fill
	mov	$DOS_SET_VECTOR << 8 | CRITICAL_ERROR_INT, %ax
	mov	$on_critical_error, %dx
	incb	in_call
	sti				/* takes effect after the INT: none between */
	int	$DOS_INT
	decb	in_call
	call	check
	dec	%bp
	jnz	1b
	/* Then a round at a time, until ROUND_TICKS have passed. */
	inc	%bp
	push	%es
	xor	%ax, %ax
	mov	%ax, %es
	mov	%es:BIOS_TICKS, %ax
	pop	%es
	sub	ticks, %ax
	cmp	$ROUND_TICKS, %ax
	jb	1b
	mov	$setvector_line, %dx
	jmp	end_measure

/*
 * start_measure: the counts from 0 and the BIOS's tick count noted.
 * Clobbers AX.
 */
start_measure:
	movw	$0, deepest
	movw	$0, keys
	movw	$0, hooks
	push	%es
	xor	%ax, %ax
	mov	%ax, %es
	mov	%es:BIOS_TICKS, %ax
	mov	%ax, ticks
	pop	%es
	ret

/*
 * end_measure: the line of a measure.
 * In:  DX = its name.
 * Clobbers AX, BX, CX, DX, DI.
 */
end_measure:
	mov	$NAME_BYTES, %cx
	call	write_out
	mov	deepest, %ax
	call	write_number
	push	%es
	xor	%ax, %ax
	mov	%ax, %es
	mov	%es:BIOS_TICKS, %ax
	pop	%es
	sub	ticks, %ax
	call	write_number
	mov	keys, %ax
	call	write_number
	mov	hooks, %ax
	call	write_number
	mov	$line_end, %dx
	mov	$2, %cx
	jmp	write_out

/*
 * fill: the next pattern in the FILL_BYTES below the caller's SP but its
 * return address's word, with interrupts off; they stay off.
 * Clobbers AX, CX, DI.
 */
fill:
	cli
	mov	pattern, %al
	xor	$PATTERN_A ^ PATTERN_B, %al
	mov	%al, pattern
	mov	%sp, %di
	sub	$FILL_BYTES - 2, %di	/* the caller's SP, less FILL_BYTES */
	mov	$FILL_BYTES - 2, %cx
	rep	stosb
	ret

/*
 * check: with interrupts off, the lowest byte of fill's that is no longer
 * the pattern, and deepest from it: the caller's SP less its address;
 * interrupts on again.
 * Clobbers AX, CX, DI.
 */
check:
	cli
	mov	%sp, %di
	sub	$FILL_BYTES - 2, %di
	mov	$FILL_BYTES - 2, %cx
	mov	pattern, %al
	repe	scasb
	je	1f			/* every byte is the pattern still */
	mov	%sp, %ax
	add	$2 + 1, %ax		/* the caller's SP; DI is one past */
	sub	%di, %ax
	cmp	deepest, %ax
	jbe	1f
	mov	%ax, deepest
1:	sti
	ret

/*
 * empty_keys: the BIOS's key buffer emptied.
 * Clobbers AX.
 */
empty_keys:
	push	%es
	xor	%ax, %ax
	mov	%ax, %es
	cli
	mov	%es:BIOS_KEYS_TAIL, %ax
	mov	%ax, %es:BIOS_KEYS_HEAD
	sti
	pop	%es
	ret

/*
 * timer_hook: int 08h while HOOKED is measured.  Pushes HOOK_BYTES, counts
 * an entry whose interrupt frame lies right under the spin's SP, on the
 * program's stack, calls the handler it replaced (the BIOS's, or DOS's
 * stack switcher in front of it), then feeds HOOK_KEYS with interrupts on.
 * A tick that arrives meanwhile goes straight to that handler.
 */
timer_hook:
	cmpb	$0, %cs:hook_busy
	jne	5f
	incb	%cs:hook_busy
	push	%ax
	push	%bx
	push	%cx
	push	%es
	mov	%ss, %ax
	mov	%cs, %bx
	cmp	%ax, %bx
	jne	3f
	mov	%sp, %ax
	add	$HOOK_BYTES + INTERRUPT_FRAME, %ax
	cmp	%cs:spin_sp, %ax
	jne	3f
	incw	%cs:hooks
3:	pushf
	lcall	*%cs:old_timer
	xor	%ax, %ax
	mov	%ax, %es
	sti
	mov	$HOOK_KEYS, %cx
4:	FEED_KEY
	loop	4b
	pop	%es
	pop	%cx
	pop	%bx
	pop	%ax
	decb	%cs:hook_busy
	iret
5:	ljmp	*%cs:old_timer

/*
 * network_hook: int 2Ah while SETVECTOR is measured.  Pushes HOOK_BYTES,
 * feeds HOOK_KEYS with interrupts on, then goes on to the handler it
 * replaced.
 */
network_hook:
	cmpb	$0, %cs:in_call
	je	5f
	push	%ax
	push	%bx
	push	%cx
	push	%es
	xor	%ax, %ax
	mov	%ax, %es
	sti
	mov	$HOOK_KEYS, %cx
4:	FEED_KEY
	loop	4b
	pop	%es
	pop	%cx
	pop	%bx
	pop	%ax
5:	ljmp	*%cs:old_network

/*
 * on_critical_error: int 24h, which nothing here should raise: "fail"
 * where DOS allows it, else "ignore".
 */
on_critical_error:
	mov	%ah, %al
	and	$CRITICAL_FAIL_ALLOWED, %al /* CRITICAL_IGNORE when clear */
	jz	1f
	mov	$CRITICAL_FAIL, %al
1:	iret

/*
 * failed: puts the timer back and ends the program with IRQ_FAILED; also
 * where output.S's writes go when one fails.
 */
	.globl	failed
failed:
	cli
	mov	$PIT_CHANNEL_0_MODE_3, %al
	out	%al, $PIT_COMMAND
	mov	$NORMAL_DIVISOR & 0xff, %al
	out	%al, $PIT_CHANNEL_0
	mov	$NORMAL_DIVISOR >> 8, %al
	out	%al, $PIT_CHANNEL_0
	sti
	mov	$DOS_EXIT << 8 | IRQ_FAILED, %ax
	int	$DOS_INT

spin_line:
	.ascii	"SPIN     "
hooked_line:
	.ascii	"HOOKED   "
setvector_line:
	.ascii	"SETVECTOR"
line_end:
	.ascii	"\r\n"
end_line:
	.ascii	"end\r\n"
end_line_end:

	.balign	2
old_timer:
	.word	0, 0
old_network:
	.word	0, 0
deepest:
	.word	0
ticks:
	.word	0
keys:
	.word	0
hooks:					/* the timer hook's, under spin_sp */
	.word	0
spin_sp:				/* SP while spin_measure spins */
	.word	0
pattern:
	.byte	PATTERN_A
key:
	.byte	KEY_MAKE
hook_busy:
	.byte	0
in_call:				/* in SETVECTOR's function 25h */
	.byte	0
	.section .note.GNU-stack, "", @progbits
