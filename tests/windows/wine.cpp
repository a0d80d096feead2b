#include "wine.h"

#include "files.h"

#include <cstdlib>

int run_wine(const std::filesystem::path &prefix, const std::filesystem::path &work,
	     const std::string &command)
{
	// Now and then a program has failed to start under wine, each time in
	// a prefix made moments before, which goes on setting itself up in the
	// background: a new prefix is made, and all that it starts has ended,
	// before the session.  After the session, its wineserver and all that
	// it started end too, before anything is read or deleted.
	std::string line =
	    "cd '" + work.string() + "' && export WINEPREFIX='" + prefix.string() +
	    "' WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=' && { "
	    "[ -e \"$WINEPREFIX/system.reg\" ] || "
	    "{ timeout -k 10 300 wineboot --init 2>>wine.log; timeout 300 wineserver -w; }; "
	    "timeout -k 10 300 wine " +
	    command + " 2>>wine.log; status=$?; timeout 300 wineserver -w; exit $status; }";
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
