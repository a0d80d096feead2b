#include "wine.h"

#include "files.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <numeric>
#include <sstream>

#include <sys/wait.h>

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
// sh reads them) in the folder `work`, for at most `seconds`; wine's own
// messages go to work/wine.log.  Returns the exit status of wine.sh, or -1.
int run_wine(const fs::path &work, int seconds, const std::string &command)
{
	std::string line = "cd " + sh_quoted(work.string()) + " && /bin/sh " +
			   sh_quoted(ZETNUM_WINE_SH) + " " + sh_quoted(ZETNUM_WINE_PREFIX) +
			   " run " + std::to_string(seconds) + " " + sh_quoted(command) +
			   " 2>>wine.log";
	int status = std::system(line.c_str());
	return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// wine.sh's status when it stopped wine at its time limit (timeout's).
bool stopped_at_limit(int status)
{
	return status == 124 || status == 137;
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

// The errors of CreateProcessW for an image that wine refuses to load: one
// that is no program for Windows on this machine, or a truncated one.
const std::map<unsigned long, std::string> refusals = {
    {191, "ERROR_INVALID_EXE_SIGNATURE"},
    {193, "ERROR_BAD_EXE_FORMAT"},
    {216, "ERROR_EXE_MACHINE_TYPE_MISMATCH"},
};

// The line in which wine says that it failed to start `program`, as a new
// process does whose image it could not load ("wine: failed to start
// L"Z:\\...\\NAME.exe""), or "".
std::string failed_to_start(const std::string &wine_log, const std::string &program)
{
	auto lower = [](std::string text) {
		for (char &c : text)
			if (c >= 'A' && c <= 'Z')
				c = static_cast<char>(c - 'A' + 'a');
		return text;
	};
	std::string end = lower("\\\\" + program + "\"");
	std::istringstream text(wine_log);
	for (std::string line; std::getline(text, line);) {
		if (!line.empty() && line.back() == '\r')
			line.pop_back();
		std::string low = lower(line);
		if (low.find("wine: failed to start l\"") != std::string::npos &&
		    low.size() >= end.size() &&
		    low.compare(low.size() - end.size(), end.size(), end) == 0)
			return line;
	}
	return "";
}

// The start of each line that launch.exe prints of its own (launch.cpp).
const std::string launcher_mark = "launch: ";

// The result of a launch that a session did not come to, as the program
// before it did not end: it would only hang again.
std::string not_run_after(const std::string &hung)
{
	return "not run, as \"" + hung + "\" before it did not end";
}

// Adds `text` to the list of retries, after the running test's name, in
// one write, as other tests add to it at the same time.
void note_retry(const fs::path &list, const std::string &text)
{
	const auto *test = ::testing::UnitTest::GetInstance()->current_test_info();
	std::string line = test ? std::string(test->test_suite_name()) + "." + test->name()
				: std::string("(no test)");
	line += ": " + text;
	std::ofstream file(list, std::ios::app | std::ios::binary);
	file.write(line.data(), static_cast<std::streamsize>(line.size()));
}

// What is wrong with `image` as a program for Windows on x86-64, or ""
// when nothing is, or it is not there (for wine to say): its size, its MZ
// header, the PE header where that points, and the machine it names.
std::string image_fault(const fs::path &image)
{
	std::error_code error;
	if (!fs::is_regular_file(image, error))
		return "";
	std::string bytes = read_file(image);
	auto little = [&bytes](size_t at, int size) {
		unsigned long value = 0;
		for (int i = size - 1; i >= 0; i--)
			value = value << 8 |
				static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
		return value;
	};
	if (bytes.empty())
		return "its image is 0 bytes";
	// e_lfanew, the PE header's offset, is the MZ header's last field.
	const size_t mz_size = 0x40, pe_at = 0x3c;
	if (bytes.size() < mz_size || bytes.compare(0, 2, "MZ") != 0)
		return "its image has no MZ header (a DOS .COM program, say)";
	size_t pe = little(pe_at, 4);
	if (pe > bytes.size() - 6 || bytes.compare(pe, 4, std::string("PE\0\0", 4)) != 0)
		return "its image is an MS-DOS program, with no PE header";
	if (unsigned long machine = little(pe + 4, 2); machine != 0x8664) {
		std::ostringstream text;
		text << "its image is for the machine 0x" << std::hex << machine
		     << ", not x86-64 (0x8664)";
		return text.str();
	}
	return "";
}

// A status that is an NTSTATUS of an error (its top two bits set), as
// "0xC0000005, an access violation", or "": the status of a program that
// crashed, which cmd.exe shows as a negative number.
std::string crash_status(const std::string &result)
{
	size_t digits = result[0] == '-' ? 1 : 0;
	if (result.size() <= digits || result.size() > 11 ||
	    result.find_first_not_of("0123456789", digits) != std::string::npos)
		return "";
	auto status = static_cast<unsigned long>(std::stoll(result)) & 0xffffffffUL;
	if ((status & 0xc0000000UL) != 0xc0000000UL)
		return "";
	static const std::map<unsigned long, std::string> names = {
	    {0xc0000005UL, "an access violation"},	   {0xc000001dUL, "an illegal instruction"},
	    {0xc0000094UL, "an integer division by zero"}, {0xc00000fdUL, "a stack overflow"},
	    {0xc0000409UL, "a stack buffer overrun"},
	};
	std::ostringstream text;
	text << "0x" << std::uppercase << std::hex << status;
	if (auto name = names.find(status); name != names.end())
		text << ", " << name->second;
	return text.str();
}

} // namespace

fs::path tree_retries()
{
	return std::string(ZETNUM_WINE_PREFIX) + ".retries";
}

void run_launches(std::vector<Launch> &launches, const Session &session,
		  const std::function<void(const fs::path &)> &prepare, const fs::path &work,
		  std::ostream &log, const fs::path &list)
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
		for (size_t i : todo) {
			if (launches[i].result)
				continue;
			// The image is looked at before wine is blamed: one that is
			// no program for Windows is named, and not tried again.
			const std::string &command = launches[i].command;
			std::string program = command.substr(0, command.find(' '));
			if (auto fault = image_fault(folder / program); !fault.empty())
				launches[i].result =
				    "not a program for Windows: " + program + ": " + fault;
			else
				again.push_back(i);
		}
		if (!again.empty()) {
			std::ostringstream retry;
			retry << "wine did not start, on try " << attempt << " of " << tries_at_most
			      << ":" << listed(launches, again) << "\n";
			log << retry.str()
			    << (attempt < tries_at_most ? "trying those again; " : "giving up; ")
			    << "what wine left in " << folder.string() << ":\n"
			    << left << std::flush;
			note_retry(list, retry.str());
		}
		todo = again;
	}
}

Session cmd_session(int seconds)
{
	return [seconds](std::vector<Launch> &launches, const std::vector<size_t> &todo,
			 const fs::path &work) {
		// The first line shows that cmd.exe ran the batch file, and
		// "N begin" that it came to launch N.  Each redirection comes
		// first: "echo 3>>RESULT.TXT" would redirect handle 3.
		std::string batch = "@echo off\r\n>>RESULT.TXT echo start\r\n";
		for (size_t i : todo) {
			std::string record = launches[i].record.empty()
						 ? ">>RESULT.TXT echo {} %ERRORLEVEL%"
						 : launches[i].record;
			for (size_t at; (at = record.find("{}")) != std::string::npos;)
				record.replace(at, 2, std::to_string(i));
			batch += ">>RESULT.TXT echo " + std::to_string(i) + " begin\r\n" +
				 launches[i].command + "\r\n" + record + "\r\n";
		}
		batch += ">>RESULT.TXT echo end\r\nexit /b 0\r\n";
		write_file(work / "RUN.BAT", batch);

		int status = run_wine(work, seconds, "cmd /c RUN.BAT >>wine.log");
		auto lines = lines_of(work / "RESULT.TXT");
		std::string left = "wine's status " + std::to_string(status) + "\n" +
				   wine_files(work, {"RESULT.TXT"});
		if (lines.empty() || lines.front() != "start")
			return left; // cmd.exe did not start: none did
		std::map<size_t, std::string> recorded;
		std::vector<bool> began(launches.size());
		for (const auto &line : lines) {
			auto blank = line.find(' ');
			if (blank == std::string::npos ||
			    line.find_first_not_of("0123456789") != blank)
				continue;
			size_t i = std::stoul(line.substr(0, blank));
			std::string rest = line.substr(blank + 1);
			if (i >= launches.size())
				continue;
			if (rest == "begin")
				began[i] = true;
			else
				recorded[i] = rest;
		}
		std::string said = session_text(work);
		std::string hung; // the launch that cmd.exe was running when stopped
		for (size_t i : todo) {
			const std::string &command = launches[i].command;
			std::string program = command.substr(0, command.find(' '));
			auto found = recorded.find(i);
			if (found == recorded.end()) {
				// One that cmd.exe did not come to did not start, but
				// for one after a program that did not end.
				if (!hung.empty()) {
					launches[i].result = not_run_after(hung);
				} else if (began[i] && stopped_at_limit(status)) {
					launches[i].result = "did not end within the session's " +
							     std::to_string(seconds) + " s";
					hung = command;
				} else if (began[i]) {
					launches[i].result = "started, and cmd.exe recorded no "
							     "result of it (wine's status " +
							     std::to_string(status) + ")";
				}
			} else if (found->second.rfind("9009", 0) != 0 ||
				   said.find("Can't recognize '" + program) == std::string::npos) {
				launches[i].result = found->second;
			} else if (auto refused = failed_to_start(said, program);
				   !refused.empty()) {
				launches[i].result = "wine refused to load it: " + refused;
			}
		}
		return left;
	};
}

Session launcher_session(const std::string &program, const std::string &err, int seconds)
{
	return [program, err, seconds](std::vector<Launch> &launches,
				       const std::vector<size_t> &todo, const fs::path &work) {
		std::string input;
		for (size_t i : todo)
			input += launches[i].command + "\n";
		write_file(work / "lines.txt", input);

		// One launch may take `seconds` (launch.exe runs none after
		// it); the rest is for wine itself.
		int limit = 60 + seconds;
		int status = run_wine(work, limit,
				      "launch.exe " + std::to_string(seconds) + " " + program +
					  " " + err + " <lines.txt >results.txt");
		std::string left = "wine's status " + std::to_string(status) + "\n" +
				   wine_files(work, {"results.txt"});
		// launch.exe's own lines, each from its mark on: the programs
		// it ran, and wine's report of one that crashed, wrote theirs to
		// the same file, and one may have left a line without its end.
		std::vector<std::string> lines;
		for (const auto &line : lines_of(work / "results.txt"))
			if (auto mark = line.find(launcher_mark); mark != std::string::npos)
				lines.push_back(line.substr(mark + launcher_mark.size()));
		// Each launch's lines, in order: "failed ERROR", or "started"
		// and then its status or "timeout SECONDS", after which
		// launch.exe runs no more; then "end".  One with none was not
		// run if one before it did not end, else it did not start (nor
		// did launch.exe if none has any).
		std::string hung;
		size_t at = 0;
		for (size_t i : todo) {
			if (at >= lines.size() || lines[at] == "end") {
				if (hung.empty())
					break;
				launches[i].result = not_run_after(hung);
				continue;
			}
			const std::string &line = lines[at++];
			if (line.rfind("failed ", 0) == 0) {
				auto refused =
				    refusals.find(std::strtoul(line.c_str() + 7, nullptr, 10));
				if (refused != refusals.end())
					launches[i].result = "wine refused to load it: " + line +
							     " (" + refused->second + ")";
			} else if (line != "started") {
				launches[i].result = "\"" + line + "\", not \"started\"";
			} else if (at >= lines.size() && stopped_at_limit(status)) {
				launches[i].result = "did not end within the session's " +
						     std::to_string(limit) + " s";
				hung = launches[i].command;
			} else if (at >= lines.size()) {
				launches[i].result = "started, and launch.exe stopped before it "
						     "ended (wine's status " +
						     std::to_string(status) + ")";
			} else if (lines[at].rfind("timeout ", 0) == 0) {
				launches[i].result =
				    "did not end within " + lines[at++].substr(8) + " s";
				hung = launches[i].command;
			} else {
				launches[i].result = lines[at++];
			}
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
		else if (auto crash = crash_status(*launch.result);
			 !crash.empty() && *launch.result != expected[i])
			wrong << launch.command << ": crashed with " << crash << " (status "
			      << *launch.result << "), not \"" << expected[i] << "\" (in "
			      << launch.folder.string() << ")\n";
		else if (*launch.result != expected[i] && !launch.result->empty() &&
			 std::isdigit(static_cast<unsigned char>(launch.result->front())))
			wrong << launch.command << ": gave \"" << *launch.result << "\", not \""
			      << expected[i] << "\" (in " << launch.folder.string() << ")\n";
		else if (*launch.result != expected[i])
			wrong << launch.command << ": " << *launch.result << ", not \""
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
