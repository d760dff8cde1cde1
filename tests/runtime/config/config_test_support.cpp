/*
 * Creates a temporary project folder and turns one load of TOML text into a result a test can
 * compare. Both load helpers first write the text as game.toml, so one Project can serve many
 * cases in turn. A std::exception from the loader becomes a string in one helper and a recorded
 * failure in the other.
 */
#include "tests/runtime/config/config_test_support.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace fs = std::filesystem;

namespace config_test {

Project::Project()
{
    fs::create_directory(dir_.path() / ".git");
}

fs::path Project::write(const std::string& text, const std::string& name) const
{
    const fs::path path = dir_.path() / name;
    if (path.has_parent_path())
        fs::create_directories(path.parent_path());
    test_support::write_file(path, text.data(), text.size());
    return path;
}

std::string load_error(const Project& project, const std::string& text)
{
    const fs::path path = project.write(text);
    try {
        (void)DUREzavorV4::load_game_config(path);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

DUREzavorV4::GameConfig load_ok(const Project& project, const std::string& text)
{
    const fs::path path = project.write(text);
    try {
        return DUREzavorV4::load_game_config(path);
    } catch (const std::exception& e) {
        ADD_FAILURE() << "load failed: " << e.what();
        return {};
    }
}

std::string with_path(std::string pattern, const fs::path& config)
{
    const std::string marker = "{path}";
    const std::string text = config.string();
    size_t at = pattern.find(marker);
    while (at != std::string::npos) {
        pattern.replace(at, marker.size(), text);
        // The search resumes behind the inserted text, so a path that itself held "{path}" could
        // not keep the loop running forever.
        at = pattern.find(marker, at + text.size());
    }
    return pattern;
}

} // namespace config_test
