// The SHA-256 texts mod packages name their game by and guard their disc overlays with:
// the whole-image hash of a disc, the hash of a plain file, the hash of one byte range of
// the disc's raw or user-data stream, and the cue sheet's first track file. Failures
// return false (or an empty path) with a message; nothing is thrown and nothing printed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "runtime/mods/mod_records.h"

namespace PS1 {
class ISOReader;
}

namespace DUREzavorV4 {

// The SHA-256 of a disc image: a CHD over its decoded 2352-byte sectors, any other image
// over the bytes of the file holding its data track (a cue sheet's data file). An empty
// path is no error: the hash is empty. Errors: "cannot decode image fingerprint: ",
// "cannot finish decoding image fingerprint: ", "cannot fingerprint image: ",
// "cannot finish fingerprinting image: ", each followed by the path.
bool sha256_file(const std::filesystem::path& image, std::string& hash, std::string* error);

// The SHA-256 of a file's bytes (an executable, a patch, a decoder's output), read in
// 1 MiB blocks; the same texts as above for a file that cannot be opened or read.
bool sha256_plain_file(const std::filesystem::path& file, std::string& hash, std::string* error);

// Which file a disc image's whole-image hash reads (the data file, or the CHD itself),
// and the size and modification time it had: a hash is reused while they stay the same.
struct ImageFileIdentity {
    std::filesystem::path file;
    uintmax_t size = 0;
    std::filesystem::file_time_type modified{};
    bool operator==(const ImageFileIdentity&) const = default;
};
bool image_file_identity(const std::filesystem::path& image, ImageFileIdentity& identity);

// A cue sheet's first FILE, joined to the sheet's folder; any other path unchanged.
// Errors (empty result): "cannot open disc CUE: " or "disc CUE has no source file: ",
// followed by the path.
std::filesystem::path raw_image_path(const std::filesystem::path& image, std::string* error);

// The SHA-256 of `length` bytes at `offset` of the disc's raw stream (2352 bytes a
// sector) or user-data stream (2048 bytes a sector), as the disc reader delivers them
// for the image: which bytes of a track file a sector is decided by the reader from the
// track's own layout, never by the file's size. Errors: "cannot open stock image range: "
// (or "cannot open stock CHD range: ") and the path; "overlay expected range exceeds stock
// image" (CHD); "cannot read stock image overlay range" ("cannot decode stock CHD overlay
// range").
bool sha256_disc_range(const std::filesystem::path& image, ModPatchTarget target, uint64_t offset, uint64_t length,
                       std::string& hash, std::string* error);
// The same on an image that is already open.
bool sha256_disc_range(PS1::ISOReader& reader, bool chd, ModPatchTarget target, uint64_t offset, uint64_t length,
                       std::string& hash, std::string* error);

} // namespace DUREzavorV4
