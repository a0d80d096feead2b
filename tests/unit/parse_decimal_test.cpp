// parse_decimal on its own: white space, sign, digits, wrapping.
#include "zetnum.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{

struct Conversion {
	std::string text;
	int32_t value;
};

const Conversion conversions[] = {
    // No number at all.
    {"", 0},
    {"abc", 0},
    {"x5", 0},
    {"-", 0},
    // Digits, and what follows them is ignored.
    {"0", 0},
    {"7", 7},
    {"007", 7},
    {"300", 300},
    {"12abc", 12},
    {"1e3", 1},
    {"3.9", 3},
    {"0x1F", 0},
    {"12 34", 12},
    // Exactly six white-space bytes are skipped, each on its own too.
    {"  7", 7},
    {"\t\n\v\f\r 7", 7},
    {"\t7", 7},
    {"\n7", 7},
    {"\v7", 7},
    {"\f7", 7},
    {"\r7", 7},
    {" 7", 7},
    {"\b7", 0},
    {"\x0e"
     "7",
     0},
    {"\x1f"
     "7",
     0},
    {"\x85"
     "7",
     0},
    {"\xa0"
     "5",
     0},
    {"\xff"
     "5",
     0},
    {"5\xff", 5},
    // Bytes just outside the digits.
    {"/", 0},
    {":", 0},
    {"9/", 9},
    {"9:", 9},
    // One sign, right before the digits.
    {"+7", 7},
    {"-7", -7},
    {"--7", 0},
    {"+-7", 0},
    {"-+7", 0},
    {"- 7", 0},
    {" -7", -7},
    // 32-bit wrapping.
    {"2147483647", 2147483647},
    {"2147483648", INT32_MIN},
    {"-2147483648", INT32_MIN},
    {"4294967295", -1},
    {"4294967296", 0},
    {"4294967297", 1},
    {"-4294967297", -1},
    {"99999999999999999999", 1661992959}, // 10^20 - 1 mod 2^32
    {"100000000000000000000", 1661992960},
};

TEST(ParseDecimal, Conversions)
{
	for (const auto &c : conversions) {
		SCOPED_TRACE("text: \"" + c.text + "\"");
		EXPECT_EQ(parse_decimal(c.text.c_str()), c.value);
	}
}

TEST(ParseDecimal, VeryLongNumbersKeepTheirLowBits)
{
	// A megabyte of digits: 10^k is 0 mod 256 once k >= 8, so only the
	// last eight digits decide the low byte.
	std::string nines(1 << 20, '9');
	EXPECT_EQ(parse_decimal(nines.c_str()) & 0xff, 255);
	std::string power = "1" + std::string(1 << 20, '0');
	EXPECT_EQ(parse_decimal(power.c_str()) & 0xff, 0);
	std::string tail = std::string(1 << 20, '7') + "00000300";
	EXPECT_EQ(parse_decimal(tail.c_str()) & 0xff, 300 & 0xff);
}

TEST(ParseDecimal, StopsAtTheTerminatingNul)
{
	// Digits after the NUL must not be read: the sanitizer build catches a
	// read past the end of this exactly-sized buffer.
	const char text[] = {'4', '2', '\0', '9'};
	EXPECT_EQ(parse_decimal(text), 42);
	auto exact = std::make_unique<char[]>(3);
	exact[0] = '4';
	exact[1] = '2';
	exact[2] = '\0';
	EXPECT_EQ(parse_decimal(exact.get()), 42);
}

} // namespace
