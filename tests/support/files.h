// Whole files in and out, byte for byte, for the tiers that talk to a
// command interpreter through files.
#ifndef ZETNUM_TESTS_FILES_H
#define ZETNUM_TESTS_FILES_H

#include <filesystem>
#include <string>

// Both throw std::runtime_error when the file cannot be written or read.
void write_file(const std::filesystem::path &path, const std::string &bytes);
std::string read_file(const std::filesystem::path &path);

#endif
