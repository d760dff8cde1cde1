/*
 * Helpers that judge what a launcher run left on disk: a screenshot is decoded to RGB and compared
 * with a golden or searched for a colour, and a text file is read back as lines. Two more prepare
 * a run, by putting a recording zenity script first on PATH and by holding a fixed folder under a
 * file lock. The caller has to restore the PATH it gets back; FixedFolder cleans up in its
 * destructor.
 */
#include "tests/launcher/window_support.h"

#include <gtest/gtest.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <utility>

namespace launcher_test {

namespace {

struct Picture {
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
};

// Asks for 3 channels whatever the file holds, so a loaded picture has w * h * 3 bytes. A file
// that cannot be read leaves rgb empty, and callers test w for that.
Picture load_png(const std::filesystem::path& path)
{
    Picture p;
    int n = 0;
    if (uint8_t* data = stbi_load(path.c_str(), &p.w, &p.h, &n, 3)) {
        p.rgb.assign(data, data + size_t(p.w) * size_t(p.h) * 3);
        stbi_image_free(data);
    }
    return p;
}

} // namespace

void expect_like_golden(const std::filesystem::path& shot, const std::string& golden_name)
{
    const std::filesystem::path golden = std::filesystem::path(DZ_LAUNCHER_GOLDENS) / golden_name;
    Picture got = load_png(shot);
    ASSERT_GT(got.w, 0) << "no screenshot " << shot;
    if (const char* update = std::getenv("DZ_UPDATE_GOLDENS"); update && *update == '1') {
        ASSERT_NE(stbi_write_png(golden.c_str(), got.w, got.h, 3, got.rgb.data(), got.w * 3), 0);
        return;
    }
    Picture want = load_png(golden);
    ASSERT_GT(want.w, 0) << "no golden " << golden;
    ASSERT_EQ(got.w, want.w) << golden_name;
    ASSERT_EQ(got.h, want.h) << golden_name;
    // Counts channel values, not pixels: a difference of 24 passes, 25 counts. A 960 x 720 picture
    // has 2,073,600 values, so up to 2073 may be far off.
    size_t far = 0;
    for (size_t i = 0; i < got.rgb.size(); ++i)
        if (std::abs(int(got.rgb[i]) - int(want.rgb[i])) > 24)
            ++far;
    EXPECT_LE(far, got.rgb.size() / 1000) << golden_name << ": " << far << " channel values differ";
    if (far > got.rgb.size() / 1000) {
        // Kept for a look after the scratch folder is gone.
        const std::filesystem::path kept = std::filesystem::temp_directory_path() / ("dz-failed-" + golden_name);
        std::error_code ec;
        std::filesystem::copy_file(shot, kept, std::filesystem::copy_options::overwrite_existing, ec);
        ADD_FAILURE() << "the screenshot is kept as " << kept;
    }
}

int pixels_near(const std::filesystem::path& shot, int x0, int y0, int x1, int y1, uint32_t rgb, int tolerance)
{
    const Picture p = load_png(shot);
    if (p.w <= 0)
        return -1;
    int n = 0;
    // Clamping lets the rectangle hang over an edge; one wholly outside the picture gives 0, not
    // -1.
    for (int y = std::max(y0, 0); y < std::min(y1, p.h); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, p.w); ++x) {
            const uint8_t* px = &p.rgb[(size_t(y) * size_t(p.w) + size_t(x)) * 3];
            if (std::abs(int(px[0]) - int(rgb >> 16 & 0xFF)) <= tolerance &&
                std::abs(int(px[1]) - int(rgb >> 8 & 0xFF)) <= tolerance &&
                std::abs(int(px[2]) - int(rgb & 0xFF)) <= tolerance)
                ++n;
        }
    return n;
}

std::vector<std::string> lines_of(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// An argument with a line break in it fills two lines of argv.txt. The paths stand in single
// quotes in the script, so `folder` must not contain one.
std::string install_fake_zenity(const std::filesystem::path& folder, const std::string& answer)
{
    std::filesystem::create_directories(folder / "bin");
    const std::filesystem::path tool = folder / "bin" / "zenity";
    const std::string argv = (folder / "argv.txt").string();
    std::ofstream(tool) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" << argv
                        << "'; done\necho -- >> '" << argv << "'\ncase \"$1\" in --warning) exit 0;; esac\ncat '"
                        << (folder / "pick.txt").string() << "'\n";
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
    std::ofstream(folder / "pick.txt") << answer << "\n";
    const char* path = std::getenv("PATH");
    const std::string saved = path ? path : "";
    setenv("PATH", ((folder / "bin").string() + ":" + saved).c_str(), 1);
    return saved;
}

FixedFolder::FixedFolder(std::filesystem::path path) : path_(std::move(path))
{
    std::filesystem::create_directories(path_.parent_path());
    const std::string lock = path_.string() + ".lock";
    // The lock file lies beside the folder, so emptying the folder leaves it in place. O_CLOEXEC
    // keeps programs started meanwhile from inheriting the descriptor and holding the lock longer
    // than this object.
    lock_fd_ = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock_fd_ >= 0) {
        while (::flock(lock_fd_, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

FixedFolder::~FixedFolder()
{
    std::error_code ignored;
    // Removal comes before the close, which gives up the lock and lets a waiting run fill the same
    // path.
    std::filesystem::remove_all(path_, ignored);
    if (lock_fd_ >= 0)
        ::close(lock_fd_);
}

} // namespace launcher_test
