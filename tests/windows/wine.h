// Running a Windows program under Debian's wine, for the tests here.
#ifndef ZETNUM_TESTS_WINE_H
#define ZETNUM_TESTS_WINE_H

#include <filesystem>
#include <string>

// Runs `command` (a Windows program, its words and any redirections, as sh
// reads them) under wine in the folder `work`, with the wine prefix
// `prefix`, for at most 300 seconds; wine's own messages go to
// work/wine.log.  Returns std::system()'s status: 0 only when wine ran the
// program to its end and the program ended with 0.
int run_wine(const std::filesystem::path &prefix, const std::filesystem::path &work,
	     const std::string &command);

#endif
