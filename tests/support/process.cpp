#include "process.h"

#include <cstdio>
#include <memory>
#include <stdexcept>

#include <csignal>

#include <fcntl.h>
#include <spawn.h>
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

} // namespace

Outcome run(const std::vector<std::string> &command, const std::vector<std::string> &args,
	    Stream err)
{
	File out = temporary(), error = temporary();
	int pipe_end = err == Stream::broken_pipe ? broken_pipe() : -1;
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
	posix_spawn_file_actions_adddup2(&actions, fileno(out.get()), 1);
	switch (err) {
	case Stream::captured:
		posix_spawn_file_actions_adddup2(&actions, fileno(error.get()), 2);
		break;
	case Stream::closed:
		posix_spawn_file_actions_addclose(&actions, 2);
		break;
	case Stream::full:
		posix_spawn_file_actions_addopen(&actions, 2, "/dev/full", O_WRONLY, 0);
		break;
	case Stream::broken_pipe:
		posix_spawn_file_actions_adddup2(&actions, pipe_end, 2);
		break;
	}

	// Whatever this process does with signals, the command starts clean.
	posix_spawnattr_t attributes;
	posix_spawnattr_init(&attributes);
	sigset_t none, pipe_signal;
	sigemptyset(&none);
	sigemptyset(&pipe_signal);
	sigaddset(&pipe_signal, SIGPIPE);
	posix_spawnattr_setsigmask(&attributes, &none);
	posix_spawnattr_setsigdefault(&attributes, &pipe_signal);
	posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

	std::vector<char *> argv;
	for (const auto &word : command)
		argv.push_back(const_cast<char *>(word.c_str()));
	for (const auto &arg : args)
		argv.push_back(const_cast<char *>(arg.c_str()));
	argv.push_back(nullptr);

	pid_t pid;
	int failed = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
	posix_spawn_file_actions_destroy(&actions);
	posix_spawnattr_destroy(&attributes);
	if (pipe_end >= 0)
		close(pipe_end);
	if (failed)
		throw std::runtime_error(std::string("cannot start ") + argv[0]);

	int wstatus;
	if (waitpid(pid, &wstatus, 0) != pid)
		throw std::runtime_error("waitpid failed");
	Outcome outcome;
	if (WIFEXITED(wstatus))
		outcome.status = WEXITSTATUS(wstatus);
	else if (WIFSIGNALED(wstatus))
		outcome.signal = WTERMSIG(wstatus);
	outcome.out = contents(out.get());
	outcome.err = contents(error.get());
	return outcome;
}
