#include "wine.h"

#include "files.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <numeric>
#include <sstream>

#ifndef ZETNUM_WINE_SH
#error "ZETNUM_WINE_SH must name wine.sh"
#endif
#ifndef ZETNUM_WINE_PREFIX
#error "ZETNUM_WINE_PREFIX must name the prefix that the windows.prefix test makes"
#endif

namespace fs = std::filesystem;

namespace
{

constexpr int tries_at_most = 3;

// The text in single quotes for sh.
std::string sh_quoted(const std::string &text)
{
	std::string quoted = "'";
	for (char c : text)
		quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
	return quoted + "'";
}

std::vector<std::string> lines_of(const fs::path &file)
{
	std::vector<std::string> lines;
	std::error_code error;
	if (!fs::exists(file, error))
		return lines;
	std::istringstream text(read_file(file));
	for (std::string line; std::getline(text, line);) {
		if (!line.empty() && line.back() == '\r')
			line.pop_back();
		lines.push_back(line);
	}
	return lines;
}

std::string listed(const std::vector<Launch> &launches, const std::vector<size_t> &which)
{
	std::string text;
	for (size_t i : which)
		text += "\n  " + launches[i].command;
	return text;
}

// Everything but the programs and the batch file that a session left in
// `work`, where cmd.exe's own messages land.
std::string session_text(const fs::path &work)
{
	std::string text;
	for (const auto &entry : fs::directory_iterator(work)) {
		auto extension = entry.path().extension().string();
		if (entry.is_regular_file() && extension != ".exe" && extension != ".BAT")
			text += read_file(entry.path());
	}
	return text;
}

// Runs `wine command` (a Windows program, its words and any redirections, as
// sh reads them) in the folder `work`, for at most 300 seconds; wine's own
// messages go to work/wine.log.  Returns std::system()'s status.
int run_wine(const fs::path &work, const std::string &command)
{
	std::string line = "cd " + sh_quoted(work.string()) + " && /bin/sh " +
			   sh_quoted(ZETNUM_WINE_SH) + " " + sh_quoted(ZETNUM_WINE_PREFIX) +
			   " run " + sh_quoted(command) + " 2>>wine.log";
	return std::system(line.c_str());
}

// What a run in `work` left in the files `names` and in wine.log.
std::string wine_files(const fs::path &work, const std::vector<std::string> &names)
{
	std::string text;
	std::vector<std::string> all = names;
	all.push_back("wine.log");
	for (const auto &name : all) {
		text += "--- " + name + ":\n";
		std::error_code error;
		if (fs::exists(work / name, error))
			text += read_file(work / name);
		else
			text += "(none)\n";
	}
	return text;
}

} // namespace

void run_launches(std::vector<Launch> &launches, const Session &session,
		  const std::function<void(const fs::path &)> &prepare, const fs::path &work,
		  std::ostream &log)
{
	std::vector<size_t> todo(launches.size());
	std::iota(todo.begin(), todo.end(), 0);
	fs::remove_all(work);
	for (int attempt = 1; attempt <= tries_at_most && !todo.empty(); attempt++) {
		fs::path folder = work / ("try" + std::to_string(attempt));
		fs::create_directories(folder);
		prepare(folder);
		for (size_t i : todo) {
			launches[i].tries++;
			launches[i].result.reset();
			launches[i].folder = folder;
		}
		std::string left = session(launches, todo, folder);
		std::vector<size_t> again;
		for (size_t i : todo)
			if (!launches[i].result)
				again.push_back(i);
		if (!again.empty())
			log << "wine did not start, on try " << attempt << " of " << tries_at_most
			    << ":" << listed(launches, again) << "\n"
			    << (attempt < tries_at_most ? "trying those again; " : "giving up; ")
			    << "what wine left in " << folder.string() << ":\n"
			    << left << std::flush;
		todo = again;
	}
}

Session cmd_session()
{
	return [](std::vector<Launch> &launches, const std::vector<size_t> &todo,
		  const fs::path &work) {
		// The first line shows that cmd.exe ran the batch file.  Each
		// redirection comes first: "echo 3>>RESULT.TXT" would redirect
		// handle 3.
		std::string batch = "@echo off\r\n>>RESULT.TXT echo start\r\n";
		for (size_t i : todo) {
			std::string record = launches[i].record.empty()
						 ? ">>RESULT.TXT echo {} %ERRORLEVEL%"
						 : launches[i].record;
			for (size_t at; (at = record.find("{}")) != std::string::npos;)
				record.replace(at, 2, std::to_string(i));
			batch += launches[i].command + "\r\n" + record + "\r\n";
		}
		batch += ">>RESULT.TXT echo end\r\nexit /b 0\r\n";
		write_file(work / "RUN.BAT", batch);

		int status = run_wine(work, "cmd /c RUN.BAT >>wine.log");
		auto lines = lines_of(work / "RESULT.TXT");
		std::string left = "wine's status " + std::to_string(status) + "\n" +
				   wine_files(work, {"RESULT.TXT"});
		if (lines.empty() || lines.front() != "start")
			return left; // cmd.exe did not start: none did
		std::map<size_t, std::string> recorded;
		for (const auto &line : lines) {
			auto blank = line.find(' ');
			if (blank != std::string::npos &&
			    line.find_first_not_of("0123456789") == blank)
				recorded[std::stoul(line.substr(0, blank))] =
				    line.substr(blank + 1);
		}
		std::string said = session_text(work);
		for (size_t i : todo) {
			const std::string &command = launches[i].command;
			std::string program = command.substr(0, command.find(' '));
			auto found = recorded.find(i);
			if (found == recorded.end())
				launches[i].result = "(nothing recorded)";
			else if (found->second.rfind("9009", 0) != 0 ||
				 said.find("Can't recognize '" + program) == std::string::npos)
				launches[i].result = found->second;
		}
		return left;
	};
}

Session launcher_session(const std::string &program, const std::string &err)
{
	return [program, err](std::vector<Launch> &launches, const std::vector<size_t> &todo,
			      const fs::path &work) {
		std::string input;
		for (size_t i : todo)
			input += launches[i].command + "\n";
		write_file(work / "lines.txt", input);

		int status = run_wine(work, "launch.exe " + program + " " + err +
						" <lines.txt >results.txt");
		auto lines = lines_of(work / "results.txt");
		std::string left = "wine's status " + std::to_string(status) + "\n" +
				   wine_files(work, {"results.txt"});
		if (lines.empty())
			return left; // launch.exe did not start: none did
		for (size_t k = 0; k < todo.size(); k++) {
			size_t i = todo[k];
			if (k >= lines.size())
				launches[i].result = "(nothing recorded)";
			else if (lines[k].rfind("failed", 0) != 0)
				launches[i].result = lines[k];
		}
		return left;
	};
}

::testing::AssertionResult launches_gave(const std::vector<Launch> &launches,
					 const std::vector<std::string> &expected)
{
	if (launches.size() != expected.size())
		return ::testing::AssertionFailure()
		       << launches.size() << " launches for " << expected.size() << " results";
	std::ostringstream wrong;
	for (size_t i = 0; i < launches.size(); i++) {
		const Launch &launch = launches[i];
		if (!launch.result)
			wrong << launch.command << ": wine did not start it in " << launch.tries
			      << " tries\n";
		else if (*launch.result != expected[i])
			wrong << launch.command << ": gave \"" << *launch.result << "\", not \""
			      << expected[i] << "\" (in " << launch.folder.string() << ")\n";
	}
	if (wrong.str().empty())
		return ::testing::AssertionSuccess();
	return ::testing::AssertionFailure() << wrong.str();
}

std::string wine_files(const std::vector<Launch> &launches, const std::vector<std::string> &names)
{
	std::string text;
	std::vector<fs::path> folders;
	for (const auto &launch : launches)
		if (std::find(folders.begin(), folders.end(), launch.folder) == folders.end())
			folders.push_back(launch.folder);
	for (const auto &folder : folders)
		text += "=== " + folder.string() + ":\n" + wine_files(folder, names);
	return text;
}
