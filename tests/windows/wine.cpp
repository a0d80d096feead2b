#include "wine.h"

#include <cstdlib>

int run_wine(const std::filesystem::path &prefix, const std::filesystem::path &work,
	     const std::string &command)
{
	std::string line = "cd '" + work.string() + "' && WINEPREFIX='" + prefix.string() +
			   "' WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=' "
			   "timeout -k 10 300 wine " +
			   command + " 2>>wine.log";
	return std::system(line.c_str());
}
