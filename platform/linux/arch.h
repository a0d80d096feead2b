// The one part of the Linux start-up that differs by processor: `_start`,
// which hands the initial stack to zetnum_start(), and the system call.
// Each architecture's header defines
//
//   long linux_syscall(long number, long a, long b, long c, long d);
//
// and the numbers come from the kernel's own headers.
#ifndef ZETNUM_LINUX_ARCH_H
#define ZETNUM_LINUX_ARCH_H

#include <asm/unistd.h>

#if defined(__x86_64__)
#include "arch-x86_64.h"
#elif defined(__aarch64__)
#include "arch-aarch64.h"
#else
#error "no Linux start-up for this processor: configure with -DZETNUM_HOSTED=ON"
#endif

#endif
