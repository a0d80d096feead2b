/*
 * Passes whole files between disk and a string in binary mode, so that a CR LF pair comes through
 * as its two bytes.
 */
#include "files.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

void write_file(const std::filesystem::path &path, const std::string &bytes)
{
	std::ofstream file(path, std::ios::binary);
	file << bytes;
	// A failed open leaves the stream failed as well, so one check covers both.
	if (!file)
		throw std::runtime_error("cannot write " + path.string());
}

std::string read_file(const std::filesystem::path &path)
{
	std::ifstream file(path, std::ios::binary);
	if (!file)
		throw std::runtime_error("cannot read " + path.string());
	std::ostringstream bytes;
	bytes << file.rdbuf();
	return bytes.str();
}
