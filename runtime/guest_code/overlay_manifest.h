// The .ranges manifest beside every native overlay library: the guest functions the
// library holds and, for each, the exact guest code ranges it was compiled from with
// their expected CRC-32. And the two checks that decide whether the guest code in RAM may
// be trusted to match a native function: the structural check of its ranges and the
// delay-slot check.
//
// The text format, one record per line (at most 128 characters, plain ASCII):
//   P <pair id>            1-16 hex digits; at most one; ties the manifest to its library
//   F <entry> <crc>        1-8 hex digits each; starts a function (entry kept in KSEG0 form)
//   R <start> <length>     1-8 hex digits each; a code range of the last F (at most 16)
//   # psxtavrix overlay provenance ...hosted-v1 | ...orphan-v1
// Any other line is a comment. Any defect makes the whole manifest absent.
#pragma once

#include <cstddef>
#include <vector>

#include "runtime/platform/psx_types.h"

inline constexpr int kManifestMaxRanges = 16;
inline constexpr int kManifestMaxLine = 128;

struct ManifestEntry {
    u32 entry;    // KSEG0 address
    u32 crc;      // expected CRC-32 of the ranges
    u32 present;  // 1
    u32 range_start[kManifestMaxRanges];
    u32 range_len[kManifestMaxRanges];
    i32 nranges;  // 0..16
};
static_assert(sizeof(ManifestEntry) == 144);

struct ParsedManifest {
    std::vector<ManifestEntry> entries;
    u64 pair_id = 0;
    bool has_pair = false;
    // 0 none, 1 hosted, 2 orphan, -1 unknown or repeated.
    i32 provenance = 0;
};

// True with the manifest in *out; false when the file is missing, unreadable, a link, or
// invalid. The pair id and its flag are set as soon as a well-formed P line is read, even
// when the manifest turns out invalid; the entries and the provenance only for a valid one.
bool parse_manifest(const char* path, ParsedManifest* out);
// The same on text already read.
bool parse_manifest_text(const char* text, size_t size, ParsedManifest* out);

// Skips blanks, reads 1..max_digits hex digits and requires a blank or the end after them.
bool manifest_hex_field(const char** cursor, int max_digits, u64* out);

// An entry fit to become a native candidate: present, 1-16 word-aligned, non-overlapping
// KSEG0 ranges inside the 2 MiB of RAM, and the entry inside one of them with at least one
// instruction after it.
int man_structurally_valid(const ManifestEntry* entry);

// The delay-slot check over RAM: 1 when every branch or jump in the ranges has its delay
// slot inside the ranges, holding no branch; 0 otherwise (also for bad ranges).
int ranges_delay_slots_hashed(const u32* starts, const u32* lengths, int count);

// The CRC-32 of the RAM bytes of the ranges, in order (starts taken by their low 29 bits).
u32 overlay_code_crc(const u32* starts, const u32* lengths, int count);
