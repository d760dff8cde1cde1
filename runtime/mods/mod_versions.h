// Versions, version ranges, the effective values of a selection, the enabled rule,
// conditions and the two kinds of manifest constraint. Pure functions of a package, a
// selection and their text arguments.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "runtime/mods/mod_records.h"

namespace DUREzavorV4 {

struct SemanticVersion {
    int64_t major = 0;
    int64_t minor = 0;
    int64_t patch = 0;
    std::string prerelease;  // everything after the first '-'
    bool valid = false;
};

// "N.N.N" with an optional "-" and any pre-release text; leading zeros allowed, no
// build metadata, no blanks.
SemanticVersion parse_semver(const std::string& text);

// Negative, zero or positive. Two valid versions compare by number, then a version
// without a pre-release ranks above one with it, then the pre-release texts byte-wise;
// when either is not valid the whole texts compare byte-wise.
int compare_semver(const std::string& a, const std::string& b);

// Ranges: "" or "*" (any), ">=V", "<=V", ">V", "<V", "^V" (same major, at least V), or
// an exact text.
bool version_satisfies(const std::string& version, const std::string& range);

// The selection's value for the option, else the option's default, else "".
std::string effective_option_value(const ModPackage& package, const ModSelection& selection,
                                   const std::string& feature_id, const std::string& option_id);

// The path the selection holds for a resource of a feature-style feature, else empty.
std::filesystem::path effective_resource_path(const ModPackage& package, const ModSelection& selection,
                                              const std::string& feature_id, const std::string& resource_id);

// The enabled rule for a feature whose legacy flag is clear: an explicit choice, else
// the manifest's default_enabled.
bool is_feature_enabled(const ModPackage& package, const ModSelection& selection, const ModFeature& feature);

// The whole enabled rule: a legacy feature follows the package-level switch.
inline bool feature_on(const ModPackage& package, const ModSelection& selection, const ModFeature& feature)
{
    return feature.legacy ? selection.enabled : is_feature_enabled(package, selection, feature);
}

bool has_enabled_feature(const ModPackage& package, const ModSelection& selection);

// Every option of the feature holds exactly its required value.
bool conditions_match(const ModPackage& package, const ModSelection& selection, const std::string& feature_id,
                      const std::map<std::string, std::string>& conditions);

using ModValueSource = std::function<std::string(const std::string& option_id)>;

// An ordered_integer constraint over the values `value_of` gives; false with no message
// for any other kind.
bool constraint_satisfied(const ModPackage& package, const ModConstraint& constraint, const ModValueSource& value_of,
                          std::string* error);

// A constraint under the user's selection; a switched-off owner makes it hold.
bool runtime_constraint_satisfied(const ModPackage& package, const ModSelection& selection,
                                  const ModConstraint& constraint, std::string* error);

// The first failing constraint in manifest order: its feature and message.
bool package_constraints_satisfied(const ModPackage& package, const ModSelection& selection,
                                   std::string* feature_id, std::string* message);

} // namespace DUREzavorV4
