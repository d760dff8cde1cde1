// The ZIP reading behind .psxmod archives. An archive is outside input: every count,
// offset and size it declares is checked against the bytes that are really there and
// against fixed limits before anything is allocated or written. Only stored and deflated
// entries are read, and no ZIP64 records: an archive that needs them fails a check.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace DUREzavorV4 {

inline constexpr uint32_t kZipMaxEntries = 4096;
inline constexpr uint64_t kZipMaxExpandedBytes = 268435456;

struct ArchiveEntry {
    std::string name;  // as stored, with every '\\' made '/'
    uint16_t method = 0;
    uint32_t crc32 = 0;
    uint32_t compressed_size = 0;
    uint32_t uncompressed_size = 0;
    uint32_t local_header_offset = 0;
    bool directory = false;  // the name ends with '/'
};

// The central directory, in order. Refuses an archive that is too small, has no end
// record, declares too many entries or a directory beyond the file, holds an encrypted
// entry, an unsupported method, a truncated record, an unsafe name, or expands beyond
// the size limit.
bool read_zip_directory(const std::vector<uint8_t>& archive, std::vector<ArchiveEntry>& entries, std::string* error);

// The contents of a file entry, checked against its CRC-32: a stored entry points into
// the archive, a deflated one is inflated into `storage` (never beyond its declared size).
bool read_zip_entry(const std::vector<uint8_t>& archive, const ArchiveEntry& entry, std::vector<uint8_t>& storage,
                    const uint8_t*& data, std::string* error);

} // namespace DUREzavorV4
