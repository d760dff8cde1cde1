/*
 * Starts a program in its own process group with output and errors on one pipe, and follows it
 * until it is reaped. HostProcess holds the child's number, an ended mark and the pipe's read end
 * under a mutex, so one thread can signal while another reads or waits. The order is start, read
 * until end of file, then wait, which reaps the child and frees the object for another start.
 * host_process_run drives that sequence with cancellation, a time limit and an output cap, and
 * kills the whole group before it reaps the leader, while the group number is still held.
 */
#include "runtime/platform/host_process.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

extern char** environ;

namespace {

// An entry without '=' is a name as a whole, which lets an override name a variable without giving
// it a value.
std::string variable_name(const std::string& entry)
{
    const size_t eq = entry.find('=');
    return eq == std::string::npos ? entry : entry.substr(0, eq);
}

bool executable_file(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The search uses the PATH the child will get, and this process's own only when the given
// environment has none.
const char* path_of(const std::vector<std::string>& env)
{
    for (const std::string& e : env) {
        if (e.compare(0, 5, "PATH=") == 0)
            return e.c_str() + 5;
    }
    return std::getenv("PATH");
}

// Only async-signal-safe calls between fork and exec: the child reports a failure as its
// errno through the status pipe and ends.
[[noreturn]] void child_fail(int status_fd)
{
    int err = errno;
    ssize_t ignored = write(status_fd, &err, sizeof err);
    (void)ignored;
    // _exit skips the exit handlers and stdio buffers copied from the parent, which would
    // otherwise run or be flushed a second time.
    _exit(127);
}

// How often host_process_run checks a running child for cancellation and for its end
// while it writes nothing.
constexpr int kPollMilliseconds = 25;

// Whether a process of the group still runs. Killed members die asynchronously, and those
// the leader left behind are not our children, so this is asked of /proc: a zombie waiting
// for whoever adopted it runs nothing and does not count.
bool group_has_running_member(pid_t group)
{
    // Signal 0 delivers nothing and only tests whether the group exists, which spares the walk
    // through /proc when it is gone.
    if (::kill(-group, 0) != 0)
        return false;
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return false;
    bool running = false;
    while (dirent* entry = ::readdir(proc)) {
        if (entry->d_name[0] < '1' || entry->d_name[0] > '9')
            continue;
        char path[300];
        std::snprintf(path, sizeof path, "/proc/%s/stat", entry->d_name);
        std::FILE* f = std::fopen(path, "r");
        if (!f)
            continue;
        char line[512];
        size_t n = std::fread(line, 1, sizeof line - 1, f);
        std::fclose(f);
        line[n] = '\0';
        // The command name stands in parentheses and may itself contain spaces or ')', so the
        // fields are read after the last one: "12 (a) b) S 1 12" gives state S, parent 1 and group
        // 12.
        const char* close = std::strrchr(line, ')');
        char state = 0;
        int parent = 0, pgrp = 0;
        if (close && std::sscanf(close + 1, " %c %d %d", &state, &parent, &pgrp) == 3 && pgrp == group &&
            state != 'Z' && state != 'X') {
            running = true;
            break;
        }
    }
    ::closedir(proc);
    return running;
}

} // namespace

HostProcess::~HostProcess()
{
    // Killing before waiting keeps the destructor from blocking on a child that would run on.
    if (running()) {
        kill_group(SIGKILL);
        wait();
    }
    close_output();
}

// Returns true only once exec has succeeded: a child that fails on the way sends its errno through
// the status pipe, and the object's state is left as it was.
bool HostProcess::start(const HostProcessSpec& spec, std::string* error)
{
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    {
        std::lock_guard lock(mutex_);
        if (pid_ > 0 && !exited_)
            return fail("a child is already running");
    }
    if (spec.argv.empty() || spec.argv[0].empty())
        return fail("no program named");
    std::string program = spec.argv[0];
    if (program.find('/') == std::string::npos) {
        program = host_find_program(program, path_of(spec.env));
        if (program.empty())
            return fail("program '" + spec.argv[0] + "' not found on PATH");
    } else if (!executable_file(program)) {
        return fail("program '" + program + "' is not an executable file");
    }

    // Everything the child needs is made before the fork.
    std::vector<char*> argv;
    // The arrays borrow the characters of the strings in spec, so nothing is copied or allocated
    // after the fork.
    for (const std::string& a : spec.argv)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : spec.env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    // Close-on-exec on the status pipe is what reports success: a working exec closes its last
    // write end and the parent reads end of file.
    int out[2], status[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return fail(std::string("pipe: ") + std::strerror(errno));
    if (pipe2(status, O_CLOEXEC) != 0) {
        int err = errno;
        ::close(out[0]);
        ::close(out[1]);
        return fail(std::string("pipe: ") + std::strerror(err));
    }
    int null_fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    const char* cwd = spec.cwd.empty() ? nullptr : spec.cwd.c_str();
    const int nice_increment = spec.nice_increment;
    std::vector<std::pair<__rlimit_resource_t, rlimit>> limit_values;
    // The value becomes both the soft and the hard limit, so an unprivileged program cannot raise
    // it again.
    for (const HostResourceLimit& limit : spec.limits)
        limit_values.push_back({static_cast<__rlimit_resource_t>(limit.resource), rlimit{rlim_t(limit.value), rlim_t(limit.value)}});
    struct sigaction default_action{};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    sigset_t no_signals;
    sigemptyset(&no_signals);
    const bool end_with_parent = spec.end_with_parent;
    const pid_t parent = getpid();

    pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        // The parent may have died before the signal was asked for: then it never comes.
        if (end_with_parent && (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent))
            child_fail(status[1]);
        // A signal this process ignores (SIGPIPE) or blocks must not stay so in the
        // program: the dispositions go back to their defaults before the mask opens.
        for (int s = 1; s < NSIG; ++s) {
            // The system does not let the action of these two be changed.
            if (s != SIGKILL && s != SIGSTOP)
                sigaction(s, &default_action, nullptr);
        }
        sigprocmask(SIG_SETMASK, &no_signals, nullptr);
        // dup2 leaves the new descriptors without close-on-exec, so these three survive the exec.
        // Output and errors share one pipe and arrive in the order they were written.
        if (null_fd < 0 || dup2(null_fd, 0) < 0 || dup2(out[1], 1) < 0 || dup2(out[1], 2) < 0)
            child_fail(status[1]);
        // Descriptors this process opened without close-on-exec stay ours.
        for (int fd = 3; fd < 1024; ++fd) {
            // The status pipe has to stay open to carry a later failure; exec closes it.
            if (fd != status[1])
                ::close(fd);
        }
        if (cwd != nullptr && chdir(cwd) != 0)
            child_fail(status[1]);
        if (nice_increment != 0) {
            // nice can return -1 as a valid new priority, so only errno tells a failure apart.
            errno = 0;
            if (nice(nice_increment) == -1 && errno != 0)
                child_fail(status[1]);
        }
        for (const auto& [resource, value] : limit_values)
            if (setrlimit(resource, &value) != 0)
                child_fail(status[1]);
        execve(program.c_str(), argv.data(), envp.data());
        child_fail(status[1]);
    }
    // The closes below may change errno. They also drop the parent's copies of the write ends,
    // without which neither pipe would reach end of file here.
    const int fork_errno = errno;
    ::close(out[1]);
    ::close(status[1]);
    if (null_fd >= 0)
        ::close(null_fd);
    if (pid < 0) {
        ::close(out[0]);
        ::close(status[0]);
        return fail(std::string("fork: ") + std::strerror(fork_errno));
    }
    // Both sides set the group, so it exists before anyone signals it.
    setpgid(pid, pid);
    int child_errno = 0;
    ssize_t n;
    do {
        // Blocks until the child execs or fails: 0 bytes mean the program is running, a full int
        // is the errno of the step that failed.
        n = ::read(status[0], &child_errno, sizeof child_errno);
    } while (n < 0 && errno == EINTR);
    ::close(status[0]);
    if (n == sizeof child_errno) {
        int ignored;
        // A child that never became the program is reaped here, since pid_ is not set and no later
        // wait would collect it.
        waitpid(pid, &ignored, 0);
        ::close(out[0]);
        return fail("cannot run '" + program + "': " + std::strerror(child_errno));
    }
    std::lock_guard lock(mutex_);
    pid_ = pid;
    exited_ = false;
    out_fd_ = out[0];
    return true;
}

bool HostProcess::running() const
{
    std::lock_guard lock(mutex_);
    return pid_ > 0 && !exited_;
}

// With the output closed it answers true, so that the caller goes on to read_output and gets its
// -1 instead of polling forever.
bool HostProcess::output_ready(int timeout_ms)
{
    int fd;
    {
        std::lock_guard lock(mutex_);
        fd = out_fd_;
    }
    if (fd < 0)
        return true;
    pollfd poll_fd{fd, POLLIN, 0};
    const int ready = ::poll(&poll_fd, 1, timeout_ms);
    // An interrupted wait counts as time run out; any other failure lets the read report it.
    return ready > 0 || (ready < 0 && errno != EINTR);
}

// Returns the byte count, 0 at end of file and -1 on an error or a closed output. The descriptor
// is copied under the lock and read outside it, so a blocking read does not hold up kill_group.
long HostProcess::read_output(char* buffer, size_t capacity)
{
    int fd;
    {
        std::lock_guard lock(mutex_);
        fd = out_fd_;
    }
    if (fd < 0)
        return -1;
    for (;;) {
        ssize_t n = ::read(fd, buffer, capacity);
        if (n >= 0)
            return static_cast<long>(n);
        if (errno != EINTR)
            return -1;
    }
}

void HostProcess::close_output()
{
    std::lock_guard lock(mutex_);
    if (out_fd_ >= 0)
        ::close(out_fd_);
    out_fd_ = -1;
}

// Tells whether the leader has ended without reaping it, so its number stays reserved and the
// group can still be signalled. False when no child was started or the last one was already waited
// for.
bool HostProcess::ended(bool block)
{
    pid_t pid;
    {
        std::lock_guard lock(mutex_);
        if (exited_)
            return true;
        if (pid_ <= 0)
            return false;
        pid = pid_;
    }
    for (;;) {
        siginfo_t info{};
        // With WNOHANG and a child still running, waitid also returns 0 but leaves si_pid at the
        // zero set above, so the comparison gives false.
        if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT | (block ? 0 : WNOHANG)) == 0)
            return info.si_pid == pid;
        if (errno != EINTR)
            return true;  // nothing is left to wait for
    }
}

int HostProcess::wait()
{
    int exit_code = -1, signal_number = 0;
    if (!wait(&exit_code, &signal_number))
        return -1;
    // Folds both outcomes into one number as shells do: a child killed by signal 9 gives 137, one
    // that exits with 3 gives 3.
    return signal_number != 0 ? 128 + signal_number : exit_code;
}

// Exactly one of the outputs describes the end: a normal exit leaves the signal at 0, a killing
// signal leaves the exit code at -1. False when there is no child or it could not be reaped.
bool HostProcess::wait(int* exit_code, int* signal_number)
{
    *exit_code = -1;
    *signal_number = 0;
    pid_t pid;
    {
        std::lock_guard lock(mutex_);
        if (pid_ <= 0)
            return false;
        pid = pid_;
    }
    // Wait for the end without reaping, mark it, then reap: a kill either comes before the
    // mark (the zombie still holds the group number) or sees it and sends nothing.
    siginfo_t info{};
    int r;
    do {
        r = waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT);
    } while (r != 0 && errno == EINTR);
    {
        std::lock_guard lock(mutex_);
        exited_ = true;
    }
    int status = 0;
    pid_t reaped;
    do {
        reaped = waitpid(pid, &status, 0);
    } while (reaped < 0 && errno == EINTR);
    {
        std::lock_guard lock(mutex_);
        // Clearing the number makes a second wait return false and lets start run again.
        pid_ = -1;
    }
    if (reaped != pid)
        return false;
    if (WIFEXITED(status))
        *exit_code = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        *signal_number = WTERMSIG(status);
    return true;
}

void HostProcess::kill_group(int signal_number)
{
    std::lock_guard lock(mutex_);
    // The check and the kill share the lock under which wait sets its mark, so the number cannot
    // be reaped and reused between them. The negative number addresses the whole group.
    if (pid_ > 0 && !exited_)
        ::kill(-pid_, signal_number);
}

// Inherited entries named by an override are dropped, then the overrides with a value are
// appended. Given "A=1" and "B", the result has A set to 1 and no B at all.
std::vector<std::string> host_environment_with(const std::vector<std::string>& overrides)
{
    std::vector<std::string> env;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
        const std::string entry = *e;
        const std::string name = variable_name(entry);
        bool replaced = false;
        for (const std::string& o : overrides)
            replaced = replaced || variable_name(o) == name;
        if (!replaced)
            env.push_back(entry);
    }
    for (const std::string& o : overrides) {
        if (o.find('=') != std::string::npos)
            env.push_back(o);
    }
    return env;
}

bool host_split_command_line(const std::string& text, std::vector<std::string>* words, std::string* error)
{
    words->clear();
    std::string word;
    bool in_word = false;
    char quote = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quote == '\'') {
            if (c == '\'')
                quote = 0;
            else
                word += c;
            continue;
        }
        if (quote == '"') {
            if (c == '"')
                quote = 0;
            else if (c == '\\' && i + 1 < text.size() && (text[i + 1] == '"' || text[i + 1] == '\\'))
                word += text[++i];
            else
                word += c;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            if (in_word)
                words->push_back(word);
            word.clear();
            in_word = false;
            continue;
        }
        // Set before the quote is looked at, so that "" yields an empty word instead of nothing.
        in_word = true;
        if (c == '"' || c == '\'')
            quote = c;
        else if (c == '\\' && i + 1 < text.size())
            word += text[++i];
        else
            word += c;
    }
    if (quote != 0) {
        if (error)
            *error = std::string("unterminated ") + (quote == '"' ? "double" : "single") + " quote";
        words->clear();
        return false;
    }
    if (in_word)
        words->push_back(word);
    return true;
}

bool host_process_group_wait_gone(pid_t group, int timeout_ms)
{
    if (group <= 0)
        return true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    // The group is examined before the clock, so a timeout of 0 still gets one real answer.
    while (group_has_running_member(group)) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        ::usleep(1000);
    }
    return true;
}

std::string host_find_program(const std::string& name, const char* path_text)
{
    if (name.empty() || name.find('/') != std::string::npos || path_text == nullptr)
        return "";
    const std::string path = path_text;
    size_t start = 0;
    // Running up to and including the size catches the empty entry after a trailing colon: "/bin:"
    // is searched as /bin and then as the working directory.
    while (start <= path.size()) {
        size_t end = path.find(':', start);
        if (end == std::string::npos)
            end = path.size();
        // An empty entry names the working directory.
        const std::string candidate = (end > start ? path.substr(start, end - start) : std::string(".")) + "/" + name;
        if (executable_file(candidate))
            return candidate;
        start = end + 1;
    }
    return "";
}

// Runs a program to its end and collects what it wrote. When it returns after a successful start,
// the leader has been waited for and its group has been sent SIGKILL; started stays false, with
// error filled in, when the program could not be run.
HostProcessResult host_process_run(const std::vector<std::string>& argv, const HostProcessOptions& options)
{
    HostProcessResult result;
    if (argv.empty() || argv.front().empty()) {
        result.error = "no program to run";
        return result;
    }
    HostProcessSpec spec;
    spec.argv = argv;
    spec.env = host_environment_with(options.environment);
    spec.cwd = options.working_directory;
    spec.limits = options.limits;
    spec.end_with_parent = true;
    HostProcess child;
    if (!child.start(spec, &result.error))
        return result;
    const pid_t group = child.pid();
    result.started = true;
    result.process_group = group;
    if (options.on_start)
        options.on_start(group);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(options.timeout_ms);
    bool leader_done = false;
    char buffer[4096];
    // The loop ends at end of file, not when the leader exits, so output still in the pipe is read
    // to the last byte.
    for (bool eof = false; !eof;) {
        if (!result.cancelled && options.cancel && options.cancel->load(std::memory_order_acquire)) {
            child.kill_group(SIGKILL);
            result.cancelled = true;
        }
        // A time limit of 0 or less means none, and a leader that has already ended no longer
        // counts as timed out.
        if (!result.timed_out && !leader_done && options.timeout_ms > 0 && std::chrono::steady_clock::now() >= deadline) {
            child.kill_group(SIGKILL);
            result.timed_out = true;
        }
        if (child.output_ready(kPollMilliseconds)) {
            const long got = child.read_output(buffer, sizeof buffer);
            if (got > 0) {
                const std::string_view piece(buffer, static_cast<size_t>(got));
                // The cap limits only what is stored; reading goes on so that the child never
                // blocks on a full pipe, and on_output gets the whole piece. With a limit of 5000,
                // two reads of 4096 store 4096 and then 904 bytes.
                if (result.output.size() < options.output_limit)
                    result.output.append(piece.substr(0, options.output_limit - result.output.size()));
                if (options.on_output)
                    options.on_output(piece);
            } else {
                eof = true;
            }
        }
        // Once the leader is gone, what it started has no one to answer to: the group goes
        // with it, and the pipe then closes as the last writer dies.
        if (!leader_done && child.ended()) {
            leader_done = true;
            child.kill_group(SIGKILL);
        }
    }
    child.close_output();
    // End of file can come before the leader exits, if it closed its output early. Waiting without
    // reaping keeps the group number held for the kill that follows.
    child.ended(true);
    child.kill_group(SIGKILL);  // members that closed their output but still run

    // This must come after the last kill_group, which sends nothing once wait has marked the child
    // as ended.
    const bool reaped = child.wait(&result.exit_code, &result.signal);
    // Saved because the calls made while watching the group can overwrite errno.
    const int wait_errno = errno;
    // The group outlives its reaped leader while a member exists, so its number stays ours
    // to watch until the last member is gone.
    host_process_group_wait_gone(group);
    if (!reaped)
        result.error = std::string("cannot learn how the child ended: ") + std::strerror(wait_errno);
    return result;
}
