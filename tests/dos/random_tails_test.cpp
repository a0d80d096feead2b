// Random command tails, corrupt count bytes included, against the same core
// built for the host, on random CPUs, DOS versions, standard errors and
// memory blocks, with hardware interrupts: every run must end through
// function 4Ch within the instruction bound (and int 20h on DOS 1), keep to
// what is its own, run only 8086 instructions, call nothing else, and give
// the status and standard error that the host build gives for the same
// words; on a block too small for its stack it may instead end at once with
// 127, having written nothing.
#include "machine.h"
#include "zetnum.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#ifndef ZETNUM_COM
#error "ZETNUM_COM must name the DOS image"
#endif

namespace
{

std::string host_stderr;

} // namespace

void write_stderr(const char *text, uint16_t length)
{
	host_stderr.append(text, length);
}

namespace
{

// How DOS words are formed, written out plainly as the model to compare
// with: the tail ends at the first CR, the count byte or byte 127, whichever
// comes first; blanks and tabs separate words; double quotes group.
std::vector<std::string> model_words(const Tail &tail)
{
	std::string text;
	for (size_t i = 0; i < std::min<size_t>(tail[0], 127) && tail[1 + i] != '\r'; i++)
		text += static_cast<char>(tail[1 + i]);
	auto blank = [&](size_t i) { return text[i] == ' ' || text[i] == '\t'; };
	std::vector<std::string> words;
	for (size_t i = 0;;) {
		while (i < text.size() && blank(i))
			i++;
		if (i == text.size())
			return words;
		std::string word;
		for (bool quoted = false; i < text.size() && (quoted || !blank(i)); i++) {
			if (text[i] == '"')
				quoted = !quoted;
			else
				word += text[i];
		}
		words.push_back(word);
	}
}

// What the host build of the core does with those words; its line ends
// become CR LF, as on any platform whose text streams use that pair.
Trace model_run(const Tail &tail)
{
	auto words = model_words(tail);
	std::vector<char *> argv{const_cast<char *>("ZETNUM")};
	for (auto &word : words)
		argv.push_back(word.data());
	argv.push_back(nullptr);
	host_stderr.clear();
	Trace trace;
	trace.exited = true;
	trace.status = zetnum_main(static_cast<int16_t>(argv.size() - 1), argv.data()) & 0xff;
	if (!host_stderr.empty()) {
		std::string text;
		for (char c : host_stderr)
			text += c == '\n' ? std::string("\r\n") : std::string(1, c);
		trace.writes.push_back({2, text});
	}
	return trace;
}

Tail random_tail(std::mt19937 &random)
{
	auto pick = [&](uint32_t n) { return static_cast<uint32_t>(random() % n); };
	auto byte = [&]() -> uint8_t {
		uint32_t kind = pick(100);
		if (kind < 35)
			return static_cast<uint8_t>('0' + pick(10));
		if (kind < 55)
			return pick(3) ? ' ' : '\t';
		if (kind < 65)
			return '"';
		if (kind < 70)
			return pick(2) ? '-' : '+';
		if (kind < 72)
			return '\r';
		return static_cast<uint8_t>(pick(256));
	};
	Tail tail;
	for (size_t i = 1; i < tail.size(); i++)
		tail[i] = byte();
	if (pick(2)) {
		// As DOS makes it: a length of 0 to 126, then a CR.
		uint32_t length = pick(8) ? pick(16) : pick(127);
		tail[0] = static_cast<uint8_t>(length);
		tail[1 + length] = '\r';
	} else {
		tail[0] = static_cast<uint8_t>(pick(256));
	}
	return tail;
}

// Above this much stack a run must give the host build's result.
constexpr uint32_t enough_stack = 0x100;

// Any CPU, any DOS, any SP, and now and then a closed standard error or a
// device on it that fails, any way a device fails.
DosStart random_start(std::mt19937 &random, uint16_t image_end)
{
	DosStart setup;
	const Dos systems[] = {Dos::v1, Dos::v2, Dos::v2, Dos::v4, Dos::freedos, Dos::freedos386};
	Dos dos = systems[random() % std::size(systems)];
	// Now and then a block, as MS-DOS 2.0's loader takes it.
	if (dos == Dos::v2 && random() % 4 == 0)
		setup = DosStart::loaded(dos, least_ms_dos_2_block + random() % 0x1000);
	setup.dos = dos;
	setup.cpu = static_cast<Cpu>(random() % 3);
	const Stderr handles[] = {Stderr::device, Stderr::device, Stderr::closed, Stderr::failing};
	setup.standard_error = handles[random() % 4];
	const DeviceError::Code codes[] = {
	    DeviceError::write_protect,	   DeviceError::not_ready,	DeviceError::crc,
	    DeviceError::sector_not_found, DeviceError::out_of_paper,	DeviceError::write_fault,
	    DeviceError::general_failure,  DeviceError::no_serial_port,
	};
	// On a character device, any of its requests may fail.
	setup.error = {codes[random() % std::size(codes)], random() % 2 == 0, random() % 2 == 0,
		       static_cast<DeviceError::Area>(random() % 4),
		       static_cast<uint8_t>(1 + random() % 7)};
	if (setup.paragraphs)
		return setup;
	uint32_t least = image_end + enough_stack;
	switch (random() % 8) {
	case 0: // too little, maybe
		setup.sp = static_cast<uint16_t>(image_end + 1 + random() % enough_stack);
		break;
	case 1:
	case 2:
	case 3:
		setup.sp = 0xfffe;
		break;
	default:
		setup.sp = static_cast<uint16_t>(least + random() % (0x10000 - least));
	}
	return setup;
}

std::string describe(const Tail &tail)
{
	static const char hex[] = "0123456789ABCDEF";
	std::string text;
	for (uint8_t b : tail)
		text += std::string{hex[b >> 4], hex[b & 15], ' '};
	return text;
}

uint32_t setting(const char *name, uint32_t otherwise)
{
	const char *value = std::getenv(name);
	return value ? static_cast<uint32_t>(std::strtoul(value, nullptr, 0)) : otherwise;
}

TEST(RandomTails, AgreeWithTheHostBuild)
{
	// ZETNUM_SEED and ZETNUM_RUNS repeat or widen a run.
	const uint32_t seed = setting("ZETNUM_SEED", 20261221),
		       runs = setting("ZETNUM_RUNS", 40000);
	std::mt19937 random(seed);
	Machine machine(ZETNUM_COM, seed);
	int failures = 0;
	for (uint32_t i = 0; i < runs && failures < 5; i++) {
		Tail tail = random_tail(random);
		DosStart setup = random_start(random, machine.image_end());
		Trace run = machine.run(tail, setup), model = model_run(tail);
		bool ended = run.fault.empty() && run.exited && run.int20 == (setup.dos == Dos::v1);
		bool same = run.status == model.status &&
			    run.writes.size() == model.writes.size() &&
			    run.written(2) == model.written(2) && run.written(1).empty() &&
			    run.overwritten.empty();
		bool refused = run.status == 127 && run.writes.empty() &&
			       setup.sp < machine.image_end() + enough_stack;
		if (!ended || !(same || refused)) {
			failures++;
			ADD_FAILURE() << "seed " << seed << ", run " << i << ": " << run.describe()
				      << "; the host build exits with " << model.status << "\n"
				      << describe(setup) << "\ntail: " << describe(tail);
		}
	}
}

} // namespace
