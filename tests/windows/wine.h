// Running a Windows program under Debian's wine, for the tests here.
#ifndef ZETNUM_TESTS_WINE_H
#define ZETNUM_TESTS_WINE_H

#include <filesystem>
#include <string>
#include <vector>

// Runs `command` (a Windows program, its words and any redirections, as sh
// reads them) under wine in the folder `work`, with the wine prefix
// `prefix`, for at most 300 seconds, the prefix made first if it is new;
// waits for the prefix's wineserver to end; wine's own messages go to
// work/wine.log.  Returns std::system()'s status: 0 only when wine ran the
// program to its end and the program ended with 0.
int run_wine(const std::filesystem::path &prefix, const std::filesystem::path &work,
	     const std::string &command);

// What a run in `work` left in the files `names` and in wine.log, for the
// message of a test that failed: a run in a temporary copy of the tree
// leaves nothing to read afterwards.
std::string wine_files(const std::filesystem::path &work, const std::vector<std::string> &names);

#endif
