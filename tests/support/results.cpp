/*
 * Compares a batch file's results with the case table line by line and in order, so line i must
 * belong to case i.
 */
#include "results.h"
#include "files.h"

#include <gtest/gtest.h>

#include <sstream>

void expect_results(const std::filesystem::path &file, const std::vector<Case> &cases,
		    const std::function<std::string(size_t, const Case &)> &line_for,
		    const std::vector<std::string> &trailer)
{
	ASSERT_TRUE(std::filesystem::exists(file)) << "no results: " << file;
	std::istringstream results(read_file(file));
	std::string line;
	for (size_t i = 0; i < cases.size(); i++) {
		SCOPED_TRACE(cases[i].describe());
		ASSERT_TRUE(std::getline(results, line)) << "results stop before case " << i;
		// getline drops the LF and keeps the CR: for an expected "44" the line must be "44\r".
		EXPECT_EQ(line, line_for(i, cases[i]) + "\r");
	}
	for (const auto &expected : trailer) {
		ASSERT_TRUE(std::getline(results, line)) << "results stop before " << expected;
		EXPECT_EQ(line, expected + "\r");
	}
}
