// The result file that a batch file writes in DOSBox or cmd.exe.
#ifndef ZETNUM_TESTS_RESULTS_H
#define ZETNUM_TESTS_RESULTS_H

#include "cases.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// Expects `file` to hold one CR LF line per case, as `line_for` makes it from
// the case's index, then the `trailer` lines.  A missing file or one that
// stops early fails: the interpreter did not run, hung or stopped.
void expect_results(const std::filesystem::path &file, const std::vector<Case> &cases,
		    const std::function<std::string(size_t, const Case &)> &line_for,
		    const std::vector<std::string> &trailer);

#endif
