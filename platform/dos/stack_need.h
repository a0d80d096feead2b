/*
 * What ZETNUM.COM's stack may need below the SP that DOS gave it, term by
 * term, each with its basis: the one home of STACK_NEED's terms.  start.S
 * refuses to run with less than their sum.  The deepest point is the
 * usage path's function 25h call, inside split_tail's call, whose C code
 * FreeDOS runs on the caller's stack under DOS's frame: on a 386 build of
 * FreeDOS, with STACKS=0,0, a key with a timer tick in it arriving there.
 *
 * The kernel tier (tests/dos/kernel/README.md, StackNeedCoversTheImage)
 * measures the image itself on each kernel, every DOS call with it, and
 * the interrupts, and fails when the sum read from the built image does
 * not cover what it measured with its own figures for what it cannot
 * measure; it does not read this file.  `tools/figures stack` prints the
 * sum, the terms and what the tier measured.  Only #defines, for assembly
 * and C++ alike.
 */
#ifndef ZETNUM_DOS_STACK_NEED_H
#define ZETNUM_DOS_STACK_NEED_H

/*
 * The program's own: the call of split_tail, under which the usage path
 * makes its DOS calls (zetnum_main's usage path calls nothing, and its
 * int 24h handler pushes nothing; split_tail's push and parse_decimal's
 * call are never under a DOS call).
 */
#define STACK_OWN 2

/*
 * The deepest below the caller's SP that a DOS call of the program goes,
 * int 24h's frame included, measured on the kernels of the tests:
 * FreeDOS 2040's function 25h, whose C code runs on the caller's stack and
 * raises int 2Ah there (dos_crit_sect).  The image's usage path measured
 * on FreeDOS 2040 goes STACK_OWN + this deep.
 */
#define STACK_DOS_MEASURED 38

/*
 * What FreeDOS's 386 builds of the same kernel push more on the caller's
 * stack, right under DOS's frame, before any call goes deeper
 * (Protect386Registers in its hdr/stacks.inc): built with Borland or
 * Microsoft C, the upper halves of EAX, ECX and EDX, each pushed as 32
 * bits and popped as 16, 6; with Watcom, FS and GS, 4.  The tests cannot
 * boot such a build.
 */
#define STACK_FREEDOS_386 6

/*
 * A hardware interrupt arriving at the deepest point: the deepest that
 * the kernel tier measured below an interrupted program's SP, with the
 * timer made fast and keys fed in (tests/dos/kernel/irq.S).  With a
 * kernel's own stack switcher (FreeDOS's and MS-DOS 4.00's default
 * STACKS) a tick or a key goes far less deep; with STACKS=0,0, which a
 * user may set to save memory, the BIOS's handlers run on the program's
 * stack, and in qemu's SeaBIOS a key with a timer tick nested in it goes
 * deepest: this.
 */
#define STACK_INTERRUPT 102

/*
 * What the tests cannot measure: another PC's BIOS, whose timer and
 * keyboard handlers may push more than SeaBIOS's, 16; and a resident
 * program's hook on a hardware interrupt or on int 2Ah (which FreeDOS
 * raises inside function 25h on the caller's stack, with interrupts on),
 * which pushes what it uses and may take an interrupt inside it, 16: the
 * kernel tier's own hooks of 8 bytes, on the timer and on int 2Ah, must go
 * no deeper than that beyond the interrupts alone.
 */
#define STACK_UNMEASURED 32

#define STACK_NEED                                                                                 \
	(STACK_OWN + STACK_DOS_MEASURED + STACK_FREEDOS_386 + STACK_INTERRUPT + STACK_UNMEASURED)

#endif
