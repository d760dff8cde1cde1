// manifest.toml: the one producer of package records. The reader is strict and reads the
// sections in a fixed order (header, targets, dependencies, conflicts, features, options,
// resources, constraints, patches, overlays, plugins, derived discs), each section's
// checks running as it is read, so of several broken rules the first in that order is
// the one reported. Nothing is repaired or skipped.
#include <algorithm>
#include <set>
#include <stdexcept>

#include "runtime/config/config_toml.h"
#include "runtime/mods/mod_files.h"
#include "runtime/mods/mod_manifest.h"
#include "runtime/mods/mod_packages.h"
#include "runtime/mods/mod_versions.h"
#include "runtime/platform/hex_text.h"

namespace fs = std::filesystem;

namespace DUREzavorV4 {

namespace {

// A broken rule of the manifest: the message alone, the path is added at the boundary.
[[noreturn]] void fail(const std::string& message)
{
    // Because this never returns, a check such as "if (!option) fail(...)" may be followed
    // directly by a use of the pointer. read_manifest catches the exception and turns it into its
    // false result.
    throw std::runtime_error(message);
}

// Key readers. Required (R) and optional (O) keys of the wrong TOML type end the read
// with the library's error; lenient (L) ones fall back to the default silently.
std::string req_string(const toml::value& table, const std::string& key)
{
    return toml::find<std::string>(table, key);
}

std::string opt_string(const toml::value& table, const std::string& key, const std::string& fallback = {})
{
    return table.contains(key) ? toml::find<std::string>(table, key) : fallback;
}

std::string len_string(const toml::value& table, const std::string& key, const std::string& fallback = {})
{
    if (table.contains(key) && table.at(key).is_string())
        return table.at(key).as_string().str;
    return fallback;
}

int64_t req_int(const toml::value& table, const std::string& key)
{
    return toml::find<int64_t>(table, key);
}

int64_t len_int(const toml::value& table, const std::string& key, int64_t fallback)
{
    if (table.contains(key) && table.at(key).is_integer())
        return table.at(key).as_integer();
    return fallback;
}

bool len_bool(const toml::value& table, const std::string& key, bool fallback)
{
    if (table.contains(key) && table.at(key).is_boolean())
        return table.at(key).as_boolean();
    return fallback;
}

// The tables of an array-of-tables key; an absent key gives none. Each entry is checked
// to be a table by the first key read from it.
const toml::array* array_of(const toml::value& root, const std::string& key)
{
    if (!root.contains(key))
        return nullptr;
    // as_array throws when the key holds something other than an array, so "target = 3" ends the
    // read and is not taken for an absent section. The pointer refers into the parsed root, which
    // has to outlive it.
    return &root.at(key).as_array();
}

// The first key of a sub-table that is not admitted, in byte order so the report does
// not depend on the library's hashing.
void check_keys(const toml::value& table, std::initializer_list<const char*> admitted, const std::string& prefix)
{
    // Every unknown key is gathered before one is reported: with "zeta" and "alpha" both unknown,
    // the message names "alpha" whatever order the table is walked in.
    std::vector<std::string> unknown;
    for (const auto& entry : table.as_table()) {
        const std::string& key = entry.first;
        if (std::none_of(admitted.begin(), admitted.end(), [&](const char* a) { return key == a; }))
            unknown.push_back(key);
    }
    if (!unknown.empty())
        fail(prefix + *std::min_element(unknown.begin(), unknown.end()));
}

// Fills one ModPackage from one parsed manifest; both references are borrowed from read_manifest.
// The methods lean on what earlier ones stored: header sets the format version that the later
// gates test, features sets feature_style and the features that the other sections name, and
// options supplies what constraints and conditions look up. Calling them in another order would
// make valid references fail as unknown.
struct Reader {
    const fs::path& path;
    ModPackage& package;
    bool feature_style = false;

    // Meaningful only once header has stored the checked version; the section gates below compare
    // against it.
    int fv() const { return package.format_version; }

    std::string read_feature_key(const toml::value& table) const
    {
        // A package without feature tables has just the implicit feature that features() creates,
        // and its id must stay equal to this text or every lookup by it would fail. In a
        // feature-style package the key is required, so nothing falls to a default owner.
        return feature_style ? req_string(table, "feature") : std::string("legacy");
    }

    void header(const toml::value& root)
    {
        // The version is held in a local until the other header keys have been read, so a missing
        // name or a bad author link is reported before an unsupported version number.
        const int64_t format_version = req_int(root, "format_version");
        package.id = req_string(root, "id");
        package.version = req_string(root, "version");
        package.name = req_string(root, "name");
        package.author = opt_string(root, "author");
        if (const toml::array* links = array_of(root, "author_link")) {
            for (const toml::value& table : *links) {
                ModAuthorLink link;
                link.name = req_string(table, "name");
                link.url = req_string(table, "url");
                // Only the name has to be unique, compared exactly; two links with different names
                // may share a URL.
                const bool duplicate = std::any_of(package.author_links.begin(), package.author_links.end(),
                                                   [&](const ModAuthorLink& l) { return l.name == link.name; });
                if (link.name.empty() || duplicate)
                    fail("empty or duplicate author link name");
                if (!web_url(link.url))
                    fail("author link URL must use http or https");
                package.author_links.push_back(std::move(link));
            }
        }
        package.description = opt_string(root, "description");
        package.license = opt_string(root, "license");
        package.source_name = opt_string(root, "source_name");
        package.source_url = opt_string(root, "source_url");
        if (!package.source_url.empty()) {
            if (!web_url(package.source_url))
                fail("source URL must use http or https");
            if (package.source_name.empty())
                package.source_name = "Project page";
        }
        package.resolver = opt_string(root, "resolver", "declarative");
        package.save_compatibility = opt_string(root, "save_compatibility", "shared");
        package.root = path.parent_path();

        // The range is tested on the 64-bit value, before the cast below. Narrowing first would
        // turn 4294967297 into 1 and let it pass as a supported version.
        if (format_version < 1 || format_version > 5)
            fail("unsupported format_version");
        package.format_version = int32_t(format_version);
        if (!valid_id(package.id))
            fail("invalid package id");
        if (!parse_semver(package.version).valid)
            fail("invalid semantic version");
        if (package.name.empty())
            fail("package name is empty");
        if (package.resolver != "declarative" && package.resolver.rfind("builtin:", 0) != 0)
            fail("resolver must be declarative or builtin:<id>");
        if (package.save_compatibility != "shared" && package.save_compatibility != "isolated")
            fail("save_compatibility must be shared or isolated");
    }

    static bool web_url(const std::string& url)
    {
        return url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0;
    }

    void targets(const toml::value& root)
    {
        if (const toml::array* tables = array_of(root, "target")) {
            for (const toml::value& table : *tables) {
                ModTarget target;
                target.game_id = req_string(table, "game_id");
                target.exe_sha256 = opt_string(table, "exe_sha256");
                target.disc_sha256 = opt_string(table, "disc_sha256");
                // The two hashes are optional and stored as written. Their form matters later,
                // when overlays() demands an exact disc hash on every target of a package that has
                // overlays.
                if (target.game_id.empty())
                    fail("target game_id is empty");
                package.targets.push_back(std::move(target));
            }
        }
        if (package.targets.empty())
            fail("package has no [[target]] entries");
    }

    void dependencies_and_conflicts(const toml::value& root)
    {
        if (const toml::array* tables = array_of(root, "dependency")) {
            for (const toml::value& table : *tables) {
                ModRequirement requirement;
                requirement.id = req_string(table, "id");
                // A dependency without a version gets "*". The text is stored without being
                // parsed, so a malformed range is not noticed at this point.
                requirement.version = opt_string(table, "version", "*");
                if (!valid_id(requirement.id))
                    fail("invalid dependency id");
                package.dependencies.push_back(std::move(requirement));
            }
        }
        if (root.contains("conflicts")) {
            // The loop runs over a temporary vector that the range-for keeps alive, which is why
            // each id may be moved out of it.
            for (std::string& id : toml::find<std::vector<std::string>>(root, "conflicts")) {
                if (!valid_id(id))
                    fail("invalid conflict id");
                package.conflicts.push_back(std::move(id));
            }
        }
    }

    void features(const toml::value& root)
    {
        // The mere presence of the key decides the style for all later sections. An empty "feature
        // = []" therefore counts as feature-style and is refused at the end of this method, rather
        // than falling back to the implicit feature.
        feature_style = root.contains("feature");
        if (!feature_style) {
            // Older-style packages get one feature built from the package's own texts, so options,
            // patches and conditions can be resolved by feature id in the same way for both
            // styles.
            ModFeature implicit;
            implicit.id = "legacy";
            implicit.name = package.name;
            implicit.author = package.author;
            implicit.description = package.description;
            implicit.group = "General";
            implicit.legacy = true;
            package.features.push_back(std::move(implicit));
            return;
        }
        std::set<std::string> seen;
        for (const toml::value& table : root.at("feature").as_array()) {
            ModFeature feature;
            feature.id = req_string(table, "id");
            feature.name = req_string(table, "name");
            feature.author = opt_string(table, "author");
            feature.description = opt_string(table, "description");
            feature.group = opt_string(table, "group", "General");
            feature.default_enabled = len_bool(table, "default_enabled", false);
            feature.hidden = len_bool(table, "hidden", false);
            // The id is inserted only if it is well formed, and insert reports a repeat through
            // its second member, so the test and the bookkeeping are one step.
            if (!valid_id(feature.id) || !seen.insert(feature.id).second)
                fail("invalid or duplicate feature id");
            if (feature.name.empty())
                fail("feature name is empty");
            package.features.push_back(std::move(feature));
        }
        if (package.features.empty())
            fail("package has no [[feature]] entries");
    }

    void options(const toml::value& root)
    {
        // Uniqueness is per feature: the pair is the key, so two features may each have an option
        // "speed", but one feature may not have it twice. Lookups therefore need the feature id as
        // well as the option id.
        std::set<std::pair<std::string, std::string>> seen;
        if (const toml::array* tables = array_of(root, "option")) {
            for (const toml::value& table : *tables) {
                ModOption option;
                option.feature = read_feature_key(table);
                option.id = req_string(table, "id");
                option.label = req_string(table, "label");
                option.description = opt_string(table, "description");
                option.group = opt_string(table, "group", "General");
                option.disabled_by = opt_string(table, "disabled_by");
                const std::string type = req_string(table, "type");
                if (!find_feature(package, option.feature))
                    fail("option references unknown feature");
                if (!valid_id(option.id) || !seen.insert({option.feature, option.id}).second)
                    fail("invalid or duplicate option id");
                if (type == "boolean") {
                    option.type = ModOptionType::boolean;
                    // Defaults are kept as text for each option type, the same form in which
                    // conditions give their values, so one validity check serves both.
                    option.default_value = len_string(table, "default", "false");
                    if (option.default_value != "true" && option.default_value != "false")
                        fail("boolean default must be true or false");
                } else if (type == "choice") {
                    option.type = ModOptionType::choice;
                    option.default_value = req_string(table, "default");
                    // The choices have to be in place before the default is validated, since the
                    // check looks for it among them.
                    for (const toml::value& entry : toml::find(table, "choice").as_array())
                        option.choices.push_back({req_string(entry, "value"), req_string(entry, "label")});
                    if (!valid_option_value(option, option.default_value))
                        fail("choice default is not declared");
                } else if (type == "integer") {
                    option.type = ModOptionType::integer;
                    option.min = req_int(table, "min");
                    option.max = req_int(table, "max");
                    option.step = len_int(table, "step", 1);
                    const int64_t fallback = req_int(table, "default");
                    option.default_value = std::to_string(fallback);
                    // Reversed bounds and a step below 1 are ruled out first; the short-circuit
                    // keeps valid_option_value from being asked about such an option. The bounds
                    // kept here are what later range checks against encodings rely on.
                    if (option.min > option.max || option.step < 1 || !valid_option_value(option, option.default_value))
                        fail("invalid integer bounds/default");
                } else {
                    fail("unknown option type");
                }
                package.options.push_back(std::move(option));
            }
        }
        // After every option is read, so a switch may be declared after what it switches.
        for (const ModOption& option : package.options) {
            if (option.disabled_by.empty())
                continue;
            if (option.disabled_by == option.id)
                fail("option disabled_by references itself");
            // The lookup is confined to the option's own feature, so a boolean of the same id in
            // another feature does not count.
            const ModOption* control = find_option(package, option.feature, option.disabled_by);
            if (!control || control->type != ModOptionType::boolean)
                fail("option disabled_by must name a boolean option in the same feature");
        }
    }

    void resources(const toml::value& root)
    {
        const toml::array* tables = array_of(root, "resource");
        if (!tables)
            return;
        // The version gate comes after the test for an absent section: a format 1 to 4 manifest
        // without resources reads normally, and one that has the key is refused, even if its array
        // is empty.
        if (fv() < 5)
            fail("resources require format_version 5");
        std::set<std::pair<std::string, std::string>> seen;
        for (const toml::value& table : *tables) {
            ModResource resource;
            resource.feature = read_feature_key(table);
            resource.id = req_string(table, "id");
            resource.label = req_string(table, "label");
            resource.description = len_string(table, "description");
            resource.file_patterns = len_string(table, "file_patterns");
            resource.file_description = len_string(table, "file_description");
            resource.format = len_string(table, "format", "file");
            resource.required = len_bool(table, "required", false);
            if (!find_feature(package, resource.feature))
                fail("resource references unknown feature");
            // As with options, a resource id needs to be unique only within its feature. Options
            // and resources use separate sets, so an option and a resource may share an id.
            if (!valid_id(resource.id) || !seen.insert({resource.feature, resource.id}).second)
                fail("invalid or duplicate resource id");
            if (resource.label.empty())
                fail("resource label is empty");
            // The format is stored as written: "folder" is accepted but not turned into
            // "directory", so code that uses the record has to treat the two spellings alike.
            if (resource.format != "file" && resource.format != "directory" && resource.format != "folder")
                fail("resource format must be file or directory");
            package.resources.push_back(std::move(resource));
        }
    }

    void constraints(const toml::value& root)
    {
        const toml::array* tables = array_of(root, "constraint");
        if (!tables)
            return;
        if (fv() < 3)
            fail("constraints require format_version 3");
        for (const toml::value& table : *tables) {
            ModConstraint constraint;
            // The feature key is required here in both package styles. A package without feature
            // tables has to write "legacy" to name its implicit feature.
            constraint.feature = req_string(table, "feature");
            const std::string kind = req_string(table, "kind");
            if (!find_feature(package, constraint.feature))
                fail("constraint references unknown feature");
            if (kind == "ordered_integer") {
                ordered_integer(table, constraint);
            } else if (kind == "requires_feature") {
                requires_feature(table, constraint);
            } else {
                fail("unknown constraint kind");
            }
            package.constraints.push_back(std::move(constraint));
        }
    }

    // Needs options() to have run, since each listed id is looked up and must be an integer option
    // of the constraint's own feature. The order of the list is the order that is compared, so it
    // is stored unsorted, and the set serves only to find repeats.
    void ordered_integer(const toml::value& table, ModConstraint& constraint)
    {
        constraint.kind = ModConstraintKind::ordered_integer;
        const std::string direction = req_string(table, "direction");
        constraint.options = toml::find<std::vector<std::string>>(table, "options");
        if (direction == "nondecreasing")
            constraint.direction = ModOrderDirection::nondecreasing;
        else if (direction == "nonincreasing")
            constraint.direction = ModOrderDirection::nonincreasing;
        else
            fail("ordered_integer direction must be nondecreasing or nonincreasing");
        if (constraint.options.size() < 2)
            fail("ordered_integer requires at least two options");
        std::set<std::string> listed;
        for (const std::string& id : constraint.options) {
            const ModOption* option = find_option(package, constraint.feature, id);
            if (!option || option->type != ModOptionType::integer)
                fail("ordered_integer must reference same-feature integer options");
            if (!listed.insert(id).second)
                fail("ordered_integer contains a duplicate option");
        }
        std::string reason;
        // Hands the evaluator each option's default in place of a user's choice. The empty string
        // is a formality, as the loop above has already proved that every listed option exists.
        const auto defaults = [&](const std::string& id) {
            const ModOption* option = find_option(package, constraint.feature, id);
            return option ? option->default_value : std::string();
        };
        // Defaults that break their own constraint are refused now, so a freshly installed package
        // starts from a combination its author's rules admit. The evaluator's reason is appended
        // to the message.
        if (!constraint_satisfied(package, constraint, defaults, &reason))
            fail("constraint defaults are invalid: " + reason);
    }

    void requires_feature(const toml::value& table, ModConstraint& constraint)
    {
        constraint.kind = ModConstraintKind::requires_feature;
        // The section as a whole opens at version 3, but this kind only at version 4; a version 3
        // manifest may thus use ordered_integer and still be refused here.
        if (fv() < 4)
            fail("requires_feature constraints require format_version 4");
        constraint.requires_feature = req_string(table, "requires_feature");
        if (!find_feature(package, constraint.requires_feature))
            fail("requires_feature references unknown feature");
        constraint.requires_option = len_string(table, "requires_option");
        constraint.requires_value = len_string(table, "requires_value");
        // Comparing the two emptiness tests catches exactly the case where one key is given
        // without the other. With neither key the constraint asks only for the feature, and the
        // method ends below without an option lookup.
        if (constraint.requires_option.empty() != constraint.requires_value.empty())
            fail("requires_feature option constraint requires both requires_option and requires_value");
        if (constraint.requires_option.empty())
            return;
        // The option is searched in the required feature, not in the one that owns the constraint.
        const ModOption* option = find_option(package, constraint.requires_feature, constraint.requires_option);
        if (!option)
            fail("requires_feature references unknown option");
        if (!valid_option_value(*option, constraint.requires_value))
            fail("requires_feature references invalid option value");
    }

    // ---- Patches, overlays, plugins, derived discs ----

    void read_conditions(const toml::value& table, const std::string& feature_id,
                         std::map<std::string, std::string>& out, const std::string& kind) const
    {
        // Conditions may be written as a when_option/when_value pair, as a "when" table, or as
        // both, and all end up in one map. An empty text counts as absent for the pair. The kind
        // argument only names the section in messages, which lets patches, overlays, plugins and
        // derived discs share this method.
        const std::string when_option = opt_string(table, "when_option");
        const std::string when_value = opt_string(table, "when_value");
        if (when_option.empty() != when_value.empty())
            fail(kind + " condition requires both when_option and when_value");
        if (!when_option.empty())
            out[when_option] = when_value;
        if (table.contains("when")) {
            for (const auto& [key, value] : toml::find<std::map<std::string, std::string>>(table, "when")) {
                // emplace leaves an existing entry alone, so the earlier value survives for
                // comparison. With when_option "mode" and when_value "fast", a table entry mode =
                // "fast" is a harmless repeat, while mode = "slow" ends the read as a conflict.
                auto [at, inserted] = out.emplace(key, value);
                if (!inserted && at->second != value)
                    fail(kind + " has conflicting conditions for " + key);
            }
        }
        // Validation waits until both spellings are merged, so it covers every condition whichever
        // way it was written. An option must belong to the given feature, and the value must be
        // one it can take.
        for (const auto& [option_id, value] : out) {
            const ModOption* option = find_option(package, feature_id, option_id);
            if (!option)
                fail(kind + " references unknown option");
            if (!valid_option_value(*option, value))
                fail(kind + " condition has invalid option value");
        }
    }

    // The returned reference points into the package's option list. It stays valid through the
    // later sections because nothing is added to that list once options() has finished.
    const ModOption& integer_option(const std::string& feature_id, const std::string& option_id,
                                    const char* message) const
    {
        const ModOption* option = find_option(package, feature_id, option_id);
        if (!option || option->type != ModOptionType::integer)
            fail(message);
        return *option;
    }

    void patches(const toml::value& root)
    {
        const toml::array* tables = array_of(root, "patch");
        if (!tables)
            return;
        for (size_t index = 0; index < tables->size(); ++index) {
            const toml::value& table = (*tables)[index];
            ModPatch patch;
            patch.feature = read_feature_key(table);
            if (!find_feature(package, patch.feature))
                fail("patch references unknown feature");
            const std::string target = req_string(table, "target");
            if (target == "main_exe") {
                patch.target = ModPatchTarget::main_exe;
                const int64_t address = req_int(table, "address");
                if (address < 0)
                    fail("patch address is negative");
                patch.offset = uint64_t(address);
            } else if (target == "disc_raw" || target == "disc" || target == "disc_user") {
                // "disc" is a second spelling of "disc_raw"; both store the same target, so later
                // code sees two disc targets and not three.
                patch.target = target == "disc_user" ? ModPatchTarget::disc_user : ModPatchTarget::disc_raw;
                const int64_t offset = req_int(table, "offset");
                if (offset < 0)
                    fail("patch offset is negative");
                patch.offset = uint64_t(offset);
            } else {
                fail("patch target must be main_exe, disc_raw, or disc_user");
            }
            // The expected bytes are the guard and also fix the patch's length; the range checks
            // and field bounds below are all measured against them, so they are parsed first and
            // may not be empty.
            if (!parse_hex_bytes(req_string(table, "expected"), patch.expected) || patch.expected.empty())
                fail("patch expected must be non-empty hex");
            // Presence is counted, not content: a patch with both "replace" and "fields" gives 2
            // and one with none gives 0, and both are refused before any form is parsed.
            const int forms = int(table.contains("replace")) + int(table.contains("replace_from")) +
                              int(table.contains("fields"));
            if (forms != 1)
                fail("patch requires exactly one of replace, replace_from, or fields");
            if (table.contains("replace")) {
                if (!parse_hex_bytes(req_string(table, "replace"), patch.replace) ||
                    patch.replace.size() != patch.expected.size())
                    fail("patch expected/replace must be equal-length non-empty hex");
            } else if (table.contains("replace_from")) {
                replace_from(toml::find(table, "replace_from"), patch);
            } else {
                sparse_fields(toml::find(table, "fields"), patch);
            }
            check_patch_range(patch);
            // Without an explicit order the position in the manifest is used, counted from 0, so
            // the third patch gets 2. An explicit value shares that same number line and may tie
            // with another patch's position.
            patch.order = len_int(table, "order", int64_t(index));
            read_conditions(table, patch.feature, patch.conditions, "patch");
            if (!patch.conditions.empty()) {
                // The single-condition fields mirror the first entry of the map, which is the
                // smallest key and not the first one written. For conditions "b" and "a" it is
                // "a"; the full set remains in patch.conditions.
                patch.when_option = patch.conditions.begin()->first;
                patch.when_value = patch.conditions.begin()->second;
            }
            if (table.contains("when_integer"))
                when_integer(toml::find(table, "when_integer"), patch);
            package.patches.push_back(std::move(patch));
        }
    }

    // Keeps a patch inside one addressable unit: the 32-bit guest space for the executable, a
    // single sector for a disc. Length comes from the expected bytes, which are known to be
    // non-empty by now.
    static void check_patch_range(const ModPatch& patch)
    {
        const uint64_t length = patch.expected.size();
        if (patch.target == ModPatchTarget::main_exe) {
            // The offset is bounded first so that the sum cannot wrap in 64 bits. A 4-byte patch
            // at 0xFFFFFFFC ends exactly at 0x100000000 and passes; at 0xFFFFFFFD it is refused.
            if (patch.offset > 0xFFFFFFFFull || patch.offset + length > 0x100000000ull)
                fail("main_exe patch exceeds 32-bit guest address space");
            return;
        }
        const uint64_t sector = disc_sector_size(patch.target);
        // With 2048-byte sectors, a patch at offset 2040 may be 8 bytes long, since 2040 + 8 =
        // 2048, but not 9. A change that spans two sectors has to be written as two patches.
        if (patch.offset % sector + length > sector)
            fail("disc patch may not cross a sector boundary");
        if (patch.offset / sector > 0xFFFFFFFFull)
            fail("disc patch LBA exceeds runtime index range");
    }

    // Describes a value to be taken from an integer option at a byte offset in the patch.
    // Everything is settled here for the option's whole range, so that no admitted setting can
    // give a value too large for its encoding or one that runs past the expected bytes.
    void replace_from(const toml::value& table, ModPatch& patch) const
    {
        if (fv() < 2)
            fail("replace_from requires format_version 2");
        check_keys(table, {"option", "encoding", "offset", "addend", "omit_when_default"},
                   "replace_from has unknown field: ");
        patch.replace_from = req_string(table, "option");
        const std::string encoding = req_string(table, "encoding");
        patch.replace_from_offset = len_int(table, "offset", 0);
        if (patch.replace_from_offset < 0)
            fail("replace_from offset must not be negative");
        patch.addend = len_int(table, "addend", 0);
        patch.omit_when_default = len_bool(table, "omit_when_default", false);
        if (!parse_value_encoding(encoding, patch.encoding))
            fail("replace_from encoding is unsupported");
        const bool mips = patch.encoding == ModValueEncoding::mips_lui_ori_u32;
        if ((mips || patch.omit_when_default) && fv() < 3)
            fail("typed MIPS encodings and omit_when_default require format_version 3");
        const ModOption& option =
            integer_option(patch.feature, patch.replace_from, "replace_from must reference a same-feature integer option");
        const uint64_t guard = patch.expected.size();
        const uint64_t at = uint64_t(patch.replace_from_offset);
        // Subtracting only after guard is known to be at least the offset avoids unsigned
        // wrap-around. With 4 expected bytes and offset 3, one byte is left, so a u8 fits and a
        // u16le is refused.
        if (guard < at || guard - at < encoding_width(patch.encoding))
            fail("replace_from value exceeds expected byte range");
        if (!option_range_fits_encoding(option.min, option.max, patch.encoding, patch.addend))
            fail("replace_from option range/addend does not fit encoding");
        if (!mips)
            return;
        // This form covers the pair and nothing else: exactly 8 expected bytes, on a 4-byte
        // boundary, with no offset or addend. The guard length test also has to precede the pair
        // check below, which reads 8 bytes without knowing the length.
        if (patch.target != ModPatchTarget::main_exe || guard != 8 || patch.offset % 4 != 0 || patch.addend != 0 ||
            at != 0)
            fail("typed MIPS LUI/ORI encoding requires one aligned complete main_exe instruction pair at offset zero "
                 "without an addend");
        if (!linked_lui_ori_pair(patch.expected.data()))
            fail("typed MIPS encoding guard is not a linked LUI/ORI register pair");
    }

    // Splits a patch into separate pieces inside the expected bytes, each either literal bytes or
    // an encoded option value. The owned list collects the ranges already claimed; since pieces
    // may not overlap, the result does not depend on the order in which they are written.
    void sparse_fields(const toml::value& list, ModPatch& patch) const
    {
        if (fv() < 4)
            fail("sparse patch fields require format_version 4");
        const toml::array& entries = list.as_array();
        if (entries.empty())
            fail("sparse patch fields must not be empty");
        const uint64_t guard = patch.expected.size();
        std::vector<RelativeRange> owned;
        for (const toml::value& table : entries) {
            check_keys(table, {"offset", "replace", "option", "encoding", "addend"},
                       "sparse patch field has unknown field: ");
            ModPatchField field;
            const int64_t offset = len_int(table, "offset", 0);
            if (offset < 0)
                fail("sparse patch field offset must not be negative");
            field.offset = uint64_t(offset);
            const bool literal = table.contains("replace");
            const bool dynamic = table.contains("option") || table.contains("encoding") || table.contains("addend");
            // Both true means the two forms are mixed, both false that neither is given; either
            // way the field is refused. A lone addend already counts as the dynamic form, so it
            // leads to the more precise message about the missing keys.
            if (literal == dynamic)
                fail("sparse patch field requires exactly one of literal replace or option encoding");
            std::vector<RelativeRange> mine;
            if (dynamic) {
                if (!table.contains("option") || !table.contains("encoding"))
                    fail("sparse dynamic field requires option and encoding");
                field.option = req_string(table, "option");
                if (!parse_value_encoding(req_string(table, "encoding"), field.encoding))
                    fail("sparse dynamic field encoding is unsupported");
                field.addend = len_int(table, "addend", 0);
                const ModOption& option = integer_option(patch.feature, field.option,
                                                         "sparse dynamic field must reference a same-feature integer option");
                if (!option_range_fits_encoding(option.min, option.max, field.encoding, field.addend))
                    fail("sparse dynamic field option range/addend does not fit encoding");
                if (field.encoding == ModValueEncoding::mips_lui_ori_u32) {
                    // Tested before the pair check in the condition below, which reads 8 bytes
                    // from this position; the short-circuit keeps that read inside the expected
                    // bytes. The offset comparison comes first so the subtraction cannot wrap.
                    const bool fits = field.offset <= guard && guard - field.offset >= 8;
                    if (patch.target != ModPatchTarget::main_exe || field.addend != 0 ||
                        (patch.offset + field.offset) % 4 != 0 || !fits ||
                        !linked_lui_ori_pair(patch.expected.data() + field.offset))
                        fail("sparse typed MIPS field requires an aligned linked main_exe LUI/ORI guard without an "
                             "addend");
                }
                const uint64_t width = encoding_width(field.encoding);
                if (guard < field.offset || guard - field.offset < width)
                    fail("sparse patch field exceeds expected guard");
                // Only the two 16-bit immediates are claimed. In little-endian order they are the
                // first two bytes of each instruction word, so a pair at offset 8 owns bytes 8-9
                // and 12-13, and the opcode and register halves between them are not part of its
                // claim.
                if (field.encoding == ModValueEncoding::mips_lui_ori_u32)
                    mine = {{field.offset, 2}, {field.offset + 4, 2}};
                else
                    mine = {{field.offset, width}};
            } else {
                if (!parse_hex_bytes(req_string(table, "replace"), field.replace) || field.replace.empty())
                    fail("sparse patch literal field must be non-empty hex");
                if (guard < field.offset || guard - field.offset < field.replace.size())
                    fail("sparse patch field exceeds expected guard");
                mine = {{field.offset, field.replace.size()}};
            }
            for (const RelativeRange& a : mine)
                for (const RelativeRange& b : owned)
                    if (a.offset < b.offset + b.length && b.offset < a.offset + a.length)
                        fail("sparse patch fields overlap");
            owned.insert(owned.end(), mine.begin(), mine.end());
            patch.fields.push_back(std::move(field));
        }
    }

    // Adds a numeric comparison to a patch, kept apart from the text conditions, so a patch may
    // carry both. The flag is what tells a stored comparison from the fields' initial values.
    void when_integer(const toml::value& table, ModPatch& patch) const
    {
        if (fv() < 4)
            fail("when_integer requires format_version 4");
        check_keys(table, {"option", "op", "value"}, "when_integer has unknown field: ");
        patch.has_when_integer = true;
        patch.when_integer_option = req_string(table, "option");
        if (!parse_integer_predicate_op(req_string(table, "op"), patch.when_integer_op))
            fail("when_integer op must be eq, ne, lt, le, gt, or ge");
        patch.when_integer_value = req_int(table, "value");
        const ModOption& option = integer_option(patch.feature, patch.when_integer_option,
                                                 "when_integer must reference a same-feature integer option");
        const int64_t value = patch.when_integer_value;
        if (value < option.min || value > option.max)
            fail("when_integer value is outside option bounds");
        // Only eq and ne have to name a value the option can reach. For lt, le, gt and ge a
        // threshold between two steps still divides the range, so it is accepted.
        const bool equality =
            patch.when_integer_op == ModIntegerPredicateOp::eq || patch.when_integer_op == ModIntegerPredicateOp::ne;
        // Counts from the minimum, not from zero: with min 1 and step 5, value 11 is selectable
        // because (11 - 1) % 5 is 0, and 10 is not because 9 % 5 is 4. The subtraction is unsigned
        // so that a very wide range cannot overflow a signed integer; the value is at least min by
        // now.
        if (equality && (option.step < 1 || (uint64_t(value) - uint64_t(option.min)) % uint64_t(option.step) != 0))
            fail("when_integer equality value is not selectable");
    }

    // A package-relative name from the manifest; a Windows separator reads as '/'.
    fs::path package_file(std::string name) const
    {
        // The name is taken by value because it is rewritten here. The result hangs below
        // package.root, which header set to the manifest's folder, so header has to run first.
        std::replace(name.begin(), name.end(), '\\', '/');
        return package.root / name;
    }

    void overlays(const toml::value& root)
    {
        const toml::array* tables = array_of(root, "overlay");
        if (!tables)
            return;
        // Refused even for an empty array: overlays need a named feature as their owner, and the
        // implicit one does not qualify. This is also why the feature key below is read directly
        // and not through read_feature_key.
        if (!feature_style)
            fail("disc overlays require explicit [[feature]] ownership");
        for (size_t index = 0; index < tables->size(); ++index) {
            const toml::value& table = (*tables)[index];
            ModOverlay overlay;
            overlay.feature = req_string(table, "feature");
            if (!find_feature(package, overlay.feature))
                fail("overlay references unknown feature");
            const std::string target = req_string(table, "target");
            if (target == "disc_raw")
                overlay.target = ModPatchTarget::disc_raw;
            else if (target == "disc_user")
                overlay.target = ModPatchTarget::disc_user;
            else
                fail("overlay target must be disc_raw or disc_user");
            const int64_t offset = req_int(table, "offset");
            if (offset < 0)
                fail("overlay offset is negative");
            overlay.offset = uint64_t(offset);
            const std::string file = req_string(table, "file");
            // The name is checked before it is joined to the package folder, so a refused name
            // leads to no file access.
            if (!safe_archive_name(file))
                fail("overlay file path is unsafe");
            overlay.file = package_file(file);
            overlay.sha256 = req_string(table, "sha256");
            overlay.expected_sha256 = opt_string(table, "expected_sha256");
            // The payload hash is mandatory, the hash of the disc bytes it replaces optional; an
            // empty text stands for no such guard, but a non-empty one has to be well formed.
            if (!is_sha256_text(overlay.sha256) ||
                (!overlay.expected_sha256.empty() && !is_sha256_text(overlay.expected_sha256)))
                fail("overlay hashes must be lowercase SHA-256");
            std::vector<uint8_t> payload;
            std::string reason;
            // The payload is loaded in full just to verify it against the manifest and to learn
            // its size. The buffer is dropped at the end of the pass, and the record keeps the
            // path, size and hash.
            if (!read_file(overlay.file, payload, &reason))
                fail(reason);
            if (payload.empty())
                fail("overlay payload is empty");
            if (fingerprint_text(payload) != overlay.sha256)
                fail("overlay payload checksum failed");
            overlay.size = payload.size();
            // Written as a subtraction because offset + size could itself wrap. After this, the
            // end of the range can be computed in 64 bits.
            if (overlay.offset > UINT64_MAX - overlay.size)
                fail("overlay range overflows");
            overlay.order = len_int(table, "order", int64_t(index));
            read_conditions(table, overlay.feature, overlay.conditions, "overlay");
            // Ties the overlay to the state of a feature that may belong to another package. Only
            // the form of the two ids can be tested while a single manifest is being read, so
            // their existence is not established here.
            if (table.contains("when_feature")) {
                if (fv() < 4)
                    fail("overlay when_feature requires format_version 4");
                const toml::value& when = toml::find(table, "when_feature");
                check_keys(when, {"package", "feature", "enabled"}, "overlay when_feature has unknown field: ");
                overlay.has_when_feature = true;
                overlay.when_feature_package = req_string(when, "package");
                overlay.when_feature_id = req_string(when, "feature");
                // Strict, unlike the default_enabled and hidden flags: a missing or non-boolean
                // value ends the read, since either default would silently reverse the meaning for
                // some manifests.
                overlay.when_feature_enabled = toml::find<bool>(when, "enabled");
                if (!valid_id(overlay.when_feature_package) || !valid_id(overlay.when_feature_id))
                    fail("overlay when_feature references an invalid id");
            }
            package.overlays.push_back(std::move(overlay));
        }
        // Runs after all overlays are read and relies on targets() having been called. One target
        // without an exact disc hash refuses the whole package, and a package without overlays may
        // leave the hashes out.
        if (!package.overlays.empty())
            for (const ModTarget& target : package.targets)
                if (!is_sha256_text(target.disc_sha256))
                    fail("feature disc overlays require an exact disc_sha256 on every [[target]]");
    }

    void plugins(const toml::value& root)
    {
        const toml::array* tables = array_of(root, "plugin");
        if (!tables)
            return;
        if (!feature_style)
            fail("plugins require explicit [[feature]] ownership");
        // The ownership rule is tested before the version, so a version 4 package without feature
        // tables hears about the missing features first.
        if (fv() < 5)
            fail("plugins require format_version 5");
        for (size_t index = 0; index < tables->size(); ++index) {
            const toml::value& table = (*tables)[index];
            ModPlugin plugin;
            plugin.feature = req_string(table, "feature");
            if (!find_feature(package, plugin.feature))
                fail("plugin references unknown feature");
            plugin.id = req_string(table, "id");
            if (!valid_id(plugin.id))
                fail("invalid plugin id");
            // Same rule as for patches and overlays, but the index counts plugins alone: the first
            // plugin and the first patch both default to 0.
            plugin.order = len_int(table, "order", int64_t(index));
            read_conditions(table, plugin.feature, plugin.conditions, "plugin");
            package.plugins.push_back(std::move(plugin));
        }
    }

    void derived_discs(const toml::value& root)
    {
        const toml::array* tables = array_of(root, "derived_disc");
        if (!tables)
            return;
        // The reverse of the overlay and plugin rule: only packages with the implicit feature may
        // have this section, which is why the conditions below are looked up under "legacy".
        if (feature_style)
            fail("derived_disc is a legacy conversion artifact and may not be used by feature-style packages");
        for (const toml::value& table : *tables) {
            ModDerivedDisc disc;
            disc.kind = len_string(table, "kind", "vcdiff");
            const std::string patch = req_string(table, "patch");
            disc.patch_sha256 = req_string(table, "patch_sha256");
            disc.output_size = req_int(table, "output_size");
            disc.output_sha256 = req_string(table, "output_sha256");
            if (disc.kind != "vcdiff")
                fail("derived_disc kind must be vcdiff");
            if (!safe_archive_name(patch))
                fail("derived_disc patch path is unsafe");
            if (!is_sha256_text(disc.patch_sha256) || !is_sha256_text(disc.output_sha256))
                fail("derived_disc hashes must be lowercase SHA-256");
            if (disc.output_size < 1)
                fail("derived_disc output_size must be positive");
            read_conditions(table, "legacy", disc.conditions, "derived_disc");
            // The first condition in key order is mirrored into the single-condition fields, as
            // for patches.
            if (!disc.conditions.empty()) {
                disc.when_option = disc.conditions.begin()->first;
                disc.when_value = disc.conditions.begin()->second;
            }
            disc.patch = package_file(patch);
            std::error_code ec;
            // With the error_code overload a missing or unreadable path simply gives false instead
            // of a filesystem exception. Only presence is tested; the declared patch hash is
            // stored but not compared at this point.
            if (!fs::is_regular_file(disc.patch, ec))
                fail("derived_disc patch asset is missing: " + patch);
            package.derived_discs.push_back(std::move(disc));
        }
    }
};

} // namespace

bool parse_hex_bytes(const std::string& text, ModBytes& out)
{
    std::string digits;
    digits.reserve(text.size());
    // Whitespace and underscores are dropped before pairing, so they may stand anywhere: "12_3 4"
    // becomes "1234" and gives the bytes 0x12 and 0x34.
    for (char c : text)
        if (c != '_' && c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f')
            digits.push_back(c);
    // An odd count cannot form whole bytes. Text with no digits has an even count of 0 and
    // succeeds with an empty result, so callers that need bytes test for that themselves.
    if (digits.size() % 2 != 0)
        return false;
    out.clear();
    for (size_t i = 0; i < digits.size(); i += 2) {
        const int hi = hex_digit_value(digits[i]);
        const int lo = hex_digit_value(digits[i + 1]);
        // A character that is no hex digit shows as a negative value, which must be caught before
        // the shift builds a byte from it. This also refuses a "0x" prefix.
        if (hi < 0 || lo < 0)
            return false;
        out.push_back(uint8_t(hi << 4 | lo));
    }
    return true;
}

// Names match exactly, including case. When none matches, the output keeps its previous value and
// the false result is the only sign, so callers must not go on with it.
bool parse_value_encoding(const std::string& text, ModValueEncoding& out)
{
    static const std::pair<const char*, ModValueEncoding> kTable[] = {
        {"u8", ModValueEncoding::u8},
        {"u16le", ModValueEncoding::u16le},
        {"u32le", ModValueEncoding::u32le},
        {"mips_lui_ori_u32", ModValueEncoding::mips_lui_ori_u32},
    };
    for (const auto& [name, value] : kTable)
        if (text == name) {
            out = value;
            return true;
        }
    return false;
}

bool parse_integer_predicate_op(const std::string& text, ModIntegerPredicateOp& out)
{
    static const std::pair<const char*, ModIntegerPredicateOp> kTable[] = {
        {"eq", ModIntegerPredicateOp::eq}, {"ne", ModIntegerPredicateOp::ne}, {"lt", ModIntegerPredicateOp::lt},
        {"le", ModIntegerPredicateOp::le}, {"gt", ModIntegerPredicateOp::gt}, {"ge", ModIntegerPredicateOp::ge},
    };
    for (const auto& [name, value] : kTable)
        if (text == name) {
            out = value;
            return true;
        }
    return false;
}

// The number of patch bytes an encoded value spans. The LUI/ORI form takes 8 because it covers two
// whole instructions, although its value has 32 bits. There is no default label, so a compiler can
// warn when a new encoding is not handled; the final 0 only serves values outside the enum.
uint64_t encoding_width(ModValueEncoding encoding)
{
    switch (encoding) {
    case ModValueEncoding::u8:
        return 1;
    case ModValueEncoding::u16le:
        return 2;
    case ModValueEncoding::u32le:
        return 4;
    case ModValueEncoding::mips_lui_ori_u32:
        return 8;
    }
    return 0;
}

// The largest value, not a byte count: the LUI/ORI pair shares the u32le limit, as its two 16-bit
// immediates together carry 32 bits.
uint64_t encoding_max(ModValueEncoding encoding)
{
    switch (encoding) {
    case ModValueEncoding::u8:
        return 0xFF;
    case ModValueEncoding::u16le:
        return 0xFFFF;
    case ModValueEncoding::u32le:
    case ModValueEncoding::mips_lui_ori_u32:
        return 0xFFFFFFFF;
    }
    return 0;
}

// Testing the two ends is enough, because adding a constant keeps everything between them in
// order. For u8, the range -5 to 250 with addend 5 becomes 0 to 255 and fits; with addend 6 the
// top is 256 and it is refused.
bool option_range_fits_encoding(int64_t min, int64_t max, ModValueEncoding encoding, int64_t addend)
{
    int64_t low = 0;
    int64_t high = 0;
    // The sums are made with overflow detection because both numbers come from the manifest, and
    // signed overflow would be undefined behaviour.
    if (__builtin_add_overflow(min, addend, &low) || __builtin_add_overflow(max, addend, &high))
        return false;
    if (low < 0)
        return false;
    // The sign test makes the conversion to unsigned faithful; a negative top would otherwise turn
    // into a huge number.
    return high >= 0 && uint64_t(high) <= encoding_max(encoding);
}

// Reads exactly 8 bytes, so the caller must have checked that many are there. The words are
// assembled byte by byte as little-endian, independent of the host's byte order and of the
// pointer's alignment.
bool linked_lui_ori_pair(const uint8_t* bytes)
{
    const auto word = [&](int at) {
        return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
               uint32_t(bytes[at + 3]) << 24;
    };
    const uint32_t lui = word(0);
    const uint32_t ori = word(4);
    const uint32_t r = (lui >> 16) & 31;
    // Accepts LUI r followed by ORI r, r with one shared register other than the constant zero
    // register. 0x3C088001 and 0x35082345 pass: opcodes 15 and 13, register 8 in each place,
    // building 0x80012345. If ORI read or wrote another register, replacing the two immediates
    // would not set one 32-bit value.
    return (lui >> 26) == 15 && ((lui >> 21) & 31) == 0 && r != 0 && (ori >> 26) == 13 && ((ori >> 21) & 31) == r &&
           ((ori >> 16) & 31) == r;
}

// The boundary where exceptions end: a rule broken through fail and an error from the TOML library
// both become false and one message led by the path. The package is reset only after the file has
// parsed, so a syntax error leaves it as it was, while a broken rule leaves it partly filled; it
// is complete only on true.
bool ModPackageManager::read_manifest(const fs::path& path, ModPackage& package, std::string* error)
{
    try {
        const toml::value root = config_detail::read_toml_file(path);
        package = ModPackage();
        Reader reader{path, package};
        // The sequence is a dependency order as well as a reporting order: later sections look up
        // the version, features, options and targets stored by earlier ones.
        reader.header(root);
        reader.targets(root);
        reader.dependencies_and_conflicts(root);
        reader.features(root);
        reader.options(root);
        reader.resources(root);
        reader.constraints(root);
        reader.patches(root);
        reader.overlays(root);
        reader.plugins(root);
        reader.derived_discs(root);
        return true;
    } catch (const std::exception& e) {
        if (error)
            *error = path.string() + ": " + e.what();
        return false;
    }
}

} // namespace DUREzavorV4
