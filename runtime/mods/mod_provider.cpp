// The launcher's mod provider: the getters that list packages, versions, features,
// options, choices, resources and diagnostics into the launcher's fixed records, the
// changes that go through the store and refresh the preview plan, the two commits, and
// the one static table that hands them to the launcher.
#include <cstdio>
#include <cstring>

#include "runtime/mods/mod_runtime.h"

namespace DUREzavorV4 {

namespace fs = std::filesystem;

namespace {

// Answers the launcher's calls out of the one shared runtime state: listings read the package
// store and the preview plan, and copy what they find into a record the caller owns. A listing is
// a count followed by gets with indices below it, and both walk the same containers in the same
// order, so indices from before a change may name something else after it. Edits run through one
// wrapper that applies the change, resolves the preview again and keeps the error text.
// Diagnostics come from that preview, which is why a successful edit has to refresh it before the
// launcher lists again.
constexpr size_t kMaxAuthorLinks = 8;

// snprintf's cut: at most the field's size minus one byte, then a NUL.
template <size_t N>
void copy_text(char (&field)[N], const std::string& text)
{
    // The text is an argument and not the format, so a percent sign in a package's description is
    // copied as it stands.
    std::snprintf(field, N, "%s", text.c_str());
}

// A template because the package record and the feature record are separate C structs that share
// the field names author_links and author_link_count.
template <typename Record>
void copy_links(Record& out, const ModPackage& package)
{
    size_t count = 0;
    for (const ModAuthorLink& link : package.author_links) {
        // The bound is tested before the copy, so a package with 10 links fills entries 0 to 7 and
        // reports 8; the reported count never exceeds the array in the record.
        if (count == kMaxAuthorLinks)
            break;
        copy_text(out.author_links[count].name, link.name);
        copy_text(out.author_links[count].url, link.url);
        ++count;
    }
    out.author_link_count = int32_t(count);
}

// Clears a whole record, reserved fields included, so whatever a getter leaves out reads as zero
// or empty text. It has to run before the first copy into the record, and getters call it only
// once they know they will return 1, which leaves the record untouched on a failure.
template <typename Record>
void zero(Record* out)
{
    std::memset(out, 0, sizeof *out);
}

// Read-only view of the package store. Getters go through it, so they cannot change the selection
// by accident; changes reach the manager through mutate.
const ModPackageManager& store()
{
    return state().manager;
}

// The id at a position of the store's id order, or null.
const std::string* package_id_at(int index)
{
    if (index < 0)
        return nullptr;
    const ModPackageMap& packages = store().packages;
    // Checked before std::next, which must not step past the end. With 3 packages, index 2 is the
    // last one accepted. The pointer returned refers to the key inside the map, so it is for use
    // within the call and not for keeping across a change.
    if (size_t(index) >= packages.size())
        return nullptr;
    return &std::next(packages.begin(), index)->first;
}

// The package supplies the list of features and the store answers for each by id. A package
// without entries in its feature list gives false.
bool any_feature_enabled(const std::string& id, const ModPackage& package)
{
    for (const ModFeature& feature : package.features)
        if (store().feature_enabled(id, feature.id))
            return true;
    return false;
}

// The value of an option as the launcher shows it: at package level the package
// selection's own value, at feature level the feature's (each else the default).
using ValueOf = std::string (*)(const std::string& package_id, const ModOption& option);

// Looks the value up with find, so asking about a package or option the user never touched adds no
// entry. A stored value wins even when it is empty; the default is used only when nothing is
// stored.
std::string package_level_value(const std::string& package_id, const ModOption& option)
{
    const auto selection = store().selections.find(package_id);
    if (selection != store().selections.end()) {
        const auto stored = selection->second.options.find(option.id);
        if (stored != selection->second.options.end())
            return stored->second;
    }
    return option.default_value;
}

// Gives the store's lookup the ValueOf signature, taking the feature id from the option itself, so
// that fill_option can serve both levels.
std::string feature_level_value(const std::string& package_id, const ModOption& option)
{
    return store().feature_option_value(package_id, option.feature, option.id);
}

// Shared by the package-level and feature-level getters, which differ only in value_of. The same
// function reads the option's own value and that of its controlling option, so the greyed-out
// state agrees with the values shown at that level.
void fill_option(const std::string& package_id, const ModPackage& package, const ModOption& option, ValueOf value_of,
                 TavrixLauncherCModOption* out)
{
    zero(out);
    copy_text(out->id, option.id);
    copy_text(out->label, option.label);
    copy_text(out->description, option.description);
    copy_text(out->group, option.group);
    copy_text(out->value, value_of(package_id, option));
    copy_text(out->default_value, option.default_value);
    out->type = uint32_t(option.type);
    out->minimum = option.min;
    out->maximum = option.max;
    out->step = option.step;
    out->choice_count = int32_t(option.choices.size());
    if (!option.disabled_by.empty()) {
        const ModOption* controller = find_option(package, option.feature, option.disabled_by);
        // The controller is sought within the option's own feature. If none is found the option
        // stays enabled; otherwise only the exact text "true" disables it, so "1" or "True" does
        // not.
        out->disabled = controller && value_of(package_id, *controller) == "true" ? 1 : 0;
    }
}

// Accepts a null option, so a caller can pass the result of a lookup straight in and get 0 for an
// unknown option.
int fill_choice(const ModOption* option, int index, TavrixLauncherCModChoice* out)
{
    if (!option || index < 0 || size_t(index) >= option->choices.size())
        return 0;
    zero(out);
    copy_text(out->value, option->choices[size_t(index)].value);
    copy_text(out->label, option->choices[size_t(index)].label);
    return 1;
}

} // namespace

// Defines the numbering of options within one feature, in package order. If a, b and c belong to
// features x, y and x, the list for x is a, c and index 1 means c. The pointers refer into the
// package and last only as long as it does.
std::vector<const ModOption*> provider_feature_options(const ModPackage& package, const std::string& feature_id)
{
    std::vector<const ModOption*> options;
    for (const ModOption& option : package.options)
        if (option.feature == feature_id)
            options.push_back(&option);
    return options;
}

// A diagnostic between two features belongs to both, so it is listed under each. Package and
// feature must match as a pair: one between A/x and B/y matches those two pairs but not A/y.
bool diagnostic_matches(const ModResolution::Diagnostic& diagnostic, const std::string& package_id,
                        const std::string& feature_id)
{
    return (diagnostic.package == package_id && diagnostic.feature == feature_id) ||
           (diagnostic.other_package == package_id && diagnostic.other_feature == feature_id);
}

// Counts package ids, not versions: one id installed in three versions counts once.
int provider_package_count(void*)
{
    return int(store().packages.size());
}

int provider_package_get(void*, int index, TavrixLauncherCModPackage* out)
{
    const std::string* id = package_id_at(index);
    // The map holds versions under each id, and the launcher's package row describes the selected
    // one. An id with no selected package returns 0 for its index.
    const ModPackage* package = id ? store().selected_package(*id) : nullptr;
    if (!out || !package)
        return 0;
    zero(out);
    copy_text(out->id, package->id);
    copy_text(out->version, package->version);
    copy_text(out->name, package->name);
    copy_text(out->author, package->author);
    copy_links(*out, *package);
    copy_text(out->description, package->description);
    copy_text(out->license, package->license);
    copy_text(out->source_name, package->source_name);
    copy_text(out->source_url, package->source_url);
    const bool enabled = any_feature_enabled(*id, *package);
    out->enabled = enabled ? 1 : 0;
    out->option_count = uint32_t(package->options.size());
    out->disabled = enabled ? 0 : 1;
    return 1;
}

// An unknown package id counts as having no versions, the same answer as a null id.
int provider_version_count(void*, const char* package_id)
{
    if (!package_id)
        return 0;
    const auto found = store().packages.find(package_id);
    return found == store().packages.end() ? 0 : int(found->second.size());
}

int provider_version_get(void*, const char* package_id, int index, TavrixLauncherCModVersion* out)
{
    if (!package_id || !out || index < 0)
        return 0;
    const auto found = store().packages.find(package_id);
    if (found == store().packages.end() || size_t(index) >= found->second.size())
        return 0;
    const std::string& version = std::next(found->second.begin(), index)->first;
    const ModPackage* selected = store().selected_package(package_id);
    // selected may be null, and is_selected is then false. The line that sets disabled relies on
    // this test coming first before it dereferences selected.
    const bool is_selected = selected && selected->version == version;
    zero(out);
    copy_text(out->version, version);
    out->selected = is_selected ? 1 : 0;
    // The && binds tighter than the ?:, so the result is 0 only when both parts hold. With
    // versions 1.0 and 2.0, 2.0 selected and one of its features on, 2.0 reads selected 1 and
    // disabled 0, while 1.0 reads 0 and 1.
    out->disabled = is_selected && any_feature_enabled(package_id, *selected) ? 0 : 1;
    return 1;
}

// Finds the option by id alone. The first option with that id decides the answer: when the index
// lies beyond its choices the call returns 0 without trying later options.
int provider_choice_get(void*, const char* package_id, const char* option_id, int index,
                        TavrixLauncherCModChoice* out)
{
    if (!package_id || !option_id || !out)
        return 0;
    const ModPackage* package = store().selected_package(package_id);
    if (!package)
        return 0;
    // Any feature: a package without features keeps its options under the implicit one.
    for (const ModOption& option : package->options)
        if (option.id == option_id)
            return fill_choice(&option, index, out);
    return 0;
}

int provider_feature_choice_get(void*, const char* package_id, const char* feature_id, const char* option_id,
                                int index, TavrixLauncherCModChoice* out)
{
    if (!package_id || !feature_id || !option_id || !out)
        return 0;
    const ModPackage* package = store().selected_package(package_id);
    // An unknown feature or option makes find_option's result null, which fill_choice turns into
    // 0.
    return package ? fill_choice(find_option(*package, feature_id, option_id), index, out) : 0;
}

// Adds up the features of the selected versions, skipping ids with none selected just as
// provider_feature_get does, so every index below this total finds a feature there.
int provider_feature_count(void*)
{
    size_t total = 0;
    for (const auto& [id, versions] : store().packages) {
        (void)versions;
        if (const ModPackage* package = store().selected_package(id))
            total += package->features.size();
    }
    return int(total);
}

// Features of all packages form one flat list, numbered package by package in the store's order.
int provider_feature_get(void*, int index, TavrixLauncherCModFeature* out)
{
    if (!out || index < 0)
        return 0;
    size_t remaining = size_t(index);
    for (const auto& [id, versions] : store().packages) {
        (void)versions;
        const ModPackage* package = store().selected_package(id);
        if (!package)
            continue;
        // Steps over whole packages until the index falls inside one. With packages of 2, 0 and 3
        // features, index 3 becomes 1 after the first, stays 1 after the empty one and picks
        // features[1] of the third.
        if (remaining >= package->features.size()) {
            remaining -= package->features.size();
            continue;
        }
        const ModFeature& feature = package->features[remaining];
        zero(out);
        copy_text(out->id, feature.id);
        copy_text(out->package_id, id);
        copy_text(out->version, package->version);
        copy_text(out->package_name, package->name);
        copy_text(out->name, feature.name);
        copy_text(out->author, feature.author.empty() ? package->author : feature.author);
        copy_links(*out, *package);
        copy_text(out->description, feature.description);
        copy_text(out->source_name, package->source_name);
        copy_text(out->source_url, package->source_url);
        copy_text(out->group, feature.group);
        // The record has room for one message, so the search stops at the first match; the full
        // list comes from provider_diagnostic_get.
        for (const ModResolution::Diagnostic& diagnostic : state().preview.diagnostics)
            if (diagnostic_matches(diagnostic, id, feature.id)) {
                copy_text(out->diagnostic, diagnostic.message);
                out->has_diagnostic = 1;
                break;
            }
        out->enabled = store().feature_enabled(id, feature.id) ? 1 : 0;
        // Counted with the same filter that provider_feature_option_get indexes, so the two cannot
        // disagree.
        out->option_count = uint32_t(provider_feature_options(*package, feature.id).size());
        out->hidden = feature.hidden ? 1 : 0;
        return 1;
    }
    return 0;
}

// Counts by the feature test that provider_feature_resource_get uses to number its indices.
int provider_feature_resource_count(void*, const char* package_id, const char* feature_id)
{
    if (!package_id || !feature_id)
        return 0;
    const ModPackage* package = store().selected_package(package_id);
    if (!package)
        return 0;
    int count = 0;
    for (const ModResource& resource : package->resources)
        count += resource.feature == feature_id ? 1 : 0;
    return count;
}

// Reads the preview plan, not the committed one. While no disc path is recorded, a refresh leaves
// the preview empty and this returns 0.
int provider_diagnostic_count(void*, const char* package_id, const char* feature_id)
{
    if (!package_id || !feature_id)
        return 0;
    int count = 0;
    for (const ModResolution::Diagnostic& diagnostic : state().preview.diagnostics)
        count += diagnostic_matches(diagnostic, package_id, feature_id) ? 1 : 0;
    return count;
}

// Lends a pointer into the shared string. A later change or commit assigns or clears that string,
// so the caller must use or copy the text before making one.
const char* provider_error(void*)
{
    return state().last_error.c_str();
}

// The index runs over the options of every feature in the package, unlike
// provider_feature_option_get, whose index restarts at 0 for each feature.
int provider_option_get(void*, const char* package_id, int index, TavrixLauncherCModOption* out)
{
    if (!package_id || !out || index < 0)
        return 0;
    const ModPackage* package = store().selected_package(package_id);
    if (!package || size_t(index) >= package->options.size())
        return 0;
    fill_option(package_id, *package, package->options[size_t(index)], package_level_value, out);
    return 1;
}

int provider_feature_option_get(void*, const char* package_id, const char* feature_id, int index,
                                TavrixLauncherCModOption* out)
{
    if (!package_id || !feature_id || !out || index < 0)
        return 0;
    const ModPackage* package = store().selected_package(package_id);
    if (!package)
        return 0;
    const std::vector<const ModOption*> options = provider_feature_options(*package, feature_id);
    if (size_t(index) >= options.size())
        return 0;
    fill_option(package_id, *package, *options[size_t(index)], feature_level_value, out);
    return 1;
}

int provider_diagnostic_get(void*, const char* package_id, const char* feature_id, int index,
                            TavrixLauncherCModDiagnostic* out)
{
    if (!package_id || !feature_id || !out || index < 0)
        return 0;
    int remaining = index;
    for (const ModResolution::Diagnostic& diagnostic : state().preview.diagnostics) {
        // The || skips the decrement for diagnostics of other features, so remaining counts
        // matches only. For index 1 with matches at positions 0 and 2, position 0 lowers remaining
        // to 0, position 1 leaves it alone and position 2 is returned.
        if (!diagnostic_matches(diagnostic, package_id, feature_id) || remaining-- > 0)
            continue;
        zero(out);
        out->severity = 2;
        copy_text(out->resource, diagnostic.resource);
        copy_text(out->message, diagnostic.message);
        // Tells which side of the diagnostic the asking feature is on, so the record names the
        // opposite one. For a diagnostic between A/x and B/y, asking as B/y reports A/x as the
        // other party.
        const bool first = diagnostic.package == package_id && diagnostic.feature == feature_id;
        copy_text(out->other_package, first ? diagnostic.other_package : diagnostic.package);
        copy_text(out->other_feature, first ? diagnostic.other_feature : diagnostic.feature);
        return 1;
    }
    return 0;
}

int provider_feature_resource_get(void*, const char* package_id, const char* feature_id, int index,
                                  TavrixLauncherCModResource* out)
{
    if (!package_id || !feature_id || !out || index < 0)
        return 0;
    const ModPackage* package = store().selected_package(package_id);
    if (!package)
        return 0;
    int remaining = index;
    for (const ModResource& resource : package->resources) {
        // Counts down only on resources of this feature, the same way as the diagnostic search
        // above.
        if (resource.feature != feature_id || remaining-- > 0)
            continue;
        const fs::path path = store().feature_resource_path(package_id, feature_id, resource.id);
        // The error_code overloads report a path that is missing or cannot be examined as false
        // instead of throwing through a callback called from C.
        std::error_code ec;
        const bool directory = resource.format == "directory" || resource.format == "folder";
        // The kind must fit the format: a folder chosen for a "file" resource exists, yet valid is
        // 0 and the status reads "Selected path is missing".
        const bool valid = !path.empty() && (directory ? fs::is_directory(path, ec) : fs::is_regular_file(path, ec));
        zero(out);
        copy_text(out->id, resource.id);
        copy_text(out->label, resource.label);
        copy_text(out->description, resource.description);
        copy_text(out->path, path.string());
        copy_text(out->status, path.empty() ? "Not selected" : valid ? "Selected" : "Selected path is missing");
        copy_text(out->file_patterns, resource.file_patterns);
        copy_text(out->file_description, resource.file_description);
        out->required = resource.required ? 1 : 0;
        out->valid = valid ? 1 : 0;
        copy_text(out->format, resource.format);
        return 1;
    }
    return 0;
}

namespace {

// After a change of the store: the launcher's preview plan is resolved again once a commit
// has recorded a disc (before that it stays empty). The committed plan's list of packages
// points into the store, which the change may have rebuilt; nothing reads that list once
// the plan is installed, so it is dropped rather than left dangling.
void refresh_preview()
{
    RuntimeMods& st = state();
    st.committed.packages.clear();
    if (st.disc_path.empty()) {
        st.preview = ModResolution();
        return;
    }
    // Comes before resolve, which is handed the disc hash held in the state.
    mod_runtime_update_disc_hash();
    st.preview = st.manager.resolve(st.game_id, st.exe_sha256, st.disc_sha256);
}

// Every edit of the store runs through here. The change gets the manager and an error string and
// returns whether it worked. On failure the message is kept and the preview stays as it was; on
// success the preview is resolved after the change, since resolve works from the store's new
// contents, and the old message is cleared.
template <typename Change>
int mutate(Change change)
{
    std::string error;
    if (!change(state().manager, error)) {
        state().last_error = error;
        return 0;
    }
    refresh_preview();
    state().last_error.clear();
    return 1;
}

// Tells whether a feature's edits must go to the package-level calls. An unknown feature gives
// false, so its edit goes to the feature-level call.
bool is_legacy_feature(const char* package_id, const char* feature_id)
{
    const ModFeature* feature = store().selected_feature(package_id, feature_id);
    return feature && feature->legacy;
}

} // namespace

int provider_install(void*, const char* archive_path)
{
    if (!archive_path)
        return 0;
    // The callable captures the arguments by reference, which is sound because mutate runs it
    // before returning and keeps no copy.
    return mutate([&](ModPackageManager& manager, std::string& error) {
        std::string id, version;
        // The order matters: install_archive reports the id and version that select_version needs,
        // and scan runs in between. The && stops at the first step that fails, leaving that step's
        // message in error.
        return manager.install_archive(fs::path(archive_path), &id, &version, &error) && manager.scan(&error) &&
               manager.select_version(id, version, &error);
    });
}

int provider_remove(void*, const char* package_id, const char* version)
{
    if (!package_id || !version)
        return 0;
    return mutate([&](ModPackageManager& manager, std::string& error) {
        return manager.remove_version(package_id, version, &error);
    });
}

// Switches at package level; any non-zero value counts as on, as in provider_feature_enable.
int provider_enable(void*, const char* package_id, int enabled)
{
    if (!package_id)
        return 0;
    return mutate([&](ModPackageManager& manager, std::string& error) {
        return manager.set_enabled(package_id, enabled != 0, &error);
    });
}

int provider_select(void*, const char* package_id, const char* version)
{
    if (!package_id || !version)
        return 0;
    return mutate([&](ModPackageManager& manager, std::string& error) {
        return manager.select_version(package_id, version, &error);
    });
}

// The value travels as text for every option type, and a switch that controls other options has to
// be the text "true" to disable them in fill_option.
int provider_set_option(void*, const char* package_id, const char* option_id, const char* value)
{
    if (!package_id || !option_id || !value)
        return 0;
    return mutate([&](ModPackageManager& manager, std::string& error) {
        return manager.set_option(package_id, option_id, value, &error);
    });
}

int provider_feature_enable(void*, const char* package_id, const char* feature_id, int enabled)
{
    if (!package_id || !feature_id)
        return 0;
    const bool legacy = is_legacy_feature(package_id, feature_id);
    return mutate([&](ModPackageManager& manager, std::string& error) {
        // For a legacy feature the feature id is dropped and the whole package is switched.
        return legacy ? manager.set_enabled(package_id, enabled != 0, &error)
                      : manager.set_feature_enabled(package_id, feature_id, enabled != 0, &error);
    });
}

int provider_feature_set_option(void*, const char* package_id, const char* feature_id, const char* option_id,
                                const char* value)
{
    if (!package_id || !feature_id || !option_id || !value)
        return 0;
    // Looked up before mutate starts, while the store is still unchanged; the result only chooses
    // which of the two setters runs.
    const bool legacy = is_legacy_feature(package_id, feature_id);
    return mutate([&](ModPackageManager& manager, std::string& error) {
        return legacy ? manager.set_option(package_id, option_id, value, &error)
                      : manager.set_feature_option(package_id, feature_id, option_id, value, &error);
    });
}

// Does not check that the path exists. provider_feature_resource_get examines it each time it is
// listed, so a file deleted later shows up as missing.
int provider_feature_resource_set_path(void*, const char* package_id, const char* feature_id, const char* resource_id,
                                       const char* path)
{
    if (!package_id || !feature_id || !resource_id || !path)
        return 0;
    return mutate([&](ModPackageManager& manager, std::string& error) {
        return manager.set_feature_resource_path(package_id, feature_id, resource_id, fs::path(path), &error);
    });
}

// Does not go through mutate, because it edits no selection. A null disc path is passed on as an
// empty path, and the error text is taken over only when the commit fails.
int provider_commit(void*, const char* disc_path)
{
    std::string error;
    const bool committed = mod_runtime_commit(disc_path ? fs::path(disc_path) : fs::path(), &error);
    state().last_error = committed ? std::string() : error;
    return committed ? 1 : 0;
}

// Ignores the disc path and always reports success.
int provider_commit_netplay(void*, const char*)
{
    mod_runtime_clear_for_netplay(nullptr);
    state().last_error.clear();
    return 1;
}

// The table is a constant with static storage, so the launcher may keep the pointer for the whole
// run.
const TavrixLauncherCModProvider* mod_runtime_launcher_provider()
{
    // Entries are matched to the struct by position, so their order must follow the declaration.
    // Several callbacks share a type, such as remove and select, and swapping two of those would
    // still compile.
    static const TavrixLauncherCModProvider s_provider = {
        nullptr,  // the context: every callback ignores it
        provider_package_count,
        provider_package_get,
        provider_option_get,
        provider_choice_get,
        provider_version_count,
        provider_version_get,
        provider_install,
        provider_remove,
        provider_enable,
        provider_select,
        provider_set_option,
        provider_commit,
        provider_error,
        provider_feature_count,
        provider_feature_get,
        provider_feature_option_get,
        provider_feature_choice_get,
        provider_feature_enable,
        provider_feature_set_option,
        provider_diagnostic_count,
        provider_diagnostic_get,
        nullptr,  // the launcher's own package extension
        nullptr,  // and file-type description
        provider_commit_netplay,
        provider_feature_resource_count,
        provider_feature_resource_get,
        provider_feature_resource_set_path,
        nullptr,  // no list of packages that could not be loaded
        nullptr,
        {nullptr, nullptr},
    };
    return &s_provider;
}

} // namespace DUREzavorV4
