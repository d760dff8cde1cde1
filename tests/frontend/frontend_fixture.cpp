/*
 * Builds the throwaway inputs of the frontend tests and takes over process-wide state for the
 * length of a scope. The builders write real files, and the disc maker runs xorriso on a folder it
 * fills and then removes. The dialog, lock and environment classes act in their constructors and
 * undo it in their destructors. The dialog hooks are plain functions, so picks and recorded boxes
 * travel through static members: a test fills the picks before the call and reads the boxes after
 * it.
 */
#include "tests/frontend/frontend_fixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include <stb_image.h>

#include "frontend/runtime_paths.h"
#include "tests/support/test_support.h"

namespace frontend_test {

void write_text(const fs::path& path, const std::string& text)
{
    // A bare file name has no parent, and there is nothing to create for it.
    if (path.has_parent_path())
        fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text;
}

std::string read_text(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

fs::path make_iso_disc(const fs::path& dir, const std::string& name, const std::string& serial, size_t exe_payload)
{
    fs::path root = dir / (name + ".root");
    fs::create_directories(root);
    write_text(root / "SYSTEM.CNF", "BOOT = cdrom:\\" + serial + ";1\r\nTCB = 4\r\nEVENT = 10\r\nSTACK = 801FFFF0\r\n");
    std::vector<uint8_t> exe(2048 + exe_payload);
    std::memcpy(exe.data(), "PS-X EXE", 8);
    // A pattern that repeats only every 256 bytes, starting 3, 10, 17, so misplaced data shows up.
    for (size_t i = 2048; i < exe.size(); ++i)
        exe[i] = uint8_t(i * 7 + 3);
    test_support::write_file(root / serial, exe.data(), exe.size());
    fs::path iso = dir / name;
    std::string command = "xorriso -as mkisofs -quiet -V TESTDISC -sysid PLAYSTATION -o '" + iso.string() + "' '" +
                          root.string() + "' 2>&1";
    int status = 0;
    std::string log = test_support::run_command(command, &status);
    // Does not stop the test: the path is returned even if xorriso failed.
    EXPECT_EQ(status, 0) << log;
    fs::remove_all(root);
    return iso;
}

void link_program(const fs::path& program, const fs::path& folder)
{
    std::error_code ec;
    // A hard link costs no copy but cannot cross file systems; then the program is copied.
    fs::create_hard_link(program, folder / "durezavor", ec);
    if (ec)
        fs::copy_file(program, folder / "durezavor");
}

fs::path write_cue(const fs::path& path, const std::vector<std::string>& files)
{
    std::string text;
    for (size_t i = 0; i < files.size(); ++i) {
        char track[64];
        // The first track is data and the rest are audio, numbered from 01.
        std::snprintf(track, sizeof track, "  TRACK %02zu %s\n", i + 1, i == 0 ? "MODE1/2048" : "AUDIO");
        text += "FILE \"" + files[i] + "\" BINARY\n" + track + "    INDEX 01 00:00:00\n";
    }
    write_text(path, text);
    return path;
}

namespace {

// Holds one earlier set, so two recorders must not be alive at once.
RuntimeDialogs s_previous_dialogs{};

bool record_box(bool, const char* title, const char*)
{
    RecordingDialogs::boxes.push_back(title);
    return true;
}

bool answer_pick(const char*, const PickerFilter*, fs::path& out)
{
    // With the picks used up, the dialog counts as cancelled.
    if (size_t(RecordingDialogs::opened) >= RecordingDialogs::picks.size())
        return false;
    out = RecordingDialogs::picks[size_t(RecordingDialogs::opened++)];
    return true;
}

} // namespace

RecordingDialogs::RecordingDialogs()
{
    boxes.clear();
    picks.clear();
    opened = 0;
    g_headless = 0;
    s_previous_dialogs = runtime_set_dialogs({record_box, answer_pick});
}

RecordingDialogs::~RecordingDialogs()
{
    runtime_set_dialogs(s_previous_dialogs);
    g_headless = 0;
}

SidecarLock::SidecarLock()
{
    fs::path lock = sidecar_cfg_path(nullptr, "frontend_test_sidecars.lock");
    fd_ = open(lock.c_str(), O_RDWR | O_CREAT, 0644);
    if (fd_ >= 0)
        flock(fd_, LOCK_EX);
}

SidecarLock::~SidecarLock()
{
    if (fd_ >= 0) {
        flock(fd_, LOCK_UN);
        close(fd_);
    }
}

std::string game_toml(const std::string& text_size, const std::string& game_keys, const std::string& tables)
{
    char buffer[4096];
    std::snprintf(buffer, sizeof buffer, kGameToml, text_size.c_str(), game_keys.c_str(), tables.c_str());
    return buffer;
}

ScopedEnv::ScopedEnv(std::initializer_list<std::pair<const char*, const char*>> values)
    : ScopedEnv(std::vector<std::pair<const char*, const char*>>(values))
{
}

ScopedEnv::ScopedEnv(const std::vector<std::pair<const char*, const char*>>& values)
{
    for (const auto& [name, value] : values) {
        const char* old = std::getenv(name);
        // Copied, since setenv may invalidate the old pointer; nullopt keeps unset apart from
        // empty.
        saved_.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
}

ScopedEnv::~ScopedEnv()
{
    // Backwards, so that a name listed twice ends at its first saved value.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
        if (it->second)
            setenv(it->first.c_str(), it->second->c_str(), 1);
        else
            unsetenv(it->first.c_str());
    }
}

Picture load_picture(const fs::path& path, int channels)
{
    Picture p;
    int n = 0;
    // A failed load returns a picture without pixels. The decoder converts to the requested
    // channels, so that count, not the file's own in n, sizes the copy.
    if (uint8_t* data = stbi_load(path.c_str(), &p.w, &p.h, &n, channels)) {
        p.channels = channels;
        p.px.assign(data, data + size_t(p.w) * size_t(p.h) * size_t(channels));
        stbi_image_free(data);
    }
    return p;
}

} // namespace frontend_test
