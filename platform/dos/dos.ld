/*
 * ZETNUM.COM: one 64 KiB segment holding the PSP, then the image from offset
 * 100h, then the zero-initialised data and the stack.  The image is what is
 * loaded, so .bss only has to fit below the stack, not in the file.
 */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

psp = 0;

SECTIONS
{
	. = 0x100;
	.text : {
		*(.text.start)
		*(.text .text.*)
	}
	.rodata : {
		*(.rodata.start)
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

ASSERT(image_end - 0x100 <= 512, "ZETNUM.COM is over 512 bytes")
ASSERT(bss_end <= 0xf000, "ZETNUM.COM leaves no room for its stack")
