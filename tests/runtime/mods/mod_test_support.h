// Helpers of the mod tests: a mods root in a temporary folder, manifests written from
// TOML text into the store's layout, and the small texts most manifests share.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "runtime/mods/mod_packages.h"
#include "tests/support/test_support.h"

namespace mod_test {

// A digest of 64 lower-case hex digits made from one repeated character.
std::string digest(char c);

// The lines every valid manifest needs: format version, id, version, name.
std::string header(const std::string& id = "pkg", const std::string& version = "1.0.0", int format_version = 5);

// An integer option "level" of the feature: 0 to 255, default 0.
std::string level_option(const std::string& feature);

// A choice option "mode" of the feature: values fast and slow, default slow.
std::string mode_option(const std::string& feature);

// A target that fits any game build.
inline const char* kAnyTarget = "[[target]]\ngame_id = \"*\"\n";

// A mods root under a temporary folder; the store is rooted there.
class Store {
public:
    Store();
    const std::filesystem::path& root() const { return dir_.path(); }
    DUREzavorV4::ModPackageManager& manager() { return manager_; }

    // Writes packages/<id>/<version>/manifest.toml (and returns its folder).
    std::filesystem::path install(const std::string& id, const std::string& version, const std::string& manifest);
    // Writes a file inside a package folder.
    void add_file(const std::string& id, const std::string& version, const std::string& name,
                  const std::string& bytes);
    // scan() and, when present, load_state(); fails the test on an error.
    void reload();

private:
    test_support::TempDir dir_;
    DUREzavorV4::ModPackageManager manager_;
};

// Reads manifest text written to a file in `dir`; returns the error ("" on success).
std::string read_manifest_text(const std::filesystem::path& dir, const std::string& text,
                               DUREzavorV4::ModPackage* out = nullptr);

// A launcher record with every byte 0xAB, and whether a getter left it so.
template <typename Record>
Record filled()
{
    Record record;
    std::memset(&record, 0xAB, sizeof record);
    return record;
}

template <typename Record>
bool untouched(const Record& record)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
    return std::all_of(bytes, bytes + sizeof record, [](uint8_t b) { return b == 0xAB; });
}

} // namespace mod_test
