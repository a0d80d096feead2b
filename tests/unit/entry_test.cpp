// The command's entry with a recording stand-in for the platform's write.
#include "zetnum.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace
{

std::vector<std::string> writes;

} // namespace

void write_stderr(const char *text, uint16_t length)
{
	writes.emplace_back(text, length);
}

namespace
{

const std::string usage = ZETNUM_USAGE_LINE_1 "\n" ZETNUM_USAGE_LINE_2 "\n";

// Two pages for an argument vector.  vector() leaves entry 1 as the only
// readable part: entry 0's string and the slots after entry 1 lie in a page
// that cannot be read, so touching any of them kills the test.
// untouchable() closes both pages, for a vector that must not be read at all.
class GuardedVector
{
      public:
	GuardedVector()
	{
		writes.clear();
		void *map = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE,
				 MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
		if (map == MAP_FAILED)
			throw std::runtime_error("mmap failed");
		base = static_cast<char *>(map);
	}
	~GuardedVector()
	{
		munmap(base, 2 * page);
	}
	GuardedVector(const GuardedVector &) = delete;
	GuardedVector &operator=(const GuardedVector &) = delete;

	char **vector(const std::string &argument)
	{
		char *forbidden = base + page;
		auto argv = reinterpret_cast<char **>(forbidden - 2 * sizeof(char *));
		char *text = reinterpret_cast<char *>(argv) - argument.size() - 1;
		argument.copy(text, argument.size());
		text[argument.size()] = '\0';
		argv[0] = forbidden;
		argv[1] = text;
		protect(forbidden, page);
		return argv;
	}

	char **untouchable()
	{
		protect(base, 2 * page);
		return reinterpret_cast<char **>(base);
	}

      private:
	static void protect(char *from, size_t size)
	{
		if (mprotect(from, size, PROT_NONE) != 0)
			throw std::runtime_error("mprotect failed");
	}

	size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
	char *base = nullptr;
};

TEST(Entry, OneArgumentIsConvertedAndNothingIsWritten)
{
	const struct {
		std::string argument;
		int16_t result;
		int status;
	} cases[] = {
	    {"3", 3, 3},	  {"127", 127, 127},	  {"255", 255, 255}, {"256", 256, 0},
	    {"300", 300, 44},	  {"-1", -1, 255},	  {"-255", -255, 1}, {"-256", -256, 0},
	    {"65536", 0, 0},	  {"65539", 3, 3},	  {"12 34", 12, 12}, {"", 0, 0},
	    {"70000", 4464, 112}, {"-70000", -4464, 144},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE("argument: \"" + c.argument + "\"");
		GuardedVector guard;
		int16_t result = zetnum_main(2, guard.vector(c.argument));
		EXPECT_EQ(result, c.result);
		EXPECT_EQ(result & 0xff, c.status);
		EXPECT_TRUE(writes.empty());
	}
}

TEST(Entry, WrongCountWritesUsageOnceAndReadsNoArgument)
{
	for (int argc : {0, 1, 3, 4, 100, INT16_MAX, -1, INT16_MIN}) {
		SCOPED_TRACE("argc " + std::to_string(argc));
		GuardedVector guard;
		EXPECT_EQ(zetnum_main(static_cast<int16_t>(argc), guard.untouchable()), 127);
		ASSERT_EQ(writes.size(), 1u);
		EXPECT_EQ(writes[0], usage);
	}
}

} // namespace
