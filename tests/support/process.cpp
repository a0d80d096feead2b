#include "process.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

#include <csignal>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace
{

using File = std::unique_ptr<FILE, decltype(&fclose)>;

File temporary()
{
	File file(tmpfile(), fclose);
	if (!file)
		throw std::runtime_error("tmpfile failed");
	return file;
}

std::string contents(FILE *file)
{
	std::string text;
	rewind(file);
	char buffer[4096];
	for (size_t n; (n = fread(buffer, 1, sizeof buffer, file)) > 0;)
		text.append(buffer, n);
	return text;
}

// The write end of a pipe whose read end is closed already.
int broken_pipe()
{
	int ends[2];
	if (pipe2(ends, O_CLOEXEC) != 0)
		throw std::runtime_error("pipe failed");
	close(ends[0]);
	return ends[1];
}

// In the child: writes errno to `report` and ends, so that the parent says
// why the command did not start as asked.
[[noreturn]] void fail(int report)
{
	int failure = errno;
	(void)!write(report, &failure, sizeof failure);
	_exit(1);
}

// In the child: descriptor `from` as `target` too.
void move(int from, int target, int report)
{
	if (dup2(from, target) < 0)
		fail(report);
}

// In the child: `path` opened with `flags` as descriptor `target`.
void open_as(const char *path, int flags, int target, int report)
{
	int fd = open(path, flags);
	if (fd < 0)
		fail(report);
	if (fd != target) {
		move(fd, target, report);
		close(fd);
	}
}

// In the child: the streams, the signals and the limit that `err` asks
// for, then the program.  Only async-signal-safe calls, as after fork()
// they must be.  A stream that cannot be made, or a failed exec, writes its
// errno to `report`: a case whose set-up failed must not run as another.
[[noreturn]] void start(char *const argv[], Stream err, int out, int error, int pipe_end,
			int report)
{
	open_as("/dev/null", O_RDONLY, 0, report);
	move(out, 1, report);
	switch (err) {
	case Stream::captured:
		move(error, 2, report);
		break;
	case Stream::closed:
		close(2);
		break;
	case Stream::full:
		open_as("/dev/full", O_WRONLY, 2, report);
		break;
	case Stream::broken_pipe:
		move(pipe_end, 2, report);
		break;
	case Stream::read_only:
		open_as("/dev/null", O_RDONLY, 2, report);
		break;
	case Stream::file_size_limit:
		move(error, 2, report);
		rlimit limit;
		if (getrlimit(RLIMIT_FSIZE, &limit) != 0)
			fail(report);
		limit.rlim_cur = 0;
		if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
			fail(report);
		break;
	}

	// Whatever this process does with signals, the command starts clean.
	sigset_t none;
	sigemptyset(&none);
	sigprocmask(SIG_SETMASK, &none, nullptr);
	signal(SIGPIPE, SIG_DFL);
	signal(SIGXFSZ, SIG_DFL);

	execve(argv[0], argv, environ);
	fail(report);
}

} // namespace

Outcome run(const std::vector<std::string> &command, const std::vector<std::string> &args,
	    Stream err)
{
	File out = temporary(), error = temporary();
	int pipe_end = err == Stream::broken_pipe ? broken_pipe() : -1;

	std::vector<char *> argv;
	for (const auto &word : command)
		argv.push_back(const_cast<char *>(word.c_str()));
	for (const auto &arg : args)
		argv.push_back(const_cast<char *>(arg.c_str()));
	argv.push_back(nullptr);

	// The child's exec closes this pipe, or it says why there was none.
	int report[2];
	if (pipe2(report, O_CLOEXEC) != 0)
		throw std::runtime_error("pipe failed");
	pid_t pid = fork();
	if (pid == 0)
		start(argv.data(), err, fileno(out.get()), fileno(error.get()), pipe_end,
		      report[1]);
	close(report[1]);
	if (pipe_end >= 0)
		close(pipe_end);
	if (pid < 0) {
		close(report[0]);
		throw std::runtime_error("fork failed");
	}
	int failure = 0;
	bool started = read(report[0], &failure, sizeof failure) == 0;
	close(report[0]);
	int wstatus;
	if (waitpid(pid, &wstatus, 0) != pid)
		throw std::runtime_error("waitpid failed");
	if (!started)
		throw std::runtime_error(std::string("cannot start ") + argv[0] + ": " +
					 std::strerror(failure));

	Outcome outcome;
	if (WIFEXITED(wstatus))
		outcome.status = WEXITSTATUS(wstatus);
	else if (WIFSIGNALED(wstatus))
		outcome.signal = WTERMSIG(wstatus);
	outcome.out = contents(out.get());
	outcome.err = contents(error.get());
	return outcome;
}
