// The 8086 audit: what an instruction does on every 8086-compatible CPU,
// for the machine (machine.h) to hold the image to the 8086 and to the CPUs
// that came after it.
#ifndef ZETNUM_TESTS_DOS_AUDIT_8086_H
#define ZETNUM_TESTS_DOS_AUDIT_8086_H

#include <cstdint>

// FLAGS bits.
constexpr uint32_t CF = 0x001, PF = 0x004, AF = 0x010, ZF = 0x040, SF = 0x080, TF = 0x100,
		   IF = 0x200, OF = 0x800;

// Why the instruction at `bytes` is not one to run on every 8086-compatible
// CPU, or null.  Opcodes an 8086 or 8088 does not have, or runs as
// something else than later CPUs do: 0Fh (POP CS there, the two-byte
// escape later), 60h-6Fh (the 186's PUSHA to OUTS, the 386's segment and
// size prefixes; an 8086 runs them as jumps), C0h, C1h, C8h, C9h (shifts by
// an immediate, ENTER, LEAVE), D6h and F1h (undefined), the FPU's escapes,
// for there may be no FPU, MOV to CS, and FS and GS.  Instructions that do
// different things on different CPUs: PUSH SP (the old or the new SP), AAM
// and AAD with another base than 10 (NEC's V20 and V30 use 10 whatever the
// byte says), a shift by CL of 32 or more (from the 186 on, the count is
// taken modulo 32), and a repeated string instruction with a segment
// override (an interrupt makes an 8088 forget one of the two prefixes),
// and REP or REPNE before any other than a string instruction (the 8086
// takes the prefix to IMUL and IDIV too, and negates the result).
// `bytes` are the instruction's `size` bytes, and one more; `cl` is CL.
const char *not_8086(const uint8_t *bytes, uint32_t size, uint32_t cl);

// The flags that the 8086's manual leaves undefined after the instruction
// at `bytes`: the emulator gives them fixed values, real CPUs do not agree
// (ZF after MUL tells a NEC V20 from an 8088), so the machine makes them up
// afresh each time.  AAM and AAD: CF, OF, AF (SF, ZF and PF follow AL);
// AAA, AAS: OF, SF, ZF, PF; DAA, DAS: OF; MUL, IMUL: SF, ZF, AF, PF; DIV,
// IDIV: all six; AND, OR, XOR, TEST: AF; shifts: AF, and OF when the count
// is over one, as for rotates; a count of 0 changes no flag.
uint32_t undefined_flags(const uint8_t *bytes, uint32_t size, uint32_t cl);

#endif
