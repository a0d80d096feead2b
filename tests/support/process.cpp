#include "process.h"

#include <cstdio>
#include <memory>
#include <stdexcept>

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

} // namespace

Outcome run(const std::string &program, const std::vector<std::string> &args, Stream err)
{
	File out = temporary(), error = temporary();
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
	posix_spawn_file_actions_adddup2(&actions, fileno(out.get()), 1);
	if (err == Stream::closed)
		posix_spawn_file_actions_addclose(&actions, 2);
	else
		posix_spawn_file_actions_adddup2(&actions, fileno(error.get()), 2);

	std::vector<char *> argv;
	argv.push_back(const_cast<char *>(program.c_str()));
	for (const auto &arg : args)
		argv.push_back(const_cast<char *>(arg.c_str()));
	argv.push_back(nullptr);

	pid_t pid;
	int failed = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
	posix_spawn_file_actions_destroy(&actions);
	if (failed)
		throw std::runtime_error("cannot start " + program);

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
