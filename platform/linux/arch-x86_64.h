// x86-64 Linux: the start-up and the system call.
#ifndef ZETNUM_LINUX_ARCH_X86_64_H
#define ZETNUM_LINUX_ARCH_X86_64_H

// _start: the kernel enters here with rsp pointing at the count, the
// argument vector after it, and rsp 16-byte aligned; rdx is 0 for a static
// program and the other registers carry nothing.  Passes that stack to
// zetnum_start(rdi), which never returns, with rsp aligned as the ABI asks
// at a call and rbp cleared to mark the outermost frame.
asm(".pushsection .text._start, \"ax\", @progbits\n"
    ".globl _start\n"
    ".type _start, @function\n"
    "_start:\n"
    "	xor %ebp, %ebp\n"
    "	mov %rsp, %rdi\n"
    "	and $-16, %rsp\n"
    "	call zetnum_start\n"
    "	hlt\n"
    ".size _start, . - _start\n"
    ".popsection\n");

// syscall: number in rax, arguments in rdi, rsi, rdx, r10; the result (or
// minus the error) comes back in rax, and the kernel overwrites rcx and r11.
inline long linux_syscall(long number, long a, long b, long c, long d)
{
	register long r10 asm("r10") = d;
	long result;
	asm volatile("syscall"
		     : "=a"(result)
		     : "a"(number), "D"(a), "S"(b), "d"(c), "r"(r10)
		     : "rcx", "r11", "memory");
	return result;
}

#endif
