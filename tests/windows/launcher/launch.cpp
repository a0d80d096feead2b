// Hands command lines to CreateProcessW exactly as written, with no shell
// and no quoting in between, and prints each one's exit code.
//
// Usage: launch PROGRAM [none | FILE]  <lines
//
// Each UTF-8 line of standard input is one whole command line, the
// program's name included, for PROGRAM; an empty line or one that is not
// UTF-8 fails.  Standard error of each run is the launcher's own, no handle
// at all ("none"), or FILE opened for writing (e.g. Z:\dev\full under
// wine, a disk that is full).  Prints one line per command line, its exit
// code or "failed" and the error, then "end"; the status is 0 only when
// every line ran.
#include <windows.h>

#include <cstdio>
#include <string>

namespace
{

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

// Runs one command line; its exit code, or -1 with GetLastError() set.
long long run(const wchar_t *program, std::wstring line, HANDLE err)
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
		SetLastError(error);
		return -1;
	}
	DWORD code = 0;
	WaitForSingleObject(process.hProcess, INFINITE);
	GetExitCodeProcess(process.hProcess, &code);
	CloseHandle(process.hProcess);
	CloseHandle(process.hThread);
	return code;
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
	if (argc < 2 || argc > 3) {
		std::fprintf(stderr, "usage: launch PROGRAM [none | FILE] <lines\n");
		return 2;
	}
	HANDLE err = inheritable(GetStdHandle(STD_ERROR_HANDLE));
	if (argc == 3) {
		CloseHandle(err);
		err = nullptr;
		if (std::wstring(argv[2]) != L"none") {
			SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
			err =
			    CreateFileW(argv[2], GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
					&inherit, OPEN_EXISTING, 0, nullptr);
			if (err == INVALID_HANDLE_VALUE) {
				std::fprintf(stderr, "launch: cannot open %ls: error %lu\n",
					     argv[2], GetLastError());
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
		long long code = command_line.empty() ? -1 : run(argv[1], command_line, err);
		if (code < 0) {
			std::printf("failed %lu\n", GetLastError());
			failures++;
		} else {
			std::printf("%lld\n", code);
		}
		std::fflush(stdout);
	}
	std::printf("end\n");
	return failures ? 1 : 0;
}
