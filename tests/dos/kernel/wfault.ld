/*
 * WFAULT.SYS: a device driver, loaded by DOS at offset 0 of a segment of
 * its own, its device header first; all of it stays resident.
 */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(device_header)

SECTIONS
{
	. = 0;
	.text : {
		*(.text)
	}
	driver_end = .;

	/DISCARD/ : {
		*(.note*)
		*(.comment)
		*(.data .data.* .bss .bss.* .rodata .rodata.*)
	}
}

ASSERT(driver_end <= 0x10000, "WFAULT.SYS does not fit its segment")
