// AArch64 Linux: the start-up and the system call.
#ifndef ZETNUM_LINUX_ARCH_AARCH64_H
#define ZETNUM_LINUX_ARCH_AARCH64_H

// _start: the kernel enters here with sp pointing at the count, the argument
// vector after it, and sp 16-byte aligned as the ABI wants it at a call.
// Passes that stack to zetnum_start(x0), which never returns, with the frame
// pointer and link register cleared to mark the outermost frame.
asm(".pushsection .text._start, \"ax\", %progbits\n"
    ".globl _start\n"
    ".type _start, %function\n"
    "_start:\n"
    "	mov x0, sp\n"
    "	mov x29, xzr\n"
    "	mov x30, xzr\n"
    "	bl zetnum_start\n"
    "	brk #0\n"
    ".size _start, . - _start\n"
    ".popsection\n");

// svc #0: number in x8, arguments in x0 to x3; the result (or minus the
// error) comes back in x0, and no other register changes.
inline long linux_syscall(long number, long a, long b, long c, long d)
{
	register long x8 asm("x8") = number;
	register long x0 asm("x0") = a;
	register long x1 asm("x1") = b;
	register long x2 asm("x2") = c;
	register long x3 asm("x3") = d;
	asm volatile("svc #0" : "+r"(x0) : "r"(x8), "r"(x1), "r"(x2), "r"(x3) : "memory");
	return x0;
}

#endif
