// The canonical text of a mod plan, line by line: the source disc, every active package
// with the state of each feature and the value of each option, and every write, overlay,
// derived disc, plugin and resource. Two plans with the same inputs and entries have the
// same text; the plan's fingerprint is the SHA-256 of it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/mods/mod_records.h"

namespace DUREzavorV4 {

std::string canonical_resolution(const std::vector<const ModPackage*>& packages, const ModSelectionMap& selections,
                                 const std::vector<ModResolution::Write>& writes,
                                 const std::vector<ModResolution::Overlay>& overlays,
                                 const std::vector<ModResolution::DerivedDisc>& derived_discs,
                                 const std::vector<ModResolution::Plugin>& plugins,
                                 const std::vector<ModResolution::Resource>& resources,
                                 const std::string& source_disc);

// "main_exe", "disc_raw" or "disc_user".
const char* patch_target_name(ModPatchTarget target);

// The overlap of the one-byte spans at a and b, as target:0x<start>-0x<end>.
std::string overlap_resource(ModPatchTarget target, uint64_t a, uint64_t b);

} // namespace DUREzavorV4
