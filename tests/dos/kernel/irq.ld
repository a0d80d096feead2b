/*
 * IRQ.COM: the PSP, then the program and its data from offset 100h; its
 * stack is DOS's, at the end of the 64 KiB segment.
 */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

SECTIONS
{
	. = 0x100;
	.text : {
		*(.text)
	}
	irq_end = .;

	/DISCARD/ : {
		*(.note*)
		*(.comment)
		*(.data .data.* .bss .bss.* .rodata .rodata.*)
	}
}

/* The stack that it fills, below DOS's SP, is clear of it. */
ASSERT(irq_end <= 0x8000, "IRQ.COM is too large for its stack")
