/*
 * Streams bytes into a SHA-256 context and returns the digest as hex text, holding at most a block
 * or a sector of the image at a time. The whole-image hash and image_file_identity both pick their
 * file through hashed_file, so an identity describes the very file that was hashed. A CHD is
 * hashed through the disc reader sector by sector, another image as plain file bytes, while range
 * hashes go through the disc reader for both kinds. The caller's hash is filled only after the
 * last byte was read, so a failed call leaves no partial digest.
 */
#include "runtime/mods/mod_image_hash.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "runtime/disc/cue_sheet.h"
#include "runtime/disc/disc_path.h"
#include "runtime/disc/iso_reader.h"
#include "runtime/disc/psx_sha256.h"
#include "runtime/mods/mod_files.h"

namespace DUREzavorV4 {

namespace fs = std::filesystem;

namespace {

constexpr size_t kHashBlock = 1048576;

bool fail(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
    return false;
}

// Finalising ends the context: it takes no further data and needs psx_sha256_init before another
// hash.
std::string digest_text(psx_sha256_ctx& context)
{
    uint8_t digest[32];
    psx_sha256_final(&context, digest);
    return hex_bytes(digest, sizeof digest);
}

// The file a whole-image hash reads: the CHD itself, else the data track's file.
fs::path hashed_file(const fs::path& image, bool* chd)
{
    const DiscPathResolution resolution = resolve_disc_path(image);
    *chd = path_has_extension_ci(resolution.mount_path, ".chd");
    if (*chd)
        return resolution.mount_path;
    // Without a resolved data path the given path itself is hashed, so a missing file is reported
    // later by the open and not here.
    return resolution.data_path.empty() ? image : resolution.data_path;
}

bool hash_chd(const fs::path& chd, std::string& hash, std::string* error)
{
    PS1::ISOReader reader;
    if (!reader.Open(chd.string()))
        return fail(error, "cannot decode image fingerprint: " + chd.string());
    psx_sha256_ctx context;
    psx_sha256_init(&context);
    uint8_t sector[PS1::kSectorRawBytes];
    const uint32_t count = reader.GetSectorCount();
    for (uint32_t lba = 0; lba < count; ++lba) {
        if (!reader.ReadRawSector(lba, sector))
            return fail(error, "cannot finish decoding image fingerprint: " + chd.string());
        psx_sha256_update(&context, sector, sizeof sector);
    }
    hash = digest_text(context);
    return true;
}

} // namespace

bool sha256_plain_file(const fs::path& file, std::string& hash, std::string* error)
{
    hash.clear();
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(file.c_str(), "rb"), std::fclose);
    if (!in)
        return fail(error, "cannot fingerprint image: " + file.string());
    psx_sha256_ctx context;
    psx_sha256_init(&context);
    std::vector<uint8_t> block(kHashBlock);
    for (;;) {
        const size_t got = std::fread(block.data(), 1, block.size(), in.get());
        psx_sha256_update(&context, block.data(), got);
        // A short read means end of file or an error, and ferror below tells them apart. A file of
        // exactly 1048576 bytes takes a second read of 0 bytes, which leaves the digest unchanged.
        if (got < block.size())
            break;
    }
    if (std::ferror(in.get()))
        return fail(error, "cannot finish fingerprinting image: " + file.string());
    hash = digest_text(context);
    return true;
}

bool sha256_file(const fs::path& image, std::string& hash, std::string* error)
{
    hash.clear();
    if (image.empty())
        return true;
    bool chd = false;
    const fs::path file = hashed_file(image, &chd);
    return chd ? hash_chd(file, hash, error) : sha256_plain_file(file, hash, error);
}

bool image_file_identity(const fs::path& image, ImageFileIdentity& identity)
{
    bool chd = false;
    identity = {};
    identity.file = hashed_file(image, &chd);
    // The error_code overloads keep a missing file from throwing; the caller gets false, with
    // identity.file already filled in.
    std::error_code ec;
    identity.size = fs::file_size(identity.file, ec);
    if (ec)
        return false;
    identity.modified = fs::last_write_time(identity.file, ec);
    return !ec;
}

fs::path raw_image_path(const fs::path& image, std::string* error)
{
    if (!path_has_extension_ci(image, ".cue"))
        return image;
    const CueSheet sheet = parse_cue_sheet(image);
    if (!sheet.opened) {
        fail(error, "cannot open disc CUE: " + image.string());
        return {};
    }
    if (sheet.files.empty()) {
        fail(error, "disc CUE has no source file: " + image.string());
        return {};
    }
    return sheet.files.front().path;
}

bool sha256_disc_range(PS1::ISOReader& reader, bool chd, ModPatchTarget target, uint64_t offset, uint64_t length,
                       std::string& hash, std::string* error)
{
    const bool raw = target == ModPatchTarget::disc_raw;
    const uint64_t size = raw ? PS1::kSectorRawBytes : PS1::kSectorUserBytes;
    const uint32_t count = reader.GetSectorCount();
    psx_sha256_ctx context;
    psx_sha256_init(&context);
    uint8_t sector[PS1::kSectorRawBytes];
    while (length > 0) {
        const uint64_t lba = offset / size;
        const uint64_t start = offset % size;
        // Takes the rest of the current sector at most. For a raw range at offset 2350 of length
        // 10, the first pass hashes 2 bytes of sector 0 from position 2350, the second 8 bytes of
        // sector 1 from position 0.
        const uint64_t piece = std::min(length, size - start);
        // Checked before the read because the casts to uint32_t below lose nothing only while lba
        // is under the 32-bit sector count.
        if (lba >= count)
            return fail(error, chd ? "overlay expected range exceeds stock CHD"
                                   : "overlay expected range exceeds stock image");
        const bool read = raw ? reader.ReadRawSector(uint32_t(lba), sector) : reader.ReadSector(uint32_t(lba), sector);
        if (!read)
            return fail(error, chd ? "cannot decode stock CHD overlay range" : "cannot read stock image overlay range");
        psx_sha256_update(&context, sector + start, size_t(piece));
        offset += piece;
        length -= piece;
    }
    hash = digest_text(context);
    return true;
}

bool sha256_disc_range(const fs::path& image, ModPatchTarget target, uint64_t offset, uint64_t length,
                       std::string& hash, std::string* error)
{
    const bool chd = path_has_extension_ci(image, ".chd");
    PS1::ISOReader reader;
    if (image.empty() || !reader.Open(image.string()))
        return fail(error, (chd ? "cannot open stock CHD range: " : "cannot open stock image range: ") + image.string());
    return sha256_disc_range(reader, chd, target, offset, length, hash, error);
}

} // namespace DUREzavorV4
