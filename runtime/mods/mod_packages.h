// The store of installed mod packages and of the user's choices about them: one
// directory (the mods root) holding "packages/<id>/<version>/manifest.toml" for every
// installed version and "state.toml" for the selection. The store is used from one thread
// at a time.
//
// Failing operations return false and write their message to the optional error text
// (untouched on success); messages are lower-case phrases without a final full stop.
#pragma once

#include <filesystem>
#include <string>

#include "runtime/mods/mod_records.h"

namespace DUREzavorV4 {

class ModPackageManager {
public:
    std::filesystem::path root;
    ModPackageMap packages;      // id -> version text -> package
    ModSelectionMap selections;  // id -> the user's choices

    explicit ModPackageManager(std::filesystem::path root_path = {});

    // A new root; both maps are emptied and no file is touched.
    void set_root(std::filesystem::path root_path);

    // Rebuilds `packages` from root/"packages". A version directory whose manifest is
    // missing or refused is skipped; directories that disagree with their manifest's id
    // or version fail the scan.
    bool scan(std::string* error = nullptr);

    // Reads and validates one manifest.toml; the first broken rule is reported as the
    // manifest path, ": " and the message, and the record must then not be used.
    static bool read_manifest(const std::filesystem::path& path, ModPackage& package, std::string* error = nullptr);

    // The selected version: the one the selection names (or none when it is not
    // installed), else the highest installed.
    static const ModPackage* find_selected(const ModPackageMap& packages, const std::string& id,
                                           const ModSelection& selection);

    const ModPackage* selected_package(const std::string& id) const;
    const ModFeature* selected_feature(const std::string& id, const std::string& feature_id) const;
    bool feature_enabled(const std::string& id, const std::string& feature_id) const;
    std::filesystem::path feature_resource_path(const std::string& id, const std::string& feature_id,
                                                const std::string& resource_id) const;
    std::string feature_option_value(const std::string& id, const std::string& feature_id,
                                     const std::string& option_id) const;

    // The selection in root/"state.toml". A file that cannot be used is moved aside
    // (".bad") so nothing later saved replaces it, and the load fails.
    bool load_state(std::string* error = nullptr);
    bool save_state(std::string* error = nullptr) const;

    // Editing the selection (memory only; the selection is saved when a plan is committed).
    bool set_enabled(const std::string& id, bool enabled, std::string* error = nullptr);
    bool select_version(const std::string& id, const std::string& version, std::string* error = nullptr);
    bool remove_version(const std::string& id, const std::string& version, std::string* error = nullptr);
    bool set_option(const std::string& id, const std::string& option_id, const std::string& value,
                    std::string* error = nullptr);
    bool set_feature_enabled(const std::string& id, const std::string& feature_id, bool enabled,
                             std::string* error = nullptr);
    bool set_feature_option(const std::string& id, const std::string& feature_id, const std::string& option_id,
                            const std::string& value, std::string* error = nullptr);
    bool set_feature_resource_path(const std::string& id, const std::string& feature_id,
                                   const std::string& resource_id, const std::filesystem::path& path,
                                   std::string* error = nullptr);

    // Unpacks a .psxmod archive, validates it and publishes it as a new version.
    bool install_archive(const std::filesystem::path& archive, std::string* installed_id,
                         std::string* installed_version, std::string* error = nullptr);

    // The mod plan for one game build: the executable's and the disc's SHA-256 texts are
    // compared with the packages' targets.
    ModResolution resolve(const std::string& game_id, const std::string& exe_sha256,
                          const std::string& disc_sha256) const;

private:
    const ModSelection& selection_or_default(const std::string& id) const;
};

// The TOML basic-string form of a text (double quotes; \n, \r, \" and \\ escaped).
std::string quote_toml(const std::string& text);

} // namespace DUREzavorV4
