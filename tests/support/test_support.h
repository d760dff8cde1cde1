// Shared helpers for the test executables.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace test_support {

// The tests' data files in the source tree (tests/data): console measurements and the like.
std::filesystem::path data_dir();

// Where the guest programs built by durezavor_guest_exe are written.
std::filesystem::path guest_dir();

std::vector<uint8_t> read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const void* data, size_t size);

// A 16-bit stereo WAV at 44100 Hz of interleaved left and right samples: what a test that
// renders the SPU leaves in its build folder for listening.
void write_wav(const std::filesystem::path& path, const std::vector<int16_t>& frames);

// A fresh empty directory under the system temporary folder, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Switches the working directory for the lifetime of the object.
class ScopedCwd {
public:
    explicit ScopedCwd(const std::filesystem::path& dir);
    ~ScopedCwd();

private:
    std::filesystem::path previous_;
};

// Runs a command line through the shell; returns its standard output. exit_status
// receives the status (-1 when it could not run).
std::string run_command(const std::string& command, int* exit_status = nullptr);

// The names of the entries of a folder, sorted.
std::vector<std::string> names_in(const std::filesystem::path& dir);

// The number of a process that has ended (and been reaped): what a killed run leaves in
// the names of its files.
int dead_pid();

// Processes of a process group that still run (zombies waiting for whoever adopted them
// do not count: they run nothing).
int live_group_members(int group);

// Runs `writer` in a child process (standard output and error to /dev/null, no core file)
// and kills it with SIGKILL once `delay_us` microseconds have passed since it started,
// unless it ended first. True when the kill ended it, false when it had finished.
bool run_killed_after(const std::function<void()>& writer, long delay_us);

// Processes whose command line holds `text` and that still run: not zombies, and with
// `count_ending` false not those already on their way out either (SIGKILL pending, or
// exiting), which a kill has reached even if they take a moment to go.
int processes_running_with(const std::string& text, bool count_ending = true);

// Little-endian word at offset (the test fails when out of range: returns 0).
uint32_t le32(const std::vector<uint8_t>& bytes, size_t offset);

std::string hex(const uint8_t* data, size_t size);
// The 64-bit FNV-1a digest of the bytes, going on from h (a run's memory and registers in one word).
uint64_t fnv1a(const void* data, size_t size, uint64_t h = 0xCBF29CE484222325ull);

// A folder of generated inputs kept beside the test executable (the system temporary
// folder when the executable cannot be found), named `name`.
std::filesystem::path fixture_dir(const std::string& name);

// Makes the fixture in `dir` once per key: under an exclusive lock on "<dir>.lock", when
// the stamp file in dir does not hold `key`, the old stamp goes, make() runs and the stamp
// is written; then ready() runs, still under the lock. Other processes wait on the lock
// and find the fixture made. An exception from either leaves the lock released.
void build_fixture_once(const std::filesystem::path& dir, const std::string& key, const std::function<void()>& make,
                        const std::function<void()>& ready = {});

} // namespace test_support
