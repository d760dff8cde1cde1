// Shared by the tests of the real launcher window: screenshots compared with goldens taken
// on the same Mesa (DZ_UPDATE_GOLDENS=1 writes the goldens instead), and the argument
// vectors a fake zenity recorded, and that fake zenity.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace launcher_test {

// Pixels may differ by a few levels (rounding in the rasteriser); only a few may differ
// more (anti-aliased text edges).
void expect_like_golden(const std::filesystem::path& shot, const std::string& golden_name);

std::vector<std::string> lines_of(const std::filesystem::path& path);

// How many pixels of the screenshot's rectangle [x0, x1) x [y0, y1) are within `tolerance`
// of the colour in every channel (-1 when the picture cannot be read).
int pixels_near(const std::filesystem::path& shot, int x0, int y0, int x1, int y1, uint32_t rgb, int tolerance);

// Puts a zenity first on PATH that records its arguments in `folder`/argv.txt (one per line,
// a line "--" after each call) and answers the path in `folder`/pick.txt (written here with
// `answer`); "--warning" calls answer nothing. Returns the PATH it replaced.
std::string install_fake_zenity(const std::filesystem::path& folder, const std::string& answer);

// A folder at a fixed path (the pictures show the paths in it), emptied on creation and
// removed at the end. Test runs of other checkouts on the same machine use the same path,
// so it is held under an exclusive lock on `path`.lock for the object's lifetime: a second
// run waits instead of emptying the folder under the first.
class FixedFolder {
public:
    explicit FixedFolder(std::filesystem::path path);
    ~FixedFolder();
    FixedFolder(const FixedFolder&) = delete;
    FixedFolder& operator=(const FixedFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
    int lock_fd_ = -1;
};

} // namespace launcher_test
