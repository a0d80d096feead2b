#include "wine.h"

#include "files.h"

#include <cstdlib>

int run_wine(const std::filesystem::path &prefix, const std::filesystem::path &work,
	     const std::string &command)
{
	// The prefix's wineserver outlives the session by seconds unless it is
	// ended: a prefix made later in a folder with the same device and inode,
	// as a deleted one's may be, would find it and talk to a server of a
	// prefix that is gone.
	std::string line = "cd '" + work.string() + "' && export WINEPREFIX='" + prefix.string() +
			   "' WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=' && "
			   "{ timeout -k 10 300 wine " +
			   command +
			   " 2>>wine.log; status=$?; wineserver -k 2>>wine.log; wineserver -w; "
			   "exit $status; }";
	return std::system(line.c_str());
}

std::string wine_files(const std::filesystem::path &work, const std::vector<std::string> &names)
{
	std::string text;
	std::vector<std::string> all = names;
	all.push_back("wine.log");
	for (const auto &name : all) {
		text += "--- " + name + ":\n";
		std::error_code error;
		if (std::filesystem::exists(work / name, error))
			text += read_file(work / name);
		else
			text += "(none)\n";
	}
	return text;
}
