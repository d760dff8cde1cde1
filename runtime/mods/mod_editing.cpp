// Editing the user's selection. Feature-level edits that can break a constraint work on
// a copy of the package's selection: requirements are carried through the copy (switching
// a feature on switches on what it requires; switching off or changing an option switches
// off whatever no longer holds), every constraint is checked, and the copy is stored only
// when all hold.
#include <set>
#include <system_error>

#include "runtime/mods/mod_packages.h"
#include "runtime/mods/mod_versions.h"

namespace fs = std::filesystem;

namespace DUREzavorV4 {

namespace {

bool fail(std::string* error, const std::string& message)
{
    if (error)
        *error = message;
    return false;
}

// Walks the requires_feature constraints depth first, writing into the caller's copy. If A
// requires B with an option value and B requires C, a call for A switches B on, stores that value
// in B's options, then switches C on. The starting feature is not switched on here;
// set_feature_enabled does that afterwards. On failure the copy may be half edited, so the caller
// must drop it.
bool apply_feature_requirements(const ModPackage& package, ModSelection& selection, const std::string& feature_id,
                                std::set<std::string>& visiting, std::string* error)
{
    // The set holds the chain being applied: a cycle ends here, but a feature reached
    // along two separate chains is applied twice (the later chain's values win).
    if (!visiting.insert(feature_id).second)
        return true;
    for (const ModConstraint& constraint : package.constraints) {
        if (constraint.kind != ModConstraintKind::requires_feature || constraint.feature != feature_id)
            continue;
        const ModFeature* required = find_feature(package, constraint.requires_feature);
        // A requirement can only be carried through to a feature that exists and is not legacy;
        // with anything else the whole edit fails.
        if (!required || required->legacy) {
            visiting.erase(feature_id);
            return fail(error, feature_id + ": has an invalid feature requirement");
        }
        ModFeatureSelection& entry = selection.features[constraint.requires_feature];
        entry.enabled = true;
        entry.enabled_set = true;
        // An empty requires_option asks only that the feature be on. Otherwise the required value
        // replaces whatever the user had chosen for that option.
        if (!constraint.requires_option.empty())
            entry.options[constraint.requires_option] = constraint.requires_value;
        if (!apply_feature_requirements(package, selection, constraint.requires_feature, visiting, error)) {
            visiting.erase(feature_id);
            return false;
        }
    }
    visiting.erase(feature_id);
    return true;
}

// Repeats whole passes until one changes nothing, because switching a feature off can break a
// constraint already passed over. With the constraints "A requires B", "B requires C" in that
// order and C just switched off, the first pass leaves A alone and switches B off, the second
// switches A off, and the third finds nothing. Features are only ever switched off here, never on.
void cascade_unsatisfied_feature_requirements(const ModPackage& package, ModSelection& selection)
{
    bool changed = true;
    while (changed) {
        changed = false;
        for (const ModConstraint& constraint : package.constraints) {
            // Other kinds of constraint are not repaired here; if one is broken,
            // commit_if_consistent refuses the edit.
            if (constraint.kind != ModConstraintKind::requires_feature)
                continue;
            const ModFeature* owner = find_feature(package, constraint.feature);
            // A feature that is already off demands nothing, and skipping it keeps the outer loop
            // from reporting the same change forever.
            if (!owner || owner->legacy || !is_feature_enabled(package, selection, *owner))
                continue;
            if (runtime_constraint_satisfied(package, selection, constraint, nullptr))
                continue;
            ModFeatureSelection& entry = selection.features[constraint.feature];
            entry.enabled = false;
            entry.enabled_set = true;
            changed = true;
        }
    }
}

// Stores the edited copy when every constraint holds, else reports the first that fails.
bool commit_if_consistent(const ModPackage& package, ModSelection& stored, ModSelection&& copy,
                          const std::string& id, const std::string& feature_id, std::string* error)
{
    // Stays empty when the check names no feature; the message then blames the feature the user
    // edited.
    std::string failing_feature;
    std::string message;
    if (!package_constraints_satisfied(package, copy, &failing_feature, &message))
        return fail(error, id + "/" + (failing_feature.empty() ? feature_id : failing_feature) + ": " + message);
    stored = std::move(copy);
    return true;
}

} // namespace

// The package-wide switch exists for legacy packages only and is written straight to the
// selection, with no constraint check.
bool ModPackageManager::set_enabled(const std::string& id, bool enabled, std::string* error)
{
    // Tells an unknown id apart from a known package whose selected version cannot be found, which
    // the next test reports.
    if (packages.find(id) == packages.end())
        return fail(error, "package is not installed");
    const ModPackage* package = selected_package(id);
    if (!package)
        return fail(error, "package/version is not installed");
    if (!is_legacy_package(*package))
        return fail(error, "feature-style packages must be enabled per feature");
    selections[id].enabled = enabled;
    return true;
}

bool ModPackageManager::select_version(const std::string& id, const std::string& version, std::string* error)
{
    const auto found = packages.find(id);
    if (found == packages.end() || found->second.find(version) == found->second.end())
        return fail(error, "package version is not installed");
    // Only the version changes: the enabled state, options and feature entries stored for the
    // package stay as they were.
    selections[id].version = version;
    return true;
}

bool ModPackageManager::set_option(const std::string& id, const std::string& option_id, const std::string& value,
                                   std::string* error)
{
    const ModPackage* package = selected_package(id);
    if (!package)
        return fail(error, "package/version is not installed");
    if (!is_legacy_package(*package))
        return fail(error, "feature-style package options must name a feature");
    // A legacy package's options are looked up under the feature id "legacy", but their values are
    // stored in the package-level options map, not under a feature entry.
    const ModOption* option = find_option(*package, "legacy", option_id);
    if (!option)
        return fail(error, "unknown package option");
    if (!valid_option_value(*option, value))
        return fail(error, "invalid option value");
    selections[id].options[option_id] = value;
    return true;
}

// Switching on and switching off treat conflicts differently. Switching on adds what is required
// and never switches another feature off, so a remaining conflict makes the commit fail. Switching
// off takes the features that depended on this one down with it.
bool ModPackageManager::set_feature_enabled(const std::string& id, const std::string& feature_id, bool enabled,
                                            std::string* error)
{
    const ModPackage* package = selected_package(id);
    // A missing package leaves the feature null too, so both cases end in the same message.
    const ModFeature* feature = package ? find_feature(*package, feature_id) : nullptr;
    if (!feature || feature->legacy)
        return fail(error, "unknown package feature");
    // A reference into the selections map, so the assignment in commit_if_consistent changes the
    // manager's own entry.
    ModSelection& stored = selections[id];
    ModSelection copy = stored;
    if (enabled) {
        std::set<std::string> visiting;
        if (!apply_feature_requirements(*package, copy, feature_id, visiting, error))
            return false;
        copy.features[feature_id].enabled = true;
        copy.features[feature_id].enabled_set = true;
    } else {
        // The feature must be off in the copy before the cascade runs, since the cascade judges
        // each constraint by the copy's current state.
        copy.features[feature_id].enabled = false;
        copy.features[feature_id].enabled_set = true;
        cascade_unsatisfied_feature_requirements(*package, copy);
    }
    return commit_if_consistent(*package, stored, std::move(copy), id, feature_id, error);
}

bool ModPackageManager::set_feature_option(const std::string& id, const std::string& feature_id,
                                           const std::string& option_id, const std::string& value, std::string* error)
{
    const ModPackage* package = selected_package(id);
    const ModFeature* feature = package ? find_feature(*package, feature_id) : nullptr;
    const ModOption* option = feature ? find_option(*package, feature_id, option_id) : nullptr;
    // A non-null option implies a non-null feature, because the lookup above runs only when the
    // feature was found; the order of this test relies on that.
    if (!option || feature->legacy)
        return fail(error, "unknown feature option");
    if (!valid_option_value(*option, value))
        return fail(error, "invalid feature option value");
    ModSelection& stored = selections[id];
    ModSelection copy = stored;
    copy.features[feature_id].options[option_id] = value;
    // The new value may be one that another feature's requirement rules out. If A requires B with
    // mode "x" and B's mode becomes "y", A is switched off instead of the edit being refused.
    cascade_unsatisfied_feature_requirements(*package, copy);
    return commit_if_consistent(*package, stored, std::move(copy), id, feature_id, error);
}

// A resource path is stored directly, without the copy and the constraint check; only the kind of
// thing at the path is tested.
bool ModPackageManager::set_feature_resource_path(const std::string& id, const std::string& feature_id,
                                                  const std::string& resource_id, const fs::path& path,
                                                  std::string* error)
{
    const ModPackage* package = selected_package(id);
    const ModResource* resource = nullptr;
    if (package)
        for (const ModResource& candidate : package->resources)
            if (candidate.feature == feature_id && candidate.id == resource_id) {
                resource = &candidate;
                break;
            }
    const ModFeature* feature = package ? find_feature(*package, feature_id) : nullptr;
    if (!resource || !feature || feature->legacy)
        return fail(error, "unknown feature resource");
    if (path.empty())
        return fail(error, "resource path is empty");
    const bool want_directory = resource->format == "directory" || resource->format == "folder";
    std::error_code ec;
    // Symbolic links are followed, so a link to a suitable file or folder passes. A missing path
    // throws nothing: its status is neither a directory nor a regular file, and the test below
    // refuses it.
    const fs::file_status status = fs::status(path, ec);
    if (want_directory ? !fs::is_directory(status) : !fs::is_regular_file(status))
        return fail(error, want_directory ? "selected resource path is not a directory"
                                          : "selected resource path is not a file");
    selections[id].features[feature_id].resources[resource_id] = path.string();
    return true;
}

// Refuses while the version is in use, by its own package or by another one, then deletes the
// files and last the entry in packages. The stored selection is left untouched.
bool ModPackageManager::remove_version(const std::string& id, const std::string& version, std::string* error)
{
    const ModPackage* selected = find_selected(packages, id, selection_or_default(id));
    // Being selected is not enough to block removal; the version must also have an enabled
    // feature.
    if (selected && selected->version == version && has_enabled_feature(*selected, selection_or_default(id)))
        return fail(error, "cannot remove an active package version");
    for (const auto& [other_id, versions] : packages) {
        (void)versions;
        if (other_id == id)
            continue;
        const ModSelection& other_selection = selection_or_default(other_id);
        const ModPackage* dependent = find_selected(packages, other_id, other_selection);
        // Only the selected version of another package counts, and only while it has something
        // enabled.
        if (!dependent || !has_enabled_feature(*dependent, other_selection))
            continue;
        for (const ModRequirement& requirement : dependent->dependencies)
            if (requirement.id == id && version_satisfies(version, requirement.version))
                return fail(error, "cannot remove a version required by " + other_id);
    }
    const auto found = packages.find(id);
    if (found == packages.end() || found->second.find(version) == found->second.end())
        return fail(error, "package version is not installed");
    std::error_code ec;
    // Files go before the entry, so after a failure the version is still listed and the removal
    // can be tried again. A root folder that is already gone is not an error.
    fs::remove_all(found->second.at(version).root, ec);
    if (ec)
        return fail(error, "cannot remove package version: " + ec.message());
    found->second.erase(version);
    // Without this an id with no versions would stay in packages, and set_enabled's first test
    // would take it for an installed package.
    if (found->second.empty())
        packages.erase(found);
    return true;
}

} // namespace DUREzavorV4
