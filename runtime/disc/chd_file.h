// Read-only access to CHD images (version 5, the one current tools write): the header,
// metadata entries by tag and index, and whole hunks, decompressed and checked against
// their CRC-16. Images that depend on a parent image, older versions and unknown codecs
// are refused with a reason. Every offset, length and count taken from the file is
// checked against the file and against fixed limits before it is used.
#pragma once

#include <cstdint>
#include <string>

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

inline constexpr uint32_t kChdMetadataTagCdTrack = 0x43485452;   // "CHTR"
inline constexpr uint32_t kChdMetadataTagCdTrack2 = 0x43485432;  // "CHT2"

// Limits that keep a hostile header from asking for huge buffers.
inline constexpr uint32_t kChdMaxHunkBytes = 8u << 20;
inline constexpr uint64_t kChdMaxHunkCount = 1u << 22;

struct ChdHeader {
    uint32_t version = 0;
    uint32_t compression[4] = {};
    uint64_t logical_bytes = 0;
    uint64_t map_offset = 0;
    uint64_t meta_offset = 0;
    uint32_t hunk_bytes = 0;
    uint32_t unit_bytes = 0;
    uint32_t hunk_count = 0;
    uint64_t unit_count = 0;
    uint8_t raw_sha1[20] = {};
    uint8_t sha1[20] = {};
    uint8_t parent_sha1[20] = {};
};

class ChdFile;

// Opens the image at path (UTF-8) for reading. On failure *out is null and reason, when
// given, receives a sentence for the user.
ChdError chd_open(const std::string& path, ChdFile** out, std::string* reason = nullptr);
void chd_close(ChdFile* chd);

const ChdHeader* chd_get_header(const ChdFile* chd);

// Copies up to out_size bytes of the index-th entry carrying tag; result_size receives
// the entry's full length. MetadataNotFound once the entries run out.
ChdError chd_get_metadata(ChdFile* chd, uint32_t tag, uint32_t index, void* out, uint32_t out_size,
                          uint32_t* result_size = nullptr, uint8_t* result_flags = nullptr);

// Reads hunk number hunk into buffer (hunk_bytes long).
ChdError chd_read(ChdFile* chd, uint32_t hunk, void* buffer);

} // namespace PS1
