/*
 * ZETNUM.COM: one segment holding the PSP, then the image from offset 100h,
 * then the stack, which DOS puts at the end of the memory block it gave.
 *
 * The image is code first and its texts last: when there is too little
 * memory to run, DOS's frame for the exit call may land on the image's end,
 * and must find no code there.  The start-up runs on into dos_exit, the
 * tail's split runs on into zetnum_main, and zetnum_main into
 * parse_decimal, so their sections stand in that order; the usage path
 * stands apart, within the reach of zetnum_main's short LOOP.  The usage
 * text and the critical-error handler share their addresses' high byte, as
 * the whole of an image under 256 bytes does: the usage path sets only DL
 * from the one to the other.  There is no .data or .bss: the program
 * writes only the command tail and its stack.
 */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

SECTIONS
{
	. = 0x100;
	.text : {
		*(.text.start)
		*(.text.int21)
		*(.text.usage)
		*(.text.args)
		*(.text.zetnum)
		*(.text.parse_decimal)
	}
	.rodata : {
		*(.rodata.zetnum)
	}
	image_end = .;
	usage_text_low = usage_text & 0xff;

	/DISCARD/ : {
		*(.note*)
		*(.comment)
		*(.data .data.* .bss .bss.* .text .rodata)
	}
}

ASSERT(dos_exit == start_end, "the start-up must run on into dos_exit")
ASSERT(zetnum_main == args_end, "split_tail must run on into zetnum_main")
ASSERT(parse_decimal == zetnum_end, "zetnum_main must run on into parse_decimal")
ASSERT(usage_text >> 8 == answer_critical_error >> 8,
	"the usage text and answer_critical_error must share DH")
