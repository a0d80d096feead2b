/*
 * What ZETNUM.COM's stack may need below the SP that DOS gave it, term by
 * term; start.S gives the sum and the measurements behind it, refuses to
 * run with less, and the tests on real kernels (tests/dos/kernel) check
 * the terms against what each kernel does.  Only #defines, for assembly
 * and C++ alike.
 */
#ifndef ZETNUM_DOS_STACK_NEED_H
#define ZETNUM_DOS_STACK_NEED_H

/*
 * The program's own: the call of split_tail (zetnum_main's usage path
 * calls nothing, and its int 24h handler pushes nothing; split_tail's
 * push and parse_decimal's call are never under a DOS call).
 */
#define STACK_OWN 2

/*
 * The deepest below the caller's SP that a DOS call of the program was
 * measured to go, on the kernels of the tests, int 24h's frame included.
 */
#define STACK_DOS_MEASURED 38

/*
 * What FreeDOS's 386 builds of the same kernel push more on the caller's
 * stack (Protect386Registers in its hdr/stacks.inc, right after DOS's
 * frame; int 24h is raised at the frame, over them): built with Borland or
 * Microsoft C, the upper halves of three registers, 6; with Watcom, FS
 * and GS, 4.  The tests cannot boot such a build.
 */
#define STACK_FREEDOS_386 6

/*
 * A hardware interrupt arriving at the deepest point, with what its BIOS
 * handler pushes on the stack it finds: the keyboard's takes the
 * interrupt's 6 bytes, 16 for the eight registers it saves, 6 for its call
 * of int 15h and 8 for a resident program's hook on that; or int 2Ah there
 * and a resident program's hook on it.
 */
#define STACK_INTERRUPT 36

#define STACK_NEED (STACK_OWN + STACK_DOS_MEASURED + STACK_FREEDOS_386 + STACK_INTERRUPT)

#endif
