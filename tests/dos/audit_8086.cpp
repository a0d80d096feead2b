#include "audit_8086.h"

namespace
{

// Where the opcode is, past the prefixes, and which prefixes there are.
struct Opcode {
	uint32_t at = 0;
	bool segment_prefix = false, repeat = false;
};

Opcode opcode(const uint8_t *bytes, uint32_t size)
{
	Opcode o;
	for (; o.at + 1 < size; o.at++) {
		uint8_t b = bytes[o.at];
		if (b == 0x26 || b == 0x2e || b == 0x36 || b == 0x3e)
			o.segment_prefix = true;
		else if (b == 0xf2 || b == 0xf3)
			o.repeat = true;
		else if (b != 0xf0)
			break;
	}
	return o;
}

} // namespace

const char *not_8086(const uint8_t *bytes, uint32_t size, uint32_t cl)
{
	Opcode o = opcode(bytes, size);
	uint8_t op = bytes[o.at], reg = (bytes[o.at + 1] >> 3) & 7;
	if (op == 0x0f || (op >= 0x60 && op <= 0x6f) || op == 0xc0 || op == 0xc1 || op == 0xc8 ||
	    op == 0xc9 || op == 0xd6 || op == 0xf1 || (op >= 0xd8 && op <= 0xdf) ||
	    ((op == 0x8c || op == 0x8e) && reg >= 4) || (op == 0x8e && reg == 1))
		return "an instruction the 8086 does not have";
	if (op == 0x54)
		return "PUSH SP";
	if ((op == 0xd4 || op == 0xd5) && bytes[o.at + 1] != 10)
		return "AAM or AAD with another base than 10";
	if ((op == 0xd2 || op == 0xd3) && (cl & 0xff) >= 32)
		return "a shift by CL of 32 or more";
	bool string = (op >= 0xa4 && op <= 0xa7) || (op >= 0xaa && op <= 0xaf);
	if (o.repeat && !string)
		return "REP before an instruction that is not a string instruction";
	if (o.repeat && o.segment_prefix)
		return "a repeated string instruction with a segment override";
	return nullptr;
}

uint32_t undefined_flags(const uint8_t *bytes, uint32_t size, uint32_t cl)
{
	Opcode o = opcode(bytes, size);
	uint8_t op = bytes[o.at], reg = (bytes[o.at + 1] >> 3) & 7;
	bool logic = reg == 1 || reg == 4 || reg == 6; // OR, AND, XOR in groups 80h-83h
	switch (op) {
	case 0xd4: // AAM
	case 0xd5: // AAD
		return CF | OF | AF;
	case 0x37: // AAA
	case 0x3f: // AAS
		return OF | SF | ZF | PF;
	case 0x27: // DAA
	case 0x2f: // DAS
		return OF;
	case 0x84: // TEST
	case 0x85:
	case 0xa8:
	case 0xa9:
		return AF;
	case 0x80:
	case 0x81:
	case 0x82:
	case 0x83:
		return logic ? AF : 0;
	case 0xf6:
	case 0xf7:
		if (reg >= 6) // DIV, IDIV
			return CF | PF | AF | ZF | SF | OF;
		if (reg >= 4) // MUL, IMUL
			return SF | ZF | AF | PF;
		return reg <= 1 ? AF : 0; // TEST, and the 8086's other encoding of it
	case 0xd0:
	case 0xd1:
	case 0xd2:
	case 0xd3: {
		uint32_t count = op < 0xd2 ? 1 : cl & 0xff;
		if (count == 0)
			return 0;
		return (count > 1 ? OF : 0) | (reg >= 4 ? AF : 0);
	}
	default:
		// OR, AND and XOR on registers and memory: 08h-0Dh, 20h-25h, 30h-35h.
		if (op < 0x40 && (op & 7) < 6 &&
		    ((op >> 3) == 1 || (op >> 3) == 4 || (op >> 3) == 6))
			return AF;
		return 0;
	}
}
