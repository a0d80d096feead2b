/*
 * LAUNCH.COM: the PSP, the program from offset 100h, then its stack; the
 * program keeps only that much of the memory block DOS gave it.
 */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

STACK_BYTES = 256;

SECTIONS
{
	. = 0x100;
	.text : {
		*(.text)
	}
	. = ALIGN(2);
	. += STACK_BYTES;
	stack_top = .;
	launch_paragraphs = (stack_top + 15) / 16;

	/DISCARD/ : {
		*(.note*)
		*(.comment)
		*(.data .data.* .bss .bss.* .rodata .rodata.*)
	}
}

ASSERT(stack_top <= 0x10000, "LAUNCH.COM does not fit its segment")
