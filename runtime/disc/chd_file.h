// Read-only access to CHD images (version 5, the one current tools write): the header,
// metadata entries by tag and index, and whole hunks, decompressed and checked against
// their CRC-16. Images that depend on a parent image, older versions and unknown codecs
// are refused with a reason. Every offset, length and count taken from the file is
// checked against the file and against fixed limits before it is used.
#pragma once

#include <cstdint>
#include <string>
#include "runtime/platform/psx_types.h"

namespace PS1 {

enum class ChdError {
    None,
    FileNotFound,
    ReadError,
    InvalidFile,         // not a CHD, or a header that cannot be right
    UnsupportedVersion,  // a CHD of a version other than 5
    UnsupportedFormat,   // a codec this reader does not have
    RequiresParent,      // a delta image that needs its parent
    InvalidData,         // the map or metadata contradicts itself or the file
    DecompressionError,  // a hunk or the map does not decode to what its checksum says
    HunkOutOfRange,
    MetadataNotFound,
    InvalidParameter,
};

const char* chd_error_string(ChdError error);

inline constexpr u32 kChdMetadataTagCdTrack = 0x43485452;   // "CHTR"
inline constexpr u32 kChdMetadataTagCdTrack2 = 0x43485432;  // "CHT2"

// Limits that keep a hostile header from asking for huge buffers.
inline constexpr u32 kChdMaxHunkBytes = 8u << 20;
inline constexpr u64 kChdMaxHunkCount = 1u << 22;

struct ChdHeader {
    u32 version = 0;
    u32 compression[4] = {};
    u64 logical_bytes = 0;
    u64 map_offset = 0;
    u64 meta_offset = 0;
    u32 hunk_bytes = 0;
    u32 unit_bytes = 0;
    u32 hunk_count = 0;
    u64 unit_count = 0;
    u8 raw_sha1[20] = {};
    u8 sha1[20] = {};
    u8 parent_sha1[20] = {};
};

class ChdFile;

// Opens the image at path (UTF-8) for reading. On failure *out is null and reason, when
// given, receives a sentence for the user.
ChdError chd_open(const std::string& path, ChdFile** out, std::string* reason = nullptr);
void chd_close(ChdFile* chd);

const ChdHeader* chd_get_header(const ChdFile* chd);

// Copies up to out_size bytes of the index-th entry carrying tag; result_size receives
// the entry's full length. MetadataNotFound once the entries run out.
ChdError chd_get_metadata(ChdFile* chd, u32 tag, u32 index, void* out, u32 out_size,
                          u32* result_size = nullptr, u8* result_flags = nullptr);

// Reads hunk number hunk into buffer (hunk_bytes long).
ChdError chd_read(ChdFile* chd, u32 hunk, void* buffer);

} // namespace PS1
