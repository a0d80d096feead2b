/*
 * DOS's names for the image's assembly: the PSP, the int 21h services, the
 * bytes of a command line.  Included first by every file of the image, it
 * also makes each of them 16-bit 8086 code: the assembler refuses the
 * instructions that later CPUs added, and a jump it would have to make
 * longer.  The few that it takes and that differ between CPUs (PUSH SP,
 * AAD with another base than 10) the emulator's tests catch.
 */
#ifndef ZETNUM_DOS_DOS_H
#define ZETNUM_DOS_DOS_H

/* The PSP: DOS's own data up to 7Fh, then the command tail. */
#define PSP_TAIL 0x80	   /* the tail's count byte; its text follows */
#define PSP_END 0x100	   /* the image starts here */
#define TAIL_TEXT_MAX 127  /* 81h to FFh */

/* int 21h, with the function in AH. */
#define DOS_INT 0x21
#define DOS_SET_VECTOR 0x25 /* interrupt AL's vector to DS:DX */
#define DOS_WRITE 0x40	   /* write CX bytes from DS:DX to handle BX */
#define DOS_EXIT 0x4c	   /* end with the return code in AL */
#define DOS1_EXIT_INT 0x20 /* DOS 1's end, with CS at the PSP */
#define STDERR 2

/*
 * What DOS calls when a device fails during a call, from inside it, and
 * the handler's answers: 0 ignore (DOS 2 on), 1 retry, 2 abort (the program
 * ends through DOS), 3 fail the call (DOS 3.1 on).  From DOS 3.1 on, AH
 * bits 3, 4 and 5 say which of fail, retry and ignore DOS allows; MS-DOS
 * 2.0 never sets bit 3.
 */
#define CRITICAL_ERROR_INT 0x24
#define CRITICAL_IGNORE 0
#define CRITICAL_FAIL 3
#define CRITICAL_FAIL_ALLOWED 0x08

/* Bytes of a command line. */
#define TAB 0x09
#define CR 0x0d
#define QUOTE 0x22

/* An instruction that the start-up needs as a byte. */
#define NOP 0x90

	.code16
	.arch	i8086, nojumps

#endif
