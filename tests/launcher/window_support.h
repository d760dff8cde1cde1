// Shared by the tests of the real launcher window: screenshots compared with goldens taken
// on the same Mesa (DZ_UPDATE_GOLDENS=1 writes the goldens instead), and the argument
// vectors a fake zenity recorded, and that fake zenity.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace launcher_test {

// Pixels may differ by a few levels (rounding in the rasteriser); only a few may differ
// more (anti-aliased text edges).
void expect_like_golden(const std::filesystem::path& shot, const std::string& golden_name);

std::vector<std::string> lines_of(const std::filesystem::path& path);

// Puts a zenity first on PATH that records its arguments in `folder`/argv.txt (one per line,
// a line "--" after each call) and answers the path in `folder`/pick.txt (written here with
// `answer`); "--warning" calls answer nothing. Returns the PATH it replaced.
std::string install_fake_zenity(const std::filesystem::path& folder, const std::string& answer);

} // namespace launcher_test
