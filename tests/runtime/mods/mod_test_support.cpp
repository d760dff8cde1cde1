/*
 * Builds manifest text from TOML fragments and keeps a package store in a temporary folder. The
 * fragments are meant to be joined with header first, because its plain keys would belong to the
 * option table if they followed one. Store's install and add_file only write files; reload is what
 * makes the manager scan them and then load its state.
 */
#include "tests/runtime/mods/mod_test_support.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace mod_test {

std::string digest(char c)
{
    // Parentheses matter: braces would select the initializer list and give a two-character
    // string.
    return std::string(64, c);
}

std::string header(const std::string& id, const std::string& version, int format_version)
{
    return "format_version = " + std::to_string(format_version) + "\nid = \"" + id + "\"\nversion = \"" + version +
           "\"\nname = \"Package " + id + "\"\n";
}

std::string level_option(const std::string& feature)
{
    return "[[option]]\nfeature = \"" + feature +
           "\"\nid = \"level\"\nlabel = \"Level\"\ntype = \"integer\"\nmin = 0\nmax = 255\ndefault = 0\n";
}

std::string mode_option(const std::string& feature)
{
    // The default is the second choice listed, so falling back to the first would give a different
    // value.
    return "[[option]]\nfeature = \"" + feature +
           "\"\nid = \"mode\"\nlabel = \"Mode\"\ntype = \"choice\"\ndefault = \"slow\"\n"
           "[[option.choice]]\nvalue = \"fast\"\nlabel = \"Fast\"\n[[option.choice]]\nvalue = \"slow\"\nlabel = \"Slow\"\n";
}

// The manager takes its path from dir_, so dir_ must stay declared first; it is then also
// destroyed last.
Store::Store() : manager_(dir_.path()) {}

fs::path Store::install(const std::string& id, const std::string& version, const std::string& manifest)
{
    const fs::path folder = root() / "packages" / id / version;
    fs::create_directories(folder);
    test_support::write_file(folder / "manifest.toml", manifest.data(), manifest.size());
    return folder;
}

void Store::add_file(const std::string& id, const std::string& version, const std::string& name,
                     const std::string& bytes)
{
    const fs::path path = root() / "packages" / id / version / name;
    fs::create_directories(path.parent_path());
    test_support::write_file(path, bytes.data(), bytes.size());
}

void Store::reload()
{
    std::string error;
    // A failed ASSERT leaves only this function: load_state is skipped, but the calling test
    // continues.
    ASSERT_TRUE(manager_.scan(&error)) << error;
    ASSERT_TRUE(manager_.load_state(&error)) << error;
}

std::string read_manifest_text(const fs::path& dir, const std::string& text, DUREzavorV4::ModPackage* out)
{
    const fs::path path = dir / "manifest.toml";
    test_support::write_file(path, text.data(), text.size());
    DUREzavorV4::ModPackage package;
    std::string error;
    const bool ok = DUREzavorV4::ModPackageManager::read_manifest(path, package, &error);
    // Copied on failure too, so the caller then gets whatever the reader had filled in.
    if (out)
        *out = package;
    if (ok)
        return {};
    // Searching backwards from position 0 matches only at the very start, so "<path>: message"
    // becomes "message" and other texts stay whole.
    const std::string prefix = path.string() + ": ";
    // Our own messages follow the path; the TOML library's come back whole.
    return error.rfind(prefix, 0) == 0 ? error.substr(prefix.size()) : error;
}

} // namespace mod_test
