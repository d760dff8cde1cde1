// Files the frontend's tests start from: a small real disc image (an ISO 9660 volume made
// by xorriso, with the SYSTEM.CNF boot line and the boot executable a PlayStation disc
// carries), cue sheets over it, and memory-card and PNG files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace frontend_test {

namespace fs = std::filesystem;

// An ISO image in `dir` named `name`, whose boot executable is `serial` (as "SLUS_012.34")
// with `exe_payload` bytes after its 2048-byte header. Returns its path.
fs::path make_iso_disc(const fs::path& dir, const std::string& name, const std::string& serial,
                       size_t exe_payload = 4096);
// A cue sheet naming the files as tracks (first MODE1/2048 data, the rest AUDIO).
fs::path write_cue(const fs::path& path, const std::vector<std::string>& files);
void write_text(const fs::path& path, const std::string& text);
std::string read_text(const fs::path& path);
// The program as `folder`/durezavor: a hard link (a copy where links cannot be made), so
// that its executable directory is the folder.
void link_program(const fs::path& program, const fs::path& folder);

// The dialogs as a test sees them: the titles of the message boxes shown, and a picker
// that answers with the queued paths, then cancels. install() puts them in place for the
// object's lifetime; g_headless is 0 meanwhile.
class RecordingDialogs {
public:
    RecordingDialogs();
    ~RecordingDialogs();
    RecordingDialogs(const RecordingDialogs&) = delete;
    RecordingDialogs& operator=(const RecordingDialogs&) = delete;

    static inline std::vector<std::string> boxes;
    static inline std::vector<fs::path> picks;
    static inline int opened = 0;
};

// bios.cfg and disc.cfg lie beside the test program, shared by every test process: a test
// that may read or write them holds this lock (a file lock) for its lifetime.
class SidecarLock {
public:
    SidecarLock();
    ~SidecarLock();
    SidecarLock(const SidecarLock&) = delete;
    SidecarLock& operator=(const SidecarLock&) = delete;

private:
    int fd_ = -1;
};

// Environment variables set (or unset, for a null value) for the object's lifetime; the
// previous values come back afterwards.
class ScopedEnv {
public:
    ScopedEnv(std::initializer_list<std::pair<const char*, const char*>> values);
    explicit ScopedEnv(const std::vector<std::pair<const char*, const char*>>& values);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// A game.toml that loads (the [game] layout given, so no executable is read). %s: more
// [game] keys, then further tables.
inline const char* const kGameToml = R"([game]
name = "Probe"
id = "SLUS-01234"
exe = "game.exe"
load_address = "80010000"
entry_pc = "80010000"
text_size = "%s"
stack_base = "801FFFF0"
%s
[dezedurira]
seeds = "seeds.txt"
%s
)";
std::string game_toml(const std::string& text_size, const std::string& game_keys, const std::string& tables);

// A picture file the program wrote or ships, decoded to `channels` bytes a pixel (none when
// it cannot be read: w and h stay 0).
struct Picture {
    int w = 0, h = 0;
    int channels = 0;
    std::vector<uint8_t> px;
    const uint8_t* at(int x, int y) const { return &px[(size_t(y) * size_t(w) + size_t(x)) * size_t(channels)]; }
};
Picture load_picture(const fs::path& path, int channels = 3);

} // namespace frontend_test
