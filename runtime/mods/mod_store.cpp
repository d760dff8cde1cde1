// The package store: its root, the scan of the installed versions and the read-only
// queries about the selected version of each package.
#include <system_error>

#include "runtime/mods/mod_packages.h"
#include "runtime/mods/mod_versions.h"

namespace fs = std::filesystem;

namespace DUREzavorV4 {

namespace {

const ModSelection kDefaultSelection{};

// A directory by the entry's cached type, or, for an unknown type or a symbolic link,
// by the full status with links followed.
bool is_directory_entry(const fs::directory_entry& entry)
{
    std::error_code ec;
    const fs::file_status cached = entry.symlink_status(ec);
    if (ec)
        return false;
    if (cached.type() != fs::file_type::unknown && cached.type() != fs::file_type::symlink)
        return cached.type() == fs::file_type::directory;
    return fs::is_directory(entry.path(), ec);
}

} // namespace

ModPackageManager::ModPackageManager(fs::path root_path) : root(std::move(root_path)) {}

void ModPackageManager::set_root(fs::path root_path)
{
    root = std::move(root_path);
    packages.clear();
    selections.clear();
}

const ModSelection& ModPackageManager::selection_or_default(const std::string& id) const
{
    const auto found = selections.find(id);
    return found == selections.end() ? kDefaultSelection : found->second;
}

bool ModPackageManager::scan(std::string* error)
{
    packages.clear();
    const fs::path store = root / "packages";
    std::error_code ec;
    const fs::file_status status = fs::status(store, ec);
    if (ec || !fs::exists(status))
        return true;

    ec.clear();
    for (fs::directory_iterator ids(store, ec), end; !ec && ids != end; ids.increment(ec)) {
        if (!is_directory_entry(*ids))
            continue;
        for (fs::directory_iterator versions(ids->path(), ec); !ec && versions != end; versions.increment(ec)) {
            if (!is_directory_entry(*versions))
                continue;
            const fs::path manifest = versions->path() / "manifest.toml";
            std::error_code manifest_ec;
            if (!fs::exists(fs::status(manifest, manifest_ec)))
                continue;
            ModPackage package;
            if (!read_manifest(manifest, package, nullptr))
                continue;
            // Directory names are byte strings here, compared as they stand.
            if (ids->path().filename().string() != package.id ||
                versions->path().filename().string() != package.version) {
                if (error)
                    *error = "package path does not match manifest id/version: " + manifest.string();
                return false;
            }
            std::string id = package.id;
            std::string version = package.version;
            packages[id][version] = std::move(package);
        }
        if (ec)
            break;
    }
    if (ec) {
        if (error)
            *error = "cannot scan packages: " + ec.message();
        return false;
    }
    return true;
}

const ModPackage* ModPackageManager::find_selected(const ModPackageMap& packages, const std::string& id,
                                                   const ModSelection& selection)
{
    const auto found = packages.find(id);
    if (found == packages.end() || found->second.empty())
        return nullptr;
    const auto& versions = found->second;
    if (!selection.version.empty()) {
        const auto chosen = versions.find(selection.version);
        return chosen == versions.end() ? nullptr : &chosen->second;
    }
    const ModPackage* best = &versions.begin()->second;
    for (const auto& [version, package] : versions)
        if (compare_semver(version, best->version) > 0)
            best = &package;
    return best;
}

const ModPackage* ModPackageManager::selected_package(const std::string& id) const
{
    return find_selected(packages, id, selection_or_default(id));
}

const ModFeature* ModPackageManager::selected_feature(const std::string& id, const std::string& feature_id) const
{
    const ModPackage* package = selected_package(id);
    return package ? find_feature(*package, feature_id) : nullptr;
}

bool ModPackageManager::feature_enabled(const std::string& id, const std::string& feature_id) const
{
    const ModPackage* package = selected_package(id);
    const ModFeature* feature = package ? find_feature(*package, feature_id) : nullptr;
    return feature && feature_on(*package, selection_or_default(id), *feature);
}

fs::path ModPackageManager::feature_resource_path(const std::string& id, const std::string& feature_id,
                                                  const std::string& resource_id) const
{
    const ModPackage* package = selected_package(id);
    return package ? effective_resource_path(*package, selection_or_default(id), feature_id, resource_id) : fs::path();
}

std::string ModPackageManager::feature_option_value(const std::string& id, const std::string& feature_id,
                                                    const std::string& option_id) const
{
    const ModPackage* package = selected_package(id);
    return package ? effective_option_value(*package, selection_or_default(id), feature_id, option_id) : std::string();
}

} // namespace DUREzavorV4
