#include "process.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <tuple>
#include <utility>

#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__linux__) && defined(__x86_64__)
#define ZETNUM_SECCOMP 1
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#endif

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

// A descriptor of this process, closed when it goes, or at reset().
class Fd
{
      public:
	Fd() = default;
	explicit Fd(int fd) : fd_(fd)
	{
	}
	Fd(Fd &&other) noexcept : fd_(other.release())
	{
	}
	Fd &operator=(Fd &&other) noexcept
	{
		reset(other.release());
		return *this;
	}
	~Fd()
	{
		reset();
	}

	int get() const
	{
		return fd_;
	}
	// Closes the descriptor held, and holds `fd` instead (-1: none).
	void reset(int fd = -1)
	{
		if (fd_ >= 0)
			close(fd_);
		fd_ = fd;
	}
	// Gives the descriptor up, unclosed.
	int release()
	{
		return std::exchange(fd_, -1);
	}

      private:
	int fd_ = -1;
};

// A pipe, its read end first; exec closes both.
std::pair<Fd, Fd> pipe_ends()
{
	int ends[2];
	if (pipe2(ends, O_CLOEXEC) != 0)
		throw std::runtime_error("pipe failed");
	return {Fd(ends[0]), Fd(ends[1])};
}

// The write end of a pipe whose read end is closed already.
Fd broken_pipe()
{
	auto [reader, writer] = pipe_ends();
	reader.reset();
	return std::move(writer);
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

// Two connected SOCK_SEQPACKET sockets, where each write is one record.
std::pair<Fd, Fd> record_sockets()
{
	int ends[2];
	if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0)
		throw std::runtime_error("socketpair failed");
	return {Fd(ends[0]), Fd(ends[1])};
}

// Takes every record queued on `fd` now, without waiting.  The writing end
// stays open in this process meanwhile, so that an empty record (a write of
// no bytes) is not taken for the end.
void take_records(int fd, Outcome &outcome)
{
	// Larger than any record a socket's send buffer lets through.
	static char buffer[1 << 18];
	for (;;) {
		iovec part = {buffer, sizeof buffer};
		msghdr message = {};
		message.msg_iov = &part;
		message.msg_iovlen = 1;
		ssize_t n = recvmsg(fd, &message, MSG_DONTWAIT);
		if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
			return;
		if (n < 0)
			throw std::runtime_error("recvmsg failed");
		if (message.msg_flags & MSG_TRUNC)
			throw std::runtime_error("a record larger than the buffer");
		outcome.records.push_back(static_cast<size_t>(n));
		outcome.err.append(buffer, static_cast<size_t>(n));
	}
}

// Waits for `pid` while it writes records to `fd`: a queue of records holds
// only a few, and a program that writes more must not wait for a reader
// that waits for it.  A pidfd, where there is one, wakes the wait when the
// program ends; without one it looks every 10 ms.
int wait_taking_records(pid_t pid, int fd, Outcome &outcome)
{
#ifdef SYS_pidfd_open
	Fd ended(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
#else
	Fd ended;
#endif
	for (;;) {
		take_records(fd, outcome);
		int wstatus;
		pid_t done = waitpid(pid, &wstatus, WNOHANG);
		if (done == pid) {
			take_records(fd, outcome);
			return wstatus;
		}
		if (done != 0)
			throw std::runtime_error("waitpid failed");
		bool by_pidfd = ended.get() >= 0;
		pollfd ready[] = {{fd, POLLIN, 0}, {ended.get(), POLLIN, 0}};
		poll(ready, by_pidfd ? 2 : 1, by_pidfd ? -1 : 10);
	}
}

#ifdef ZETNUM_SECCOMP
using Program = std::vector<sock_filter>;

// The seccomp program of `syscalls`, for a child whose report pipe is
// `report`.
Program filter_program(const Syscalls &syscalls, int report)
{
	// The write it lets through must not be one to a standard stream.
	if (report <= 2)
		throw std::runtime_error("the report pipe is a standard stream");
	Program program;
	auto statement = [&](uint16_t code, uint32_t k) { program.push_back({code, 0, 0, k}); };
	auto jump = [&](uint16_t code, uint32_t k, uint8_t if_true, uint8_t if_false) {
		program.push_back({code, if_true, if_false, k});
	};
	const uint16_t load = BPF_LD | BPF_W | BPF_ABS, ret = BPF_RET | BPF_K,
		       equal = BPF_JMP | BPF_JEQ | BPF_K, at_least = BPF_JMP | BPF_JGE | BPF_K;
	const uint32_t kill = SECCOMP_RET_KILL_PROCESS, allow = SECCOMP_RET_ALLOW;

	// The numbers are x86-64's: a call of another ABI (i386, x32) kills.
	statement(load, offsetof(seccomp_data, arch));
	jump(equal, AUDIT_ARCH_X86_64, 1, 0);
	statement(ret, kill);
	statement(load, offsetof(seccomp_data, nr));
	jump(at_least, __X32_SYSCALL_BIT, 0, 1);
	statement(ret, kill);
	// write(report, ...): the child's word that exec failed.  (The low
	// half of the argument, which is all the kernel reads of a descriptor.)
	jump(equal, SYS_write, 0, 3);
	statement(load, offsetof(seccomp_data, args));
	jump(equal, static_cast<uint32_t>(report), 0, 1);
	statement(ret, allow);
	statement(load, offsetof(seccomp_data, nr));

	bool only = syscalls.rule == Syscalls::Rule::only;
	for (int number : syscalls.numbers) {
		jump(equal, static_cast<uint32_t>(number), 0, 1);
		statement(ret, only ? allow : kill);
	}
	statement(ret, only ? kill : allow);
	return program;
}

// In the child: the filter, the last thing before exec.
void install(const Program *program, int report)
{
	if (!program)
		return;
	sock_fprog filter = {static_cast<unsigned short>(program->size()),
			     const_cast<sock_filter *>(program->data())};
	if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
	    syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &filter) != 0)
		fail(report);
}
#else
using Program = int;

[[noreturn]] Program filter_program(const Syscalls &, int)
{
	throw std::runtime_error("no seccomp filter here: only on x86-64 Linux");
}

void install(const Program *, int)
{
}
#endif

// In the child: the signal state that `signals` asks for, on a clean one.
void inherit(Signals signals, int report)
{
	sigset_t blocked;
	sigemptyset(&blocked);
	int ignored = 0;
	switch (signals) {
	case Signals::clean:
		return;
	case Signals::term_pending:
		sigaddset(&blocked, SIGTERM);
		break;
	case Signals::all_blocked:
		sigfillset(&blocked);
		break;
	case Signals::pipe_ignored:
		ignored = SIGPIPE;
		break;
	case Signals::xfsz_blocked:
		sigaddset(&blocked, SIGXFSZ);
		break;
	case Signals::xfsz_ignored:
		ignored = SIGXFSZ;
		break;
	}
	if (sigprocmask(SIG_BLOCK, &blocked, nullptr) != 0)
		fail(report);
	if (ignored && signal(ignored, SIG_IGN) == SIG_ERR)
		fail(report);
	if (sigismember(&blocked, SIGTERM)) {
		// Blocked, it stays pending through exec.
		if (kill(getpid(), SIGTERM) != 0)
			fail(report);
		sigset_t pending;
		if (sigpending(&pending) != 0)
			fail(report);
		if (!sigismember(&pending, SIGTERM)) {
			errno = ESRCH;
			fail(report);
		}
	}
}

// In the child: the streams, the signals and the limit that `start` asks
// for, then the filter and the program.  Only async-signal-safe calls, as
// after fork() they must be.  A stream that cannot be made, or a failed
// exec, writes its errno to `report`: a case whose set-up failed must not
// run as another.
[[noreturn]] void start_child(char *const argv[], const Start &start, const Program *program,
			      int out, int error, int pipe_end, int report)
{
	open_as("/dev/null", O_RDONLY, 0, report);
	move(out, 1, report);
	switch (start.err) {
	case Stream::captured:
		move(error, 2, report);
		break;
	case Stream::records:
	case Stream::broken_pipe:
		move(pipe_end, 2, report);
		break;
	case Stream::closed:
		close(2);
		break;
	case Stream::full:
		open_as("/dev/full", O_WRONLY, 2, report);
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

	// Whatever this process does with signals, the command starts clean,
	// and then in the state asked for.
	sigset_t none;
	sigemptyset(&none);
	sigprocmask(SIG_SETMASK, &none, nullptr);
	signal(SIGPIPE, SIG_DFL);
	signal(SIGXFSZ, SIG_DFL);
	inherit(start.signals, report);

	install(program, report);
	execve(argv[0], argv, environ);
	fail(report);
}

} // namespace

Outcome run(const std::vector<std::string> &command, const std::vector<std::string> &args,
	    const Start &start)
{
	File out = temporary(), error = temporary();
	// The other end of standard error, where there is one: the records'
	// socket, which stays open here until they are taken.
	Fd other_end, pipe_end;
	if (start.err == Stream::broken_pipe)
		pipe_end = broken_pipe();
	else if (start.err == Stream::records)
		std::tie(other_end, pipe_end) = record_sockets();

	std::vector<char *> argv;
	for (const auto &word : command)
		argv.push_back(const_cast<char *>(word.c_str()));
	for (const auto &arg : args)
		argv.push_back(const_cast<char *>(arg.c_str()));
	argv.push_back(nullptr);

	// The child's exec closes this pipe, or it says why there was none.
	auto [report, child_report] = pipe_ends();
	// Made here: the child may only make async-signal-safe calls.
	std::optional<Program> program;
	if (start.syscalls)
		program = filter_program(*start.syscalls, child_report.get());
	// The child execs or _exits, and runs no destructor here.
	pid_t pid = fork();
	if (pid == 0)
		start_child(argv.data(), start, program ? &*program : nullptr, fileno(out.get()),
			    fileno(error.get()), pipe_end.get(), child_report.get());
	child_report.reset();
	if (start.err == Stream::broken_pipe)
		pipe_end.reset();
	if (pid < 0)
		throw std::runtime_error("fork failed");
	int failure = 0;
	bool started = read(report.get(), &failure, sizeof failure) == 0;
	report.reset();
	Outcome outcome;
	int wstatus;
	if (start.err == Stream::records) {
		wstatus = wait_taking_records(pid, other_end.get(), outcome);
	} else if (waitpid(pid, &wstatus, 0) != pid) {
		throw std::runtime_error("waitpid failed");
	}
	if (!started)
		throw std::runtime_error(std::string("cannot start ") + argv[0] + ": " +
					 std::strerror(failure));

	if (WIFEXITED(wstatus))
		outcome.status = WEXITSTATUS(wstatus);
	else if (WIFSIGNALED(wstatus))
		outcome.signal = WTERMSIG(wstatus);
	outcome.out = contents(out.get());
	if (start.err != Stream::records)
		outcome.err = contents(error.get());
	return outcome;
}
