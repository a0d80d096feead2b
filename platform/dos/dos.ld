/*
 * ZETNUM.COM: one 64 KiB segment holding the PSP, then the image from offset
 * 100h, then .bss and, at the top, the stack.  Only the image is in the
 * file; .bss is whatever the memory held before, since nothing clears it, so
 * nothing may rely on it being zero.
 */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

SECTIONS
{
	. = 0x100;
	.text : {
		*(.text.start)
		*(.text.args)
		*(.text .text.*)
	}
	.rodata : {
		*(.rodata.start)
		*(.rodata.args)
		*(.rodata .rodata.*)
	}
	.data : {
		*(.data .data.*)
	}
	image_end = .;
	.bss (NOLOAD) : {
		*(.bss .bss.*)
		*(COMMON)
	}
	bss_end = .;

	/DISCARD/ : {
		*(.note*)
		*(.comment)
		*(.eh_frame*)
	}
}

ASSERT(image_end - 0x100 <= image_limit, "ZETNUM.COM is over its size limit")
ASSERT(bss_end <= 0xf000, "ZETNUM.COM leaves no room for its stack")
