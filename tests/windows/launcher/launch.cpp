// Hands command lines to CreateProcessW exactly as written, with no shell
// and no quoting in between, and prints each one's exit code.
//
// Usage: launch SECONDS PROGRAM [none | FILE]  <lines
//
// Each UTF-8 line of standard input is one whole command line, the
// program's name included, for PROGRAM; an empty line or one that is not
// UTF-8 fails.  Standard error of each run is the launcher's own, no handle
// at all ("none"), or FILE opened for writing (e.g. Z:\dev\full under
// wine, a disk that is full).  For each command line it prints "failed" and
// the error when CreateProcessW fails; or else "started", at once, and
// then the exit code, or "timeout SECONDS" for a program that has not ended
// SECONDS after it started, which it then ends, and runs no more lines.
// Then "end"; the status is 0 only when every line ran and ended in time.
// Each line of its own begins with "launch: ": the programs it runs write
// to the same standard output, and so does wine's report of one that
// crashed, and their lines are not its.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace
{

// A time limit that SECONDS * 1000 milliseconds can hold, far from INFINITE.
constexpr unsigned long max_seconds = 24 * 60 * 60;

// The start of each line of the launcher's own (wine.cpp reads it).
constexpr char mark[] = "launch: ";

// Prints a line of the launcher's own, at once, so that a launcher stopped
// after it still shows it.
void say(const std::string &line)
{
	std::printf("%s%s\n", mark, line.c_str());
	std::fflush(stdout);
}

HANDLE inheritable(HANDLE handle)
{
	HANDLE copy = nullptr;
	if (handle && handle != INVALID_HANDLE_VALUE)
		DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE,
				DUPLICATE_SAME_ACCESS);
	return copy;
}

std::string standard_input()
{
	std::string text;
	char buffer[4096];
	DWORD n;
	while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &n, nullptr) && n)
		text.append(buffer, n);
	return text;
}

std::wstring wide(const std::string &utf8)
{
	int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
				    static_cast<int>(utf8.size()), nullptr, 0);
	std::wstring text(static_cast<size_t>(n), L'\0');
	MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
			    static_cast<int>(utf8.size()), text.data(), n);
	return text;
}

enum class LaunchOutcome { ended, not_started, timed_out };

// Runs one command line, for at most `seconds`, and prints what became of
// it.
LaunchOutcome run(const wchar_t *program, std::wstring line, HANDLE err, DWORD seconds)
{
	STARTUPINFOW startup = {};
	startup.cb = sizeof startup;
	startup.dwFlags = STARTF_USESTDHANDLES;
	startup.hStdInput = inheritable(GetStdHandle(STD_INPUT_HANDLE));
	startup.hStdOutput = inheritable(GetStdHandle(STD_OUTPUT_HANDLE));
	startup.hStdError = err;
	PROCESS_INFORMATION process;
	BOOL started = CreateProcessW(program, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
				      nullptr, &startup, &process);
	DWORD error = GetLastError();
	CloseHandle(startup.hStdInput);
	CloseHandle(startup.hStdOutput);
	if (!started) {
		say("failed " + std::to_string(error));
		return LaunchOutcome::not_started;
	}
	// Said before the wait, so that a launcher stopped during it still
	// shows a program that started.
	say("started");
	DWORD code = 0;
	bool ended = WaitForSingleObject(process.hProcess, seconds * 1000) == WAIT_OBJECT_0;
	if (ended) {
		GetExitCodeProcess(process.hProcess, &code);
		say(std::to_string(code));
	} else {
		TerminateProcess(process.hProcess, 1);
		WaitForSingleObject(process.hProcess, INFINITE);
		say("timeout " + std::to_string(seconds));
	}
	CloseHandle(process.hProcess);
	CloseHandle(process.hThread);
	return ended ? LaunchOutcome::ended : LaunchOutcome::timed_out;
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
	wchar_t *rest = nullptr;
	unsigned long seconds = argc < 3 ? 0 : std::wcstoul(argv[1], &rest, 10);
	if (argc < 3 || argc > 4 || *rest || seconds == 0 || seconds > max_seconds) {
		std::fprintf(stderr, "usage: launch SECONDS PROGRAM [none | FILE] <lines\n");
		return 2;
	}
	HANDLE err = inheritable(GetStdHandle(STD_ERROR_HANDLE));
	if (argc == 4) {
		CloseHandle(err);
		err = nullptr;
		if (std::wstring(argv[3]) != L"none") {
			SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
			err =
			    CreateFileW(argv[3], GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
					&inherit, OPEN_EXISTING, 0, nullptr);
			if (err == INVALID_HANDLE_VALUE) {
				std::fprintf(stderr, "launch: cannot open %ls: error %lu\n",
					     argv[3], GetLastError());
				return 2;
			}
		}
	}

	int failures = 0;
	std::string text = standard_input();
	for (size_t start = 0, end; start < text.size(); start = end + 1) {
		end = text.find('\n', start);
		if (end == std::string::npos)
			end = text.size();
		std::string line = text.substr(start, end - start);
		if (!line.empty() && line.back() == '\r')
			line.pop_back();
		// An empty line, or one that is not UTF-8, is no command line.
		std::wstring command_line = wide(line);
		LaunchOutcome outcome = LaunchOutcome::not_started;
		if (command_line.empty())
			say("failed " + std::to_string(GetLastError()));
		else
			outcome = run(argv[2], command_line, err, static_cast<DWORD>(seconds));
		if (outcome != LaunchOutcome::ended)
			failures++;
		// What hung once would hang again, each time for the whole limit.
		if (outcome == LaunchOutcome::timed_out)
			break;
	}
	say("end");
	return failures ? 1 : 0;
}
