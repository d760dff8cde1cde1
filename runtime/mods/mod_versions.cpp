#include "runtime/mods/mod_versions.h"

#include <charconv>

namespace DUREzavorV4 {

namespace {

int byte_compare(const std::string& a, const std::string& b)
{
    const int c = a.compare(b);  // char_traits<char> compares as unsigned bytes
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool parse_component(const std::string& text, int64_t& out)
{
    if (text.empty())
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    const auto [stop, err] = std::from_chars(text.data(), text.data() + text.size(), out);
    return err == std::errc() && stop == text.data() + text.size();
}

std::string option_label(const ModPackage& package, const std::string& feature_id, const std::string& option_id)
{
    const ModOption* option = find_option(package, feature_id, option_id);
    return option ? option->label : option_id;
}

} // namespace

SemanticVersion parse_semver(const std::string& text)
{
    SemanticVersion v;
    std::string core = text;
    const size_t dash = text.find('-');
    if (dash != std::string::npos) {
        v.prerelease = text.substr(dash + 1);
        core = text.substr(0, dash);
    }
    const size_t first = core.find('.');
    if (first == std::string::npos)
        return v;
    const size_t second = core.find('.', first + 1);
    if (second == std::string::npos)
        return v;
    if (!parse_component(core.substr(0, first), v.major) ||
        !parse_component(core.substr(first + 1, second - first - 1), v.minor) ||
        !parse_component(core.substr(second + 1), v.patch))  // a fourth '.' fails the digit test
        return v;
    v.valid = true;
    return v;
}

int compare_semver(const std::string& a, const std::string& b)
{
    const SemanticVersion va = parse_semver(a);
    const SemanticVersion vb = parse_semver(b);
    if (!va.valid || !vb.valid)
        return byte_compare(a, b);
    for (auto [x, y] : {std::pair{va.major, vb.major}, std::pair{va.minor, vb.minor}, std::pair{va.patch, vb.patch}})
        if (x != y)
            return x < y ? -1 : 1;
    const bool pa = !va.prerelease.empty();
    const bool pb = !vb.prerelease.empty();
    if (pa != pb)
        return pa ? -1 : 1;
    return pa ? byte_compare(va.prerelease, vb.prerelease) : 0;
}

bool version_satisfies(const std::string& version, const std::string& range)
{
    if (range.empty() || range == "*")
        return true;
    if (range.rfind(">=", 0) == 0)
        return compare_semver(version, range.substr(2)) >= 0;
    if (range.rfind("<=", 0) == 0)
        return compare_semver(version, range.substr(2)) <= 0;
    if (range[0] == '>')
        return compare_semver(version, range.substr(1)) > 0;
    if (range[0] == '<')
        return compare_semver(version, range.substr(1)) < 0;
    if (range[0] == '^') {
        const std::string floor = range.substr(1);
        const SemanticVersion v = parse_semver(version);
        const SemanticVersion f = parse_semver(floor);
        return v.valid && f.valid && v.major == f.major && compare_semver(version, floor) >= 0;
    }
    return version == range;
}

std::string effective_option_value(const ModPackage& package, const ModSelection& selection,
                                   const std::string& feature_id, const std::string& option_id)
{
    if (const ModFeature* feature = find_feature(package, feature_id)) {
        const std::map<std::string, std::string>* values = nullptr;
        if (feature->legacy) {
            values = &selection.options;
        } else if (auto entry = selection.features.find(feature_id); entry != selection.features.end()) {
            values = &entry->second.options;
        }
        if (values)
            if (auto found = values->find(option_id); found != values->end())
                return found->second;
    }
    const ModOption* option = find_option(package, feature_id, option_id);
    return option ? option->default_value : std::string();
}

std::filesystem::path effective_resource_path(const ModPackage& package, const ModSelection& selection,
                                              const std::string& feature_id, const std::string& resource_id)
{
    const ModFeature* feature = find_feature(package, feature_id);
    if (!feature || feature->legacy)
        return {};
    const auto entry = selection.features.find(feature_id);
    if (entry == selection.features.end())
        return {};
    const auto found = entry->second.resources.find(resource_id);
    if (found == entry->second.resources.end())
        return {};
    return std::filesystem::path(found->second);
}

bool is_feature_enabled(const ModPackage& package, const ModSelection& selection, const ModFeature& feature)
{
    const ModFeature* declared = find_feature(package, feature.id);
    if (!declared || declared->legacy)
        return feature.default_enabled;
    const auto entry = selection.features.find(feature.id);
    if (entry != selection.features.end() && entry->second.enabled_set)
        return entry->second.enabled;
    return declared->default_enabled;
}

bool has_enabled_feature(const ModPackage& package, const ModSelection& selection)
{
    for (const ModFeature& feature : package.features)
        if (feature_on(package, selection, feature))
            return true;
    return false;
}

bool conditions_match(const ModPackage& package, const ModSelection& selection, const std::string& feature_id,
                      const std::map<std::string, std::string>& conditions)
{
    for (const auto& [option_id, required] : conditions)
        if (effective_option_value(package, selection, feature_id, option_id) != required)
            return false;
    return true;
}

bool constraint_satisfied(const ModPackage& package, const ModConstraint& constraint, const ModValueSource& value_of,
                          std::string* error)
{
    if (constraint.kind != ModConstraintKind::ordered_integer)
        return false;
    for (size_t i = 1; i < constraint.options.size(); ++i) {
        const std::string& earlier_id = constraint.options[i - 1];
        const std::string& later_id = constraint.options[i];
        int64_t earlier = 0;
        int64_t later = 0;
        if (!parse_canonical_int64(value_of(earlier_id), earlier) || !parse_canonical_int64(value_of(later_id), later)) {
            if (error)
                *error = "constraint references a non-integer value";
            return false;
        }
        const bool nondecreasing = constraint.direction == ModOrderDirection::nondecreasing;
        if (nondecreasing ? earlier <= later : earlier >= later)
            continue;
        if (error)
            *error = option_label(package, constraint.feature, earlier_id) +
                     (nondecreasing ? " must be less than or equal to " : " must be greater than or equal to ") +
                     option_label(package, constraint.feature, later_id);
        return false;
    }
    return true;
}

bool runtime_constraint_satisfied(const ModPackage& package, const ModSelection& selection,
                                  const ModConstraint& constraint, std::string* error)
{
    const ModFeature* owner = find_feature(package, constraint.feature);
    if (!owner || !feature_on(package, selection, *owner))
        return true;
    switch (constraint.kind) {
    case ModConstraintKind::ordered_integer:
        return constraint_satisfied(
            package, constraint,
            [&](const std::string& option_id) {
                return effective_option_value(package, selection, constraint.feature, option_id);
            },
            error);
    case ModConstraintKind::requires_feature: {
        const ModFeature* required = find_feature(package, constraint.requires_feature);
        const std::string label = required && !required->name.empty() ? required->name : constraint.requires_feature;
        if (!required || !feature_on(package, selection, *required)) {
            if (error)
                *error = "requires " + label + " to be enabled";
            return false;
        }
        if (constraint.requires_option.empty())
            return true;
        if (effective_option_value(package, selection, constraint.requires_feature, constraint.requires_option) ==
            constraint.requires_value)
            return true;
        if (error) {
            const ModOption* option = find_option(package, constraint.requires_feature, constraint.requires_option);
            const std::string option_text =
                option && !option->label.empty() ? option->label : constraint.requires_option;
            *error = "requires " + label + " " + option_text + " = " + constraint.requires_value;
        }
        return false;
    }
    }
    if (error)
        *error = "unsupported constraint kind";
    return false;
}

bool package_constraints_satisfied(const ModPackage& package, const ModSelection& selection,
                                   std::string* feature_id, std::string* message)
{
    for (const ModConstraint& constraint : package.constraints) {
        std::string reason;
        if (!runtime_constraint_satisfied(package, selection, constraint, &reason)) {
            if (feature_id)
                *feature_id = constraint.feature;
            if (message)
                *message = reason;
            return false;
        }
    }
    return true;
}

} // namespace DUREzavorV4
