// Child processes: a program started from an argument vector (never through a shell), in a
// process group of its own, with exactly the environment the caller gives it, its standard
// output and standard error joined into one pipe the caller reads, and no standard input.
// Killing the child kills its whole group, so the programs it started itself go with it.
// Nothing goes through a shell: the arguments reach the program as they are, so no text in
// them can change what runs.
//
// `HostProcess` is the child itself, for callers that read and wait at their own pace;
// `host_process_run` runs one to its end on the calling thread, with cancellation, and
// leaves nothing of its group running.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// A limit the child runs under (setrlimit: soft and hard limit both `value`), such as
// RLIMIT_FSIZE for the largest file it may write or RLIMIT_AS for its memory.
struct HostResourceLimit {
    int resource = 0;
    uint64_t value = 0;
};

struct HostProcessSpec {
    // argv[0] is the program: a path when it holds a '/', else searched on the PATH of the
    // child's environment (or of this process when the child's has none).
    std::vector<std::string> argv;
    // "NAME=value" entries: the child's whole environment.
    std::vector<std::string> env;
    // Working directory of the child; empty: this process's.
    std::string cwd;
    // Added to the child's nice value (a positive number lowers its priority).
    int nice_increment = 0;
    // Set in the child before the program starts; one that cannot be set stops the start.
    std::vector<HostResourceLimit> limits;
    // The child is killed (SIGKILL) when the thread that started it ends, so a program
    // killed without a chance to clean up leaves no child running on its own.
    bool end_with_parent = false;
};

class HostProcess {
public:
    HostProcess() = default;
    ~HostProcess();
    HostProcess(const HostProcess&) = delete;
    HostProcess& operator=(const HostProcess&) = delete;

    // Starts the child, with no blocked signal and every signal at its default action. False
    // with the reason in *error when the program cannot be found or run, or when the pipe or
    // the process cannot be made; nothing is left running then.
    bool start(const HostProcessSpec& spec, std::string* error);
    bool running() const;
    // Waits up to timeout_ms (-1: without limit) until reading the output would not block:
    // output or its end is there, or the pipe failed or is closed. False when the time ran out.
    bool output_ready(int timeout_ms);
    // Reads the child's output: the bytes read, 0 at its end, -1 on an error.
    long read_output(char* buffer, size_t capacity);
    // Closes this side of the pipe (the reader is done).
    void close_output();
    // True once the child has ended; `block` waits for that. The child is not reaped, so its
    // process group number stays held and kill_group still reaches what it left running.
    bool ended(bool block = false);
    // Waits for the child to end and reaps it: its exit status, 128 + the signal number
    // when a signal ended it, -1 when no child was started or it was already reaped.
    int wait();
    // The same, telling an exit from a signal: *exit_code 0-255 (-1 when a signal ended it),
    // *signal_number the signal that ended it (0 when it exited). False when no child was
    // started or it was already reaped.
    bool wait(int* exit_code, int* signal_number);
    // Sends the signal to the child's whole process group, unless the child has been
    // reaped already (so a group number the system gave to someone else is never hit).
    void kill_group(int signal_number);
    pid_t pid() const { return pid_; }

private:
    mutable std::mutex mutex_;
    pid_t pid_ = -1;
    bool exited_ = false;  // the child has ended (its group may be gone)
    int out_fd_ = -1;
};

// This process's environment with each "NAME=value" of overrides put in place of the
// variable of that name (or added); an entry without '=' only removes the variable.
std::vector<std::string> host_environment_with(const std::vector<std::string>& overrides);

// Splits a command line into words the way a user writes one: blanks separate words,
// double or single quotes group a word's characters (a backslash inside double quotes, or
// outside quotes, takes the next character as it is). Nothing else is special: there is no
// expansion of variables or patterns and no redirection. False with the reason when a
// quote is left open.
bool host_split_command_line(const std::string& text, std::vector<std::string>* words, std::string* error);

// Waits up to timeout_ms until no process of the group still runs: for the members of a
// group just killed, which die asynchronously, and which are not all our children (those a
// leader left behind belong to whoever adopted them). A zombie waiting to be reaped runs
// nothing and does not count. True when no member runs.
bool host_process_group_wait_gone(pid_t group, int timeout_ms = 2000);

// The full path of a program named without a '/', searched in the ':'-separated PATH
// text; "" when no directory holds an executable file of that name.
std::string host_find_program(const std::string& name, const char* path_text);

struct HostProcessOptions {
    // "NAME=value" entries added to (or replacing in) our own environment for the child.
    std::vector<std::string> environment;
    // Where the child starts; empty keeps our working directory.
    std::string working_directory;
    // Polled while the child runs; once it reads true the child's group is killed.
    const std::atomic<bool>* cancel = nullptr;
    // Called with the process group id right after the child started.
    std::function<void(int process_group)> on_start;
    // Called with every piece of output as it arrives (on the calling thread).
    std::function<void(std::string_view output)> on_output;
    // Output bytes kept in the result; the rest is still read (and passed to on_output)
    // so a chatty child never blocks on a full pipe.
    size_t output_limit = 1u << 20;
    // The resource limits the child runs under.
    std::vector<HostResourceLimit> limits;
    // Wall-clock milliseconds the child may run; when they are over its group is killed.
    // 0: no limit.
    int64_t timeout_ms = 0;
};

struct HostProcessResult {
    bool started = false;
    bool cancelled = false;  // the group was killed because `cancel` was set
    bool timed_out = false;  // the group was killed because the time limit was reached
    int exit_code = -1;      // 0-255 when the child exited by itself
    int signal = 0;          // the signal that ended it, else 0
    int process_group = 0;
    std::string output;      // standard output and error as they interleaved
    std::string error;       // why the child did not start
    bool succeeded() const { return started && !cancelled && !timed_out && signal == 0 && exit_code == 0; }
};

// Runs argv[0] (looked up on the child's PATH when it has no "/") with the arguments and
// waits until it and its output are done. When the child ends, whatever it left running in
// its group is killed too, so no process outlives the call; and the child ends with the
// calling thread (end_with_parent), so none outlives this process either when it is killed.
HostProcessResult host_process_run(const std::vector<std::string>& argv, const HostProcessOptions& options = {});
