/*
 * Gives the tests file access, scratch folders, child processes and fixtures shared between
 * processes. File and fixture helpers throw when they fail, while the process helpers and the word
 * reader mostly record a test failure and return a value. The process counts go through one walk
 * over /proc, with a predicate that reads each process's own files. Scratch folders and working
 * directory changes are undone by destructors that ignore errors.
 */
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace test_support {

std::filesystem::path data_dir()
{
    return DUREZAVOR_TEST_DATA_DIR;
}

std::filesystem::path guest_dir()
{
    return DUREZAVOR_GUEST_DIR;
}

std::vector<uint8_t> read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const std::filesystem::path& path, const void* data, size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), std::streamsize(size));
    // A failed open is caught here too, since writing to a stream that did not open leaves it
    // failed.
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

void write_wav(const std::filesystem::path& path, const std::vector<int16_t>& frames)
{
    std::vector<uint8_t> file;
    const auto le = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            file.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    const auto tag = [&](const char* four) { file.insert(file.end(), four, four + 4); };
    const uint32_t bytes = static_cast<uint32_t>(frames.size() * 2);
    tag("RIFF");
    // The RIFF size counts what follows its first 8 bytes: 4 for WAVE, 24 for the fmt chunk and 8
    // for the data header make 36. Four samples are 8 bytes, so 44 is written.
    le(36 + bytes, 4);
    tag("WAVE");
    tag("fmt ");
    le(16, 4);
    le(1, 2);          // PCM
    le(2, 2);          // channels
    le(44100, 4);      // frames a second
    le(44100 * 4, 4);  // bytes a second
    le(4, 2);          // bytes a frame
    le(16, 2);         // bits a sample
    tag("data");
    le(bytes, 4);
    for (int16_t s : frames)
        le(static_cast<uint16_t>(s), 2);
    write_file(path, file.data(), file.size());
}

TempDir::TempDir()
{
    // mkdtemp replaces the X characters in place, so the pattern must be a writable string ending
    // in them.
    std::string pattern = (std::filesystem::temp_directory_path() / "durezavor-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir()
{
    // The error code keeps remove_all from throwing out of a destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

// The old directory is saved before the switch; if the switch throws, nothing has changed.
ScopedCwd::ScopedCwd(const std::filesystem::path& dir) : previous_(std::filesystem::current_path())
{
    std::filesystem::current_path(dir);
}

ScopedCwd::~ScopedCwd()
{
    std::error_code ec;
    std::filesystem::current_path(previous_, ec);
}

std::string run_command(const std::string& command, int* exit_status)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        if (exit_status)
            *exit_status = -1;
        return output;
    }
    std::array<char, 4096> buffer;
    size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        output.append(buffer.data(), n);
    int status = pclose(pipe);
    // A shell ended by a signal gives -1. A command the shell cannot find is still a normal exit,
    // with the shell's own status 127.
    if (exit_status)
        *exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return output;
}

uint32_t le32(const std::vector<uint8_t>& bytes, size_t offset)
{
    if (offset + 4 > bytes.size()) {
        ADD_FAILURE() << "read of 4 bytes at " << offset << " past the end (" << bytes.size() << ")";
        return 0;
    }
    // The bytes 78 56 34 12 give 0x12345678.
    return uint32_t(bytes[offset]) | uint32_t(bytes[offset + 1]) << 8 | uint32_t(bytes[offset + 2]) << 16 |
           uint32_t(bytes[offset + 3]) << 24;
}

std::string hex(const uint8_t* data, size_t size)
{
    static const char digits[] = "0123456789abcdef";
    std::string s;
    s.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        s += digits[data[i] >> 4];
        s += digits[data[i] & 15];
    }
    return s;
}

// Passing one call's result as h to the next gives the digest of both blocks joined. The product
// wraps modulo 2^64, and a size of 0 returns h unchanged.
uint64_t fnv1a(const void* data, size_t size, uint64_t h)
{
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i)
        h = (h ^ p[i]) * 0x100000001B3ull;
    return h;
}

std::vector<std::string> names_in(const std::filesystem::path& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no set order, so sorting makes the lists comparable.
    std::sort(names.begin(), names.end());
    return names;
}

int dead_pid()
{
    const pid_t child = fork();
    // _exit skips the exit handlers and the stdio buffers copied from the parent, which would
    // otherwise be flushed twice.
    if (child == 0)
        _exit(0);
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    return int(child);
}

namespace {

// A file of /proc whole, or what could be read of it: a process that ends meanwhile makes
// the read fail (ESRCH), which is no error here.
std::string read_proc_file(const std::filesystem::path& path)
{
    std::string text;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, size_t(n));
    ::close(fd);
    return text;
}

// How many processes' folders in /proc `counts` says yes to.
int count_processes(const std::function<bool(const std::filesystem::path&)>& counts)
{
    int count = 0;
    // With an error code, a /proc that cannot be opened gives an empty walk and a count of 0.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename();
        // Only the folders with all-digit names are processes.
        if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos && counts(entry.path()))
            ++count;
    }
    return count;
}

} // namespace

int live_group_members(int group)
{
    return count_processes([&](const std::filesystem::path& proc) {
        const std::string line = read_proc_file(proc / "stat");
        // The command name stands in parentheses and may itself hold spaces or parentheses, so the
        // fields are read from after the last one: state, parent, group.
        const size_t close = line.rfind(')');
        char state = 0;
        int ppid = 0, pgrp = 0;
        return close != std::string::npos &&
               std::sscanf(line.c_str() + close + 1, " %c %d %d", &state, &ppid, &pgrp) == 3 && pgrp == group &&
               state != 'Z';
    });
}

bool run_killed_after(const std::function<void()>& writer, long delay_us)
{
    // Taken before the fork, so the delay includes the time the fork takes.
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        struct rlimit no_core {0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null >= 0) {
            ::dup2(null, 1);
            ::dup2(null, 2);
        }
        writer();
        _exit(0);
    }
    if (child < 0) {
        ADD_FAILURE() << "fork failed";
        return false;
    }
    const auto deadline = start + std::chrono::microseconds(delay_us);
    int status = 0;
    // Polling every 200 microseconds notices a writer that ends early, and waitpid reaps it there.
    while (std::chrono::steady_clock::now() < deadline) {
        if (waitpid(child, &status, WNOHANG) == child)
            return false;
        ::usleep(200);
    }
    ::kill(child, SIGKILL);
    EXPECT_EQ(waitpid(child, &status, 0), child);
    // The child may finish between the last poll and the kill; its status then shows a normal exit
    // and the result is false.
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

namespace {

// A process a kill has reached: SIGKILL waits in its pending sets, or it is exiting.
bool ending(const std::filesystem::path& proc)
{
    std::istringstream status(read_proc_file(proc / "status"));
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("SigPnd:", 0) == 0 || line.rfind("ShdPnd:", 0) == 0) {
            // Both labels are 7 characters long, so the hexadecimal mask starts at offset 7.
            // Signal n is bit n - 1: SIGKILL is 9, so the mask tested is 0x100.
            const unsigned long long mask = std::strtoull(line.c_str() + 7, nullptr, 16);
            if (mask & (1ull << (SIGKILL - 1)))
                return true;
        }
    }
    line = read_proc_file(proc / "stat");
    const size_t close = line.rfind(')');
    char state = 0;
    unsigned long flags = 0;
    constexpr unsigned long kExiting = 0x4;  // PF_EXITING
    // Five fields between the state and the flags are skipped; suppressed conversions are not
    // counted, hence 2.
    return close != std::string::npos &&
           std::sscanf(line.c_str() + close + 1, " %c %*d %*d %*d %*d %*d %lu", &state, &flags) == 2 &&
           (state == 'Z' || state == 'X' || (flags & kExiting) != 0);
}

} // namespace

int processes_running_with(const std::string& text, bool count_ending)
{
    return count_processes([&](const std::filesystem::path& proc) {
        // Arguments are separated by zero bytes here, so a text with a space matches only within
        // one argument. The caller counts too if its own command line holds the text.
        const std::string line = read_proc_file(proc / "cmdline");
        // A zombie's command line is empty.
        return line.find(text) != std::string::npos && (count_ending || !ending(proc));
    });
}

std::filesystem::path fixture_dir(const std::string& name)
{
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return (ec ? std::filesystem::temp_directory_path() : exe.parent_path()) / name;
}

// The key must be one non-empty line: only the stamp's first line is compared, and a missing stamp
// reads as empty.
void build_fixture_once(const std::filesystem::path& dir, const std::string& key, const std::function<void()>& make,
                        const std::function<void()>& ready)
{
    std::filesystem::create_directories(dir);
    // The lock lies beside the folder, not in it, so make() may clear the folder without touching
    // the lock.
    const int lock = ::open((dir.string() + ".lock").c_str(), O_CREAT | O_RDWR, 0644);
    if (lock < 0)
        throw std::runtime_error("cannot open the fixture lock " + dir.string() + ".lock");
    ::flock(lock, LOCK_EX);
    try {
        std::string stamp;
        {
            std::ifstream in(dir / "stamp");
            std::getline(in, stamp);
        }
        if (stamp != key) {
            // The old stamp goes first so that a make() that throws or is killed midway leaves
            // none, and the next caller builds again.
            std::filesystem::remove(dir / "stamp");
            make();
            std::ofstream(dir / "stamp") << key << "\n";
        }
        // Runs on every call, whether or not the fixture was just made.
        if (ready)
            ready();
    } catch (...) {
        ::flock(lock, LOCK_UN);
        ::close(lock);
        throw;
    }
    ::flock(lock, LOCK_UN);
    ::close(lock);
}

} // namespace test_support
