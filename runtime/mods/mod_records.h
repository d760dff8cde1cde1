// The mod subsystem's value records: what one installed package version declares, what
// the user chose about it, and the plan a resolution makes of both. Every member is owned
// by its record (no pointers between records, except the plan's list of the packages that
// take part, which points into the package store); records refer to each other by id.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace DUREzavorV4 {

using ModBytes = std::vector<uint8_t>;

// ---- What a package declares ----

struct ModAuthorLink {
    std::string name;  // non-empty, unique within the package
    std::string url;   // begins with "https://" or "http://"
};

// A game build the package applies to. Empty hashes match any executable or disc.
struct ModTarget {
    std::string game_id;
    std::string exe_sha256;
    std::string disc_sha256;
};

struct ModRequirement {
    std::string id;
    std::string version;  // a version range; "*" when the manifest gives none
};

struct ModFeature {
    std::string id;
    std::string name;
    std::string author;
    std::string description;
    std::string group;
    bool default_enabled = false;
    bool hidden = false;
    // Only the implicit feature "legacy" of a manifest without feature tables: it stands
    // for the package as a whole, so its state and values live at package level.
    bool legacy = false;
};

enum class ModOptionType : int32_t { boolean = 0, choice = 1, integer = 2 };

struct ModChoice {
    std::string value;
    std::string label;
};

struct ModOption {
    std::string feature;
    std::string id;
    std::string label;
    std::string description;
    std::string group;
    ModOptionType type = ModOptionType::boolean;
    // "true"/"false", one of the choice values, or the canonical decimal text.
    std::string default_value;
    int64_t min = 0;
    int64_t max = 0;
    int64_t step = 1;
    std::vector<ModChoice> choices;
    std::string disabled_by;  // a boolean option of the same feature, or empty
};

struct ModResource {
    std::string feature;
    std::string id;
    std::string label;
    std::string description;
    std::string file_patterns;
    std::string file_description;
    std::string format = "file";  // "file", "directory" or "folder", as written
    bool required = false;
};

enum class ModConstraintKind : int32_t { ordered_integer = 0, requires_feature = 1 };
enum class ModOrderDirection : int32_t { nondecreasing = 0, nonincreasing = 1 };

struct ModConstraint {
    std::string feature;
    ModConstraintKind kind = ModConstraintKind::ordered_integer;
    ModOrderDirection direction = ModOrderDirection::nondecreasing;
    std::vector<std::string> options;  // ordered_integer: same-feature integer options
    std::string requires_feature;      // requires_feature: the feature that must be on
    std::string requires_option;       // both empty or both set
    std::string requires_value;
};

enum class ModPatchTarget : uint32_t { main_exe = 0, disc_raw = 1, disc_user = 2 };

enum class ModValueEncoding : uint32_t { u8 = 0, u16le = 1, u32le = 2, mips_lui_ori_u32 = 3 };

enum class ModIntegerPredicateOp : uint32_t { eq = 0, ne = 1, lt = 2, le = 3, gt = 4, ge = 5 };

// One sparse field inside a patch's guard: literal bytes, or an integer option encoded.
struct ModPatchField {
    uint64_t offset = 0;  // relative to the patch
    ModBytes replace;
    std::string option;
    ModValueEncoding encoding = ModValueEncoding::u8;
    int64_t addend = 0;
};

// A byte range inside a patch, while the reader checks sparse fields for overlap.
struct RelativeRange {
    uint64_t offset = 0;
    uint64_t length = 0;
};

// A byte patch guarded by the bytes it expects. Exactly one of `replace`,
// `replace_from` and `fields` is set.
struct ModPatch {
    std::string feature;
    ModPatchTarget target = ModPatchTarget::main_exe;
    uint64_t offset = 0;  // guest address, or byte offset into the disc view
    ModBytes expected;
    ModBytes replace;
    std::string replace_from;
    ModValueEncoding encoding = ModValueEncoding::u8;
    int64_t replace_from_offset = 0;
    int64_t addend = 0;
    bool omit_when_default = false;
    std::string when_option;  // the first condition (smallest option id), kept for old readers
    std::string when_value;
    std::map<std::string, std::string> conditions;
    bool has_when_integer = false;
    std::string when_integer_option;
    ModIntegerPredicateOp when_integer_op = ModIntegerPredicateOp::eq;
    int64_t when_integer_value = 0;
    std::vector<ModPatchField> fields;
    int64_t order = 0;
};

// A payload file laid over a region of the disc.
struct ModOverlay {
    std::string feature;
    ModPatchTarget target = ModPatchTarget::disc_raw;
    uint64_t offset = 0;
    std::filesystem::path file;  // the package root joined with the manifest's name
    std::string sha256;
    std::string expected_sha256;  // the stock bytes it replaces, or empty
    uint64_t size = 0;
    std::map<std::string, std::string> conditions;
    bool has_when_feature = false;
    std::string when_feature_package;
    std::string when_feature_id;
    bool when_feature_enabled = true;
    int64_t order = 0;
};

// A trusted plugin built into the program, named by id.
struct ModPlugin {
    std::string feature;
    std::string id;
    std::map<std::string, std::string> conditions;
    int64_t order = 0;
};

// A disc image derived from the user's disc by a VCDIFF delta.
struct ModDerivedDisc {
    std::string kind = "vcdiff";
    std::filesystem::path patch;
    std::string patch_sha256;
    int64_t output_size = 0;
    std::string output_sha256;
    std::string when_option;
    std::string when_value;
    std::map<std::string, std::string> conditions;  // options of the feature "legacy"
};

// One installed package version, as its manifest declares it.
struct ModPackage {
    int32_t format_version = 0;
    std::string id;
    std::string version;
    std::string name;
    std::string author;
    std::vector<ModAuthorLink> author_links;
    std::string description;
    std::string license;
    std::string source_name;
    std::string source_url;
    std::string resolver = "declarative";
    std::string save_compatibility = "shared";
    std::filesystem::path root;  // the version directory; package files are taken from it
    std::vector<ModTarget> targets;
    std::vector<ModRequirement> dependencies;
    std::vector<std::string> conflicts;
    std::vector<ModFeature> features;
    std::vector<ModOption> options;
    std::vector<ModConstraint> constraints;
    std::vector<ModPatch> patches;
    std::vector<ModOverlay> overlays;
    std::vector<ModPlugin> plugins;
    std::vector<ModResource> resources;
    std::vector<ModDerivedDisc> derived_discs;
};

// ---- What the user chose ----

struct ModFeatureSelection {
    bool enabled = false;
    // Set once `enabled` was chosen; until then the manifest's default_enabled decides.
    bool enabled_set = false;
    std::map<std::string, std::string> options;
    std::map<std::string, std::string> resources;  // resource id -> path as UTF-8
};

struct ModSelection {
    bool enabled = false;  // a legacy package's on/off state
    std::string version;   // empty: the highest installed version
    std::map<std::string, std::string> options;  // a legacy package's option values
    std::map<std::string, ModFeatureSelection> features;
};

using ModPackageMap = std::map<std::string, std::map<std::string, ModPackage>>;
using ModSelectionMap = std::map<std::string, ModSelection>;

// ---- The plan ----

struct ModResolution {
    // A guarded write: the whole guard is checked, and either `bytes` (dense) or each
    // field (sparse) is stored.
    struct Write {
        struct Field {
            uint64_t offset = 0;  // relative to the write
            ModBytes bytes;
        };
        ModPatchTarget target = ModPatchTarget::main_exe;
        uint64_t offset = 0;
        ModBytes expected;
        ModBytes bytes;
        std::vector<Field> fields;  // ascending, without overlap
        std::string package;
        std::string feature;
    };
    struct Overlay {
        ModPatchTarget target = ModPatchTarget::disc_raw;
        uint64_t offset = 0;
        ModBytes data;
        std::string sha256;
        std::string expected_sha256;
        std::string package;
        std::string feature;
    };
    struct DerivedDisc {
        std::string kind;
        std::filesystem::path patch;
        std::string patch_sha256;
        int64_t output_size = 0;
        std::string output_sha256;
        std::string package;
    };
    struct Plugin {
        std::string id;
        std::string package;
        std::string feature;
    };
    struct Resource {
        std::string package;
        std::string feature;
        std::string id;
        std::filesystem::path path;
    };
    // One collision between two entries: the refused one and the one already accepted.
    struct Diagnostic {
        std::string message;
        std::string resource;
        std::string package;
        std::string feature;
        std::string other_package;
        std::string other_feature;
    };

    bool ok = false;
    std::string fingerprint;
    std::vector<const ModPackage*> packages;  // into the store; dependencies first
    std::vector<Write> writes;
    std::vector<Overlay> overlays;
    std::vector<DerivedDisc> derived_discs;
    std::vector<Plugin> plugins;
    std::vector<Resource> resources;
    std::vector<Diagnostic> diagnostics;
    std::vector<std::string> errors;
};

// What a built-in resolver may look at during its call.
struct ModBuiltinResolverContext {
    const std::map<std::string, const ModPackage*>* active_packages = nullptr;
    const ModSelectionMap* selections = nullptr;
};

// ---- Shared rules ----

// 1 to 96 bytes of a-z, 0-9, '-', '.' and '_', not beginning or ending with '.'.
bool valid_id(const std::string& text);

const ModFeature* find_feature(const ModPackage& package, const std::string& feature_id);
const ModOption* find_option(const ModPackage& package, const std::string& feature_id,
                             const std::string& option_id);

bool valid_option_value(const ModOption& option, const std::string& text);

// A base-10 signed 64-bit integer written exactly as its own decimal form (no sign but a
// leading '-', no leading zeros, no blanks, no "-0").
bool parse_canonical_int64(const std::string& text, int64_t& value);

// The implicit feature of a package without feature tables.
inline bool is_legacy_package(const ModPackage& package)
{
    return package.features.size() == 1 && package.features[0].legacy;
}

} // namespace DUREzavorV4
