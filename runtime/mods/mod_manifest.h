// The value rules of manifest.toml that several readers share: hex byte texts, value
// encodings, integer predicates, and the MIPS instruction-pair guard. The reader itself
// is ModPackageManager::read_manifest (mod_packages.h).
#pragma once

#include <cstdint>
#include <string>

#include "runtime/mods/mod_records.h"

namespace DUREzavorV4 {

// Pairs of hex digits (either case), high digit first; '_' and white space anywhere are
// ignored. An empty or all-separator text gives true with no bytes.
bool parse_hex_bytes(const std::string& text, ModBytes& out);

bool parse_value_encoding(const std::string& text, ModValueEncoding& out);
bool parse_integer_predicate_op(const std::string& text, ModIntegerPredicateOp& out);

// Bytes an encoding occupies in the guard, and the largest value it can hold.
uint64_t encoding_width(ModValueEncoding encoding);
uint64_t encoding_max(ModValueEncoding encoding);

// Whether [min + addend, max + addend] stays in range and fits the encoding.
bool option_range_fits_encoding(int64_t min, int64_t max, ModValueEncoding encoding, int64_t addend);

// Eight guard bytes holding "lui r, hi" then "ori r, r, lo" with the same non-zero r.
bool linked_lui_ori_pair(const uint8_t* bytes);

// The sector size of a disc view: 2352 bytes raw, 2048 bytes of user data.
inline uint64_t disc_sector_size(ModPatchTarget target)
{
    return target == ModPatchTarget::disc_user ? 2048 : 2352;
}

} // namespace DUREzavorV4
