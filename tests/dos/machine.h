// ZETNUM.COM under a CPU emulator, loaded and run the way DOS runs a .COM
// program, with only the DOS services it may use.
#ifndef ZETNUM_TESTS_DOS_MACHINE_H
#define ZETNUM_TESTS_DOS_MACHINE_H

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct uc_struct;

// Which CPU the FLAGS register behaves like.
enum class Cpu { i386, i8086, i286 };

// The PSP's bytes 80h to FFh: the count byte and the 127 bytes of the tail.
using Tail = std::array<uint8_t, 128>;

// The tail DOS makes of a command line's arguments: a blank, the text, CR.
Tail tail_of(const std::string &arguments);

struct Write {
	uint16_t handle;
	std::string bytes;
};

struct Trace {
	bool exited = false; // through int 21h function 4Ch
	int status = -1;     // AL at that call
	std::vector<Write> writes;
	std::string fault; // the first thing it did that it must not
	uint64_t instructions = 0;

	// Everything written to one handle.
	std::string written(uint16_t handle) const;
	std::string describe() const;
};

class Machine
{
      public:
	// Loads the image from `path`; `seed` chooses the junk that fills the
	// registers' upper halves and the memory outside the image.
	explicit Machine(const std::string &path, uint32_t seed = 1);
	~Machine();
	Machine(const Machine &) = delete;
	Machine &operator=(const Machine &) = delete;

	Trace run(const Tail &tail, Cpu cpu = Cpu::i386);

	size_t image_size() const
	{
		return image.size();
	}

	// Instructions a run may take before it counts as hung.
	static constexpr uint64_t instruction_bound = 100000;

      private:
	struct Hooks;

	uc_struct *uc = nullptr;
	std::vector<uint8_t> image;
	std::vector<uint8_t> memory; // the whole address space, as loaded
	std::unique_ptr<Hooks> hooks;
	bool loaded = false; // memory outside the segment is as loaded
	uint32_t junk;
};

#endif
