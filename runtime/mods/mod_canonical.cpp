/*
 * Turns a resolved mod plan into plain text whose exact bytes decide the plan's fingerprint. The
 * packages come first, with feature states and option values read through two helpers that fall
 * back to the package's own defaults; the plan's entries follow in the order the caller passed
 * them. Nothing is sorted here, so that order is part of the result. The fingerprint also names
 * the cached derived disc, so changing a word or a separator leaves images cached earlier unfound.
 */
#include "runtime/mods/mod_canonical.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "runtime/mods/mod_files.h"

namespace DUREzavorV4 {

namespace {

// Lower case, without prefix or padding: 0x1F0 gives "1f0" and 0 gives "0". The longest value has
// 16 digits, which the buffer holds.
std::string hex(uint64_t value)
{
    char text[24];
    std::snprintf(text, sizeof text, "%" PRIx64, value);
    return text;
}

// The values a feature's option lines read from, or none.
const std::map<std::string, std::string>* value_map(const ModSelection* selection, const ModFeature& feature)
{
    if (!selection)
        return nullptr;
    // A legacy feature keeps its options on the selection itself, the others under their own id. A
    // null result makes the caller use the defaults.
    if (feature.legacy)
        return &selection->options;
    const auto entry = selection->features.find(feature.id);
    return entry == selection->features.end() ? nullptr : &entry->second.options;
}

bool feature_state(const ModSelection* selection, const ModFeature& feature)
{
    if (!selection)
        return feature.default_enabled;
    if (feature.legacy)
        return selection->enabled;
    const auto entry = selection->features.find(feature.id);
    // enabled_set tells a stored "off" from no choice at all; without it, an entry that only holds
    // options would override the package's default.
    if (entry != selection->features.end() && entry->second.enabled_set)
        return entry->second.enabled;
    return feature.default_enabled;
}

} // namespace

const char* patch_target_name(ModPatchTarget target)
{
    switch (target) {
    case ModPatchTarget::main_exe:
        return "main_exe";
    case ModPatchTarget::disc_raw:
        return "disc_raw";
    case ModPatchTarget::disc_user:
        return "disc_user";
    }
    return "main_exe";
}

std::string overlap_resource(ModPatchTarget target, uint64_t a, uint64_t b)
{
    // The end is exclusive: a = b = 0x1F0 on main_exe gives "main_exe:0x1f0-0x1f1".
    return std::string(patch_target_name(target)) + ":0x" + hex(std::max(a, b)) + "-0x" + hex(std::min(a + 1, b + 1));
}

std::string canonical_resolution(const std::vector<const ModPackage*>& packages, const ModSelectionMap& selections,
                                 const std::vector<ModResolution::Write>& writes,
                                 const std::vector<ModResolution::Overlay>& overlays,
                                 const std::vector<ModResolution::DerivedDisc>& derived_discs,
                                 const std::vector<ModResolution::Plugin>& plugins,
                                 const std::vector<ModResolution::Resource>& resources,
                                 const std::string& source_disc)
{
    std::string out = "source_disc=" + source_disc + "\n";
    for (const ModPackage* package : packages) {
        out += package->id + "@" + package->version + "\n";
        const auto found = selections.find(package->id);
        const ModSelection* selection = found == selections.end() ? nullptr : &found->second;
        for (const ModFeature& feature : package->features) {
            out += "feature:" + feature.id + "=" + (feature_state(selection, feature) ? "enabled" : "disabled") + "\n";
            const std::map<std::string, std::string>* values = value_map(selection, feature);
            for (const ModOption& option : package->options) {
                if (option.feature != feature.id)
                    continue;
                // The effective value is written, so a stored choice equal to the default gives
                // the same text as no choice. Options of disabled features are listed too.
                std::string value = option.default_value;
                if (values)
                    if (const auto stored = values->find(option.id); stored != values->end())
                        value = stored->second;
                out += "feature:" + feature.id + ":" + option.id + "=" + value + "\n";
            }
        }
    }
    for (const ModResolution::Write& write : writes) {
        const std::string where = std::string(patch_target_name(write.target)) + "@" + hex(write.offset);
        if (write.fields.empty()) {
            out += where + ":" + hex_bytes(write.expected) + ">" + hex_bytes(write.bytes);
        } else {
            // A sparse write lists its guard apart from the fields it owns, each field closed by a
            // comma, so it can't read like a plain write of the same bytes.
            out += "sparse_" + where + ":guard=" + hex_bytes(write.expected) + ":owned=";
            for (const ModResolution::Write::Field& field : write.fields)
                out += hex(field.offset) + "=" + hex_bytes(field.bytes) + ",";
        }
        out += ":" + write.package + ":" + write.feature + "\n";
    }
    for (const ModResolution::Overlay& overlay : overlays)
        out += std::string(overlay.target == ModPatchTarget::disc_raw ? "disc_raw_overlay" : "disc_user_overlay") +
               "@" + hex(overlay.offset) + ":" + overlay.sha256 + ":" + overlay.expected_sha256 + ":" +
               overlay.package + ":" + overlay.feature + "\n";
    for (const ModResolution::DerivedDisc& disc : derived_discs)
        out += "derived_disc:" + disc.kind + ":" + disc.patch_sha256 + ":" + std::to_string(disc.output_size) + ":" +
               disc.output_sha256 + ":" + disc.package + "\n";
    for (const ModResolution::Plugin& plugin : plugins)
        out += "plugin:" + plugin.id + ":" + plugin.package + ":" + plugin.feature + "\n";
    // The path goes in as it stands, so the same resource under another folder gives another
    // fingerprint.
    for (const ModResolution::Resource& resource : resources)
        out += "resource:" + resource.package + ":" + resource.feature + ":" + resource.id + "=" +
               resource.path.string() + "\n";
    return out;
}

} // namespace DUREzavorV4
