/*
 * Opens a version 5 CHD image, turns its hunk map into a table of entries and serves whole hunks
 * and metadata from it. chd_open builds a ChdFile, whose open parses the header first, because
 * both map readers depend on the hunk size, hunk count and codecs found there. Either map reader
 * then fills the same table, so read_hunk needs only an entry's kind to know how to fetch it.
 * Reads share one file stream, one scratch buffer and the codec objects without locking, so two
 * threads must not use the same ChdFile at once.
 */
#include "runtime/disc/chd_file.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "runtime/disc/chd_codecs.h"
#include "runtime/disc/chd_huffman.h"
#include "runtime/platform/psx_types.h"

namespace PS1 {

namespace {

// The last field, the parent hash, starts at byte 104 and takes 20 bytes, which gives 124.
constexpr u32 kHeaderBytesV5 = 124;
constexpr u32 kMetadataEntryHeader = 16;
// Metadata entries form a chain of file offsets that could lead back on itself; this bound ends
// the walk.
constexpr u32 kMaxMetadataEntries = 4096;

// Hunk kinds in the v5 map. 0-3 name a codec slot of the header; the pseudo kinds only
// occur in the compressed map and become SELF or PARENT while it is decoded.
enum HunkKind : u8 {
    // The values 0 to 3 double as indexes into codecs_, so they must not be renumbered.
    kKindCodec0 = 0,
    kKindCodec3 = 3,
    kKindNone = 4,
    kKindSelf = 5,
    kKindParent = 6,
    kKindRleSmall = 7,
    kKindRleLarge = 8,
    kKindSelf0 = 9,
    kKindSelf1 = 10,
    kKindParentSelf = 11,
    kKindParent0 = 12,
    kKindParent1 = 13,
    // Kinds of this reader only: the map of an uncompressed image carries no checksums.
    kKindPlain = 0x80,
    // Values from 0x80 up cannot clash with a decoded symbol, since the map's code has only 16
    // symbols.
    kKindZero = 0x81,
};

// Where one hunk's data comes from. A copy keeps length and crc at 0, and the map checksum counts
// on that.
struct HunkEntry {
    u64 offset = 0; // a file offset, or a hunk number for kKindSelf
    // Bytes occupied in the file: the packed size for a codec hunk, hunk_bytes for a stored one.
    u32 length = 0;
    u16 crc = 0;
    u8 kind = kKindZero;
};

// Reads a big-endian number of up to 8 bytes: 12 34 gives 0x1234. There is no bounds check, so the
// caller must have those bytes in hand.
u64 be(const u8* p, int bytes)
{
    u64 v = 0;
    for (int i = 0; i < bytes; ++i)
        v = v << 8 | p[i];
    return v;
}

// CRC-16/CCITT-FALSE (polynomial 0x1021, preset 0xFFFF, most significant bit first):
// the checksum of every hunk and of the decoded map. Every hunk read passes through it, so
// it takes eight bytes a step: table k gives the effect of a byte followed by k zero bytes.
struct Crc16Tables {
    u16 t[8][256];
    constexpr Crc16Tables() : t()
    {
        for (int i = 0; i < 256; ++i) {
            // The byte enters at the top of the register because bits are taken most significant
            // first. For i = 1, seven shifts bring 0x0100 to 0x8000 and the eighth pushes that bit
            // out, leaving t[0][1] = 0x1021.
            u16 r = u16(i << 8);
            for (int b = 0; b < 8; ++b)
                r = u16((r & 0x8000) ? (r << 1) ^ 0x1021 : r << 1);
            t[0][i] = r;
        }
        // Appending one more zero byte is an ordinary single-byte step with data 0, so each table
        // follows from the one before it.
        for (int k = 1; k < 8; ++k)
            for (int i = 0; i < 256; ++i)
                t[k][i] = u16((t[k - 1][i] << 8) ^ t[0][t[k - 1][i] >> 8]);
    }
};
constexpr Crc16Tables kCrc16;

// Takes and returns the running value, so a long input can be fed in pieces. Start with 0xFFFF; a
// size of 0 returns crc unchanged.
u16 crc16_update(u16 crc, const u8* data, size_t size)
{
    const auto& t = kCrc16.t;
    while (size >= 8) {
        // A CRC is linear, so the effects of the eight bytes can be looked up apart and XORed. The
        // old 16-bit value only overlaps the first two bytes, and data[0] uses table 7 because
        // seven bytes follow it.
        crc = u16(t[7][(crc >> 8) ^ data[0]] ^ t[6][(crc & 0xFF) ^ data[1]] ^ t[5][data[2]] ^
                       t[4][data[3]] ^ t[3][data[4]] ^ t[2][data[5]] ^ t[1][data[6]] ^ t[0][data[7]]);
        data += 8;
        size -= 8;
    }
    // Handles the last 0 to 7 bytes. A 12-byte map record takes one wide step and four of these.
    while (size--)
        crc = u16((crc << 8) ^ t[0][(crc >> 8) ^ *data++]);
    return crc;
}

// Makes a codec code readable for error messages: 0x7A6C6962 becomes "zlib". Bytes outside
// printable ASCII turn into '?', so file content cannot put control characters into the text.
std::string fourcc_text(u32 code)
{
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        char c = char((code >> shift) & 0xFF);
        text += (c >= 0x20 && c < 0x7F) ? c : '?';
    }
    return text;
}

} // namespace

// One opened image. read_hunk and metadata count on a successful open, and chd_open hands out no
// object without one.
class ChdFile {
public:
    ChdError open(const std::string& path, std::string* reason);
    ChdError read_hunk(u32 hunk, u8* buffer);
    ChdError metadata(u32 tag, u32 index, void* out, u32 out_size, u32* result_size,
                      u8* result_flags);
    const ChdHeader& header() const { return header_; }

private:
    ChdError fail(ChdError error, std::string* reason, const std::string& text)
    {
        if (reason)
            *reason = text;
        return error;
    }
    bool read_at(u64 offset, void* buffer, size_t size);
    // Subtracts instead of testing offset + size, which could wrap around for values from the
    // file. The first comparison keeps the subtraction from going below zero.
    bool fits(u64 offset, u64 size) const { return offset <= file_size_ && size <= file_size_ - offset; }
    ChdError parse_header(std::string* reason);
    ChdError read_plain_map(std::string* reason);
    ChdError read_compressed_map(std::string* reason);

    std::ifstream file_;
    u64 file_size_ = 0;
    ChdHeader header_;
    // Decides which of the two map layouts is read.
    bool compressed_ = false;
    std::vector<HunkEntry> map_;
    // Indexed by hunk kind; a slot the header leaves empty stays null.
    std::unique_ptr<ChdCodec> codecs_[4];
    // Scratch space for packed hunks, kept between reads so that its memory is reused.
    std::vector<u8> packed_;
};

// All or nothing: a short read counts as failure, though the buffer may then be partly written.
bool ChdFile::read_at(u64 offset, void* buffer, size_t size)
{
    if (!fits(offset, size))
        return false;
    // A failure flag left on the stream would make the seek do nothing.
    file_.clear();
    file_.seekg(std::streamoff(offset));
    file_.read(static_cast<char*>(buffer), std::streamsize(size));
    // Catches a file that has become shorter since its size was taken.
    bool ok = file_.gcount() == std::streamsize(size);
    file_.clear();
    return ok;
}

ChdError ChdFile::open(const std::string& path, std::string* reason)
{
    std::error_code ec;
    std::filesystem::path fs_path(path);
    auto status = std::filesystem::status(fs_path, ec);
    if (ec || !std::filesystem::exists(status))
        return fail(ChdError::FileNotFound, reason, "The CHD file does not exist.");
    if (std::filesystem::is_directory(status))
        return fail(ChdError::InvalidFile, reason, "The CHD path names a directory.");
    // A named pipe would hold the open up; a device is no image.
    if (!std::filesystem::is_regular_file(status))
        return fail(ChdError::InvalidFile, reason, "The CHD path names no regular file.");
    file_.open(fs_path, std::ios::binary);
    if (!file_)
        return fail(ChdError::ReadError, reason, "The CHD file could not be opened for reading.");
    file_.seekg(0, std::ios::end);
    auto end = file_.tellg();
    // Must come before the cast: -1 as a u64 would be a huge size, and the bounds checks in fits
    // would then pass almost anything.
    if (end < 0)
        return fail(ChdError::ReadError, reason, "The size of the CHD file could not be determined.");
    file_size_ = u64(end);

    ChdError error = parse_header(reason);
    if (error != ChdError::None)
        return error;
    return compressed_ ? read_compressed_map(reason) : read_plain_map(reason);
}

ChdError ChdFile::parse_header(std::string* reason)
{
    u8 raw[kHeaderBytesV5] = {};
    // Only the first 16 bytes are read at this point. They hold the signature, length and version,
    // so an image of another version is reported as such even if its header is shorter than 124
    // bytes.
    if (file_size_ < 16 || !read_at(0, raw, 16) || std::memcmp(raw, "MComprHD", 8) != 0)
        return fail(ChdError::InvalidFile, reason, "The file is not a CHD image (no MComprHD signature).");
    u32 length = u32(be(raw + 8, 4));
    header_.version = u32(be(raw + 12, 4));
    if (header_.version != 5)
        return fail(ChdError::UnsupportedVersion, reason,
                    "CHD version " + std::to_string(header_.version) +
                        " is not supported; only version 5 images can be read (chdman copy converts older ones).");
    if (length != kHeaderBytesV5 || !read_at(0, raw, kHeaderBytesV5))
        return fail(ChdError::InvalidFile, reason, "The CHD header is truncated or has the wrong length.");

    for (int i = 0; i < 4; ++i)
        header_.compression[i] = u32(be(raw + 16 + 4 * i, 4));
    header_.logical_bytes = be(raw + 32, 8);
    header_.map_offset = be(raw + 40, 8);
    header_.meta_offset = be(raw + 48, 8);
    header_.hunk_bytes = u32(be(raw + 56, 4));
    header_.unit_bytes = u32(be(raw + 60, 4));
    std::memcpy(header_.raw_sha1, raw + 64, 20);
    std::memcpy(header_.sha1, raw + 84, 20);
    std::memcpy(header_.parent_sha1, raw + 104, 20);

    static const u8 kNoParent[20] = {};
    if (std::memcmp(header_.parent_sha1, kNoParent, 20) != 0)
        return fail(ChdError::RequiresParent, reason,
                    "The CHD is a delta image that needs its parent CHD; parent images are not supported.");
    // Has to precede the divisions below, which would fail on a hunk size of 0.
    if (header_.hunk_bytes == 0 || header_.hunk_bytes > kChdMaxHunkBytes)
        return fail(ChdError::InvalidFile, reason,
                    "The CHD hunk size " + std::to_string(header_.hunk_bytes) + " is out of range.");
    if (header_.unit_bytes == 0 || header_.hunk_bytes % header_.unit_bytes != 0)
        return fail(ChdError::InvalidFile, reason, "The CHD unit size does not divide its hunk size.");
    // Rounds up through the remainder because logical_bytes is still unchecked and adding to it
    // could overflow. With hunks of 19584 bytes, 40000 logical bytes give 2 full hunks and a rest
    // of 832, so 3 hunks.
    u64 hunks = header_.logical_bytes / header_.hunk_bytes +
                     (header_.logical_bytes % header_.hunk_bytes != 0 ? 1 : 0);
    if (hunks > kChdMaxHunkCount)
        return fail(ChdError::InvalidFile, reason, "The CHD claims more hunks than any disc image holds.");
    header_.hunk_count = u32(hunks);
    // Adding before dividing cannot overflow here: at most 2^22 hunks of at most 2^23 bytes keep
    // logical_bytes within 2^45.
    header_.unit_count = (header_.logical_bytes + header_.unit_bytes - 1) / header_.unit_bytes;

    // The first slot alone decides this; the loop below still checks the other slots, and an
    // unsupported codec is refused even if no hunk uses it.
    compressed_ = header_.compression[0] != kChdCodecNone;
    for (int i = 0; i < 4; ++i) {
        u32 codec = header_.compression[i];
        if (codec == kChdCodecNone)
            continue;
        if (!chd_codec_supported(codec))
            return fail(ChdError::UnsupportedFormat, reason,
                        "The CHD uses the codec '" + fourcc_text(codec) + "', which this reader does not support.");
        codecs_[i] = chd_make_codec(codec, header_.hunk_bytes);
        if (!codecs_[i])
            return fail(ChdError::UnsupportedFormat, reason,
                        "The CHD codec '" + fourcc_text(codec) + "' cannot be used with a hunk size of " +
                            std::to_string(header_.hunk_bytes) + " bytes.");
    }
    return ChdError::None;
}

// The map of an uncompressed image is one 4-byte big-endian block number per hunk.
ChdError ChdFile::read_plain_map(std::string* reason)
{
    u64 bytes = u64(header_.hunk_count) * 4;
    // Checked before the vector is allocated, so the file's own size bounds the allocation.
    if (!fits(header_.map_offset, bytes))
        return fail(ChdError::InvalidFile, reason, "The CHD hunk map lies outside the file.");
    std::vector<u8> raw(bytes);
    if (!read_at(header_.map_offset, raw.data(), raw.size()))
        return fail(ChdError::InvalidFile, reason, "The CHD hunk map lies outside the file.");
    map_.assign(header_.hunk_count, HunkEntry{});
    for (u32 i = 0; i < header_.hunk_count; ++i) {
        u64 block = be(&raw[size_t(i) * 4], 4);
        HunkEntry& entry = map_[i];
        // Block 0 would be the place of the header, so the number is free to mean a hunk of zeros
        // that takes no space in the file.
        if (block == 0) {
            entry.kind = kKindZero;
            continue;
        }
        entry.kind = kKindPlain;
        // Blocks count in units of a hunk: block 3 with 4096-byte hunks lies at offset 12288. A
        // 32-bit block times at most 2^23 fits a u64 easily.
        entry.offset = block * header_.hunk_bytes;
        entry.length = header_.hunk_bytes;
        if (!fits(entry.offset, entry.length))
            return fail(ChdError::InvalidData, reason,
                        "The CHD hunk map points past the end of the file (the file may be truncated).");
    }
    return ChdError::None;
}

// Works in three passes: kinds, then the fields each kind needs, then a check against the file.
// The first two share one bit reader, because the fields start at the very bit where the kinds
// end; a misread kind would shift everything after it.
ChdError ChdFile::read_compressed_map(std::string* reason)
{
    const std::string bad_map = "The CHD hunk map is damaged.";
    u8 head[16];
    if (!read_at(header_.map_offset, head, sizeof head))
        return fail(ChdError::InvalidFile, reason, "The CHD hunk map lies outside the file (the file may be truncated).");
    u64 map_bytes = be(head, 4);
    u64 first_offset = be(head + 4, 6);
    u16 map_crc = u16(be(head + 10, 2));
    int length_bits = head[12];
    int self_bits = head[13];
    int parent_bits = head[14];
    // The bit reader handles widths of 0 to 32 only.
    if (length_bits > 32 || self_bits > 32 || parent_bits > 32)
        return fail(ChdError::InvalidData, reason, bad_map);
    if (!fits(header_.map_offset + sizeof head, map_bytes))
        return fail(ChdError::InvalidFile, reason, "The CHD hunk map lies outside the file (the file may be truncated).");
    std::vector<u8> packed(map_bytes);
    if (!read_at(header_.map_offset + sizeof head, packed.data(), packed.size()))
        return fail(ChdError::InvalidFile, reason, "The CHD hunk map lies outside the file (the file may be truncated).");

    ChdBitReader bits(packed.data(), packed.size());
    ChdHuffmanDecoder decoder(16, 8);
    if (!decoder.import_tree_rle(bits))
        return fail(ChdError::InvalidData, reason, bad_map);

    // First the kind of every hunk, with runs of the previous kind coded as RLE symbols.
    const u32 hunks = header_.hunk_count;
    map_.assign(hunks, HunkEntry{});
    // A run symbol on the very first hunk therefore repeats codec slot 0.
    u8 last = kKindCodec0;
    u32 repeat = 0;
    for (u32 i = 0; i < hunks; ++i) {
        if (repeat > 0) {
            map_[i].kind = last;
            --repeat;
            continue;
        }
        int symbol = decoder.decode(bits);
        if (symbol == kKindRleSmall) {
            int n = decoder.decode(bits);
            if (n < 0)
                return fail(ChdError::InvalidData, reason, bad_map);
            map_[i].kind = last;
            // The symbol covers the current hunk and repeat more, so n = 0 stands for 3 hunks and
            // n = 15 for 18.
            repeat = 2 + u32(n);
        } else if (symbol == kKindRleLarge) {
            int high = decoder.decode(bits);
            int low = decoder.decode(bits);
            if (high < 0 || low < 0)
                return fail(ChdError::InvalidData, reason, bad_map);
            map_[i].kind = last;
            // Continues where the small run ends, from 19 to 274 hunks. With high 1 and low 2,
            // repeat is 18 + 16 + 2 = 36, so 37 hunks share the kind. A run reaching past the last
            // hunk is simply cut off by the loop.
            repeat = 2 + 16 + (u32(high) << 4) + u32(low);
        } else if (symbol < 0 || symbol > kKindParent1) {
            // Symbols 14 and 15 have no meaning here, and -1 is a bit pattern without a code.
            return fail(ChdError::InvalidData, reason, bad_map);
        } else {
            // Only this branch changes last, so run symbols never enter the map, while the short
            // copy kinds can be repeated like any other.
            map_[i].kind = last = u8(symbol);
        }
        // Bits past the end read as zero and may still decode to a symbol, so the flag has to be
        // asked.
        if (bits.overrun())
            return fail(ChdError::InvalidData, reason, bad_map);
    }

    // Then lengths, checksums and references, in hunk order; data hunks follow one another
    // in the file from first_offset on. The checksum covers the map as 12-byte records.
    u64 cursor = first_offset;
    u64 last_self = 0;
    u16 crc = 0xFFFF;
    for (u32 i = 0; i < hunks; ++i) {
        HunkEntry& entry = map_[i];
        switch (entry.kind) {
        case kKindCodec0:
        case kKindCodec0 + 1:
        case kKindCodec0 + 2:
        case kKindCodec3:
            // The stream stores no offsets, only lengths. With first_offset 1000 and lengths 300
            // and 200, the hunks lie at 1000 and 1300 and the next one at 1500.
            entry.offset = cursor;
            entry.length = bits.read(length_bits);
            entry.crc = u16(bits.read(16));
            cursor += entry.length;
            // read_hunk calls the codec without a null check and relies on this one.
            if (!codecs_[entry.kind])
                return fail(ChdError::InvalidData, reason, "The CHD hunk map names a codec slot the header leaves empty.");
            break;
        case kKindNone:
            entry.offset = cursor;
            // A stored hunk has no length field in the stream, since its size is known.
            entry.length = header_.hunk_bytes;
            entry.crc = u16(bits.read(16));
            cursor += entry.length;
            break;
        case kKindSelf:
            entry.offset = last_self = bits.read(self_bits);
            break;
        case kKindSelf1:
            // Steps to the hunk after the last one referred to, so a run copies a contiguous
            // stretch: after a reference to 40, three of these give 41, 42 and 43.
            ++last_self;
            [[fallthrough]];
        case kKindSelf0:
            // Rewritten before the record below is built, because the checksum covers the resolved
            // kind and hunk number, not the short form.
            entry.kind = kKindSelf;
            entry.offset = last_self;
            break;
        default:
            // A reference into a parent image, in an image that has none.
            return fail(ChdError::InvalidData, reason, "The CHD hunk map refers to a parent image.");
        }
        if (bits.overrun())
            return fail(ChdError::InvalidData, reason, bad_map);

        // Kind, 3 bytes of length, 6 bytes of offset and 2 bytes of CRC, each most significant
        // byte first. A change to what entry holds at this point breaks the comparison with
        // map_crc.
        u8 record[12];
        record[0] = entry.kind;
        record[1] = u8(entry.length >> 16);
        record[2] = u8(entry.length >> 8);
        record[3] = u8(entry.length);
        for (int b = 0; b < 6; ++b)
            record[4 + b] = u8(entry.offset >> (40 - 8 * b));
        record[10] = u8(entry.crc >> 8);
        record[11] = u8(entry.crc);
        crc = crc16_update(crc, record, sizeof record);
    }
    if (crc != map_crc)
        return fail(ChdError::DecompressionError, reason, "The CHD hunk map fails its checksum.");

    // With the checksum good, what remains to check is that the map fits this file: data
    // inside it, copies pointing back at earlier hunks (so a chain of copies always ends).
    for (u32 i = 0; i < hunks; ++i) {
        const HunkEntry& entry = map_[i];
        if (entry.kind == kKindSelf) {
            // The target must be strictly earlier, so hunk 0 can never be a copy.
            if (entry.offset >= i)
                return fail(ChdError::InvalidData, reason, bad_map);
        } else if (!fits(entry.offset, entry.length)) {
            return fail(ChdError::InvalidData, reason,
                        "The CHD hunk map points past the end of the file (the file may be truncated).");
        }
    }
    return ChdError::None;
}

// Fills hunk_bytes of buffer even for a last hunk that logical_bytes covers only in part. After an
// error the buffer's content is not to be used.
ChdError ChdFile::read_hunk(u32 hunk, u8* buffer)
{
    if (hunk >= map_.size())
        return ChdError::HunkOutOfRange;
    // Copies always point at an earlier hunk, so this walk ends.
    while (map_[hunk].kind == kKindSelf)
        hunk = u32(map_[hunk].offset);
    // For a copy this is the entry of the hunk that holds the data, so its checksum is the one
    // that applies.
    const HunkEntry& entry = map_[hunk];
    const u32 size = header_.hunk_bytes;
    switch (entry.kind) {
    case kKindZero:
        std::memset(buffer, 0, size);
        return ChdError::None;
    case kKindPlain:
        // Returns at once, since there is no checksum to compare.
        return read_at(entry.offset, buffer, size) ? ChdError::None : ChdError::ReadError;
    case kKindNone:
        if (!read_at(entry.offset, buffer, size))
            return ChdError::ReadError;
        break;
    default:
        // The length was checked against the file when the map was read, so this cannot grow
        // beyond the file's size.
        packed_.resize(entry.length);
        if (!read_at(entry.offset, packed_.data(), packed_.size()))
            return ChdError::ReadError;
        if (!codecs_[entry.kind]->decompress(packed_.data(), packed_.size(), buffer, size))
            return ChdError::DecompressionError;
        break;
    }
    // The checksum is taken over the unpacked bytes, so it also catches a codec that succeeds with
    // wrong output.
    if (crc16_update(0xFFFF, buffer, size) != entry.crc)
        return ChdError::DecompressionError;
    return ChdError::None;
}

// Follows the chain from meta_offset, where each entry gives the offset of the next and 0 ends it.
// index counts only entries with the wanted tag: index 1 skips the first match and returns the
// second.
ChdError ChdFile::metadata(u32 tag, u32 index, void* out, u32 out_size, u32* result_size,
                           u8* result_flags)
{
    u64 offset = header_.meta_offset;
    for (u32 visited = 0; offset != 0 && visited < kMaxMetadataEntries; ++visited) {
        u8 head[kMetadataEntryHeader];
        if (!read_at(offset, head, sizeof head))
            return ChdError::InvalidData;
        u32 entry_tag = u32(be(head, 4));
        u8 flags = head[4];
        // An entry header is a 4-byte tag, 1 byte of flags, a 3-byte length and the 8-byte offset
        // of the next entry; the data follows directly.
        u32 length = u32(be(head + 5, 3));
        u64 next = be(head + 8, 8);
        if (entry_tag == tag) {
            if (index == 0) {
                if (!fits(offset + sizeof head, length))
                    return ChdError::InvalidData;
                u32 copy = length < out_size ? length : out_size;
                if (copy > 0 && !read_at(offset + sizeof head, out, copy))
                    return ChdError::ReadError;
                // Reports the full length even if less was copied, so a caller can see that its
                // buffer was too small.
                if (result_size)
                    *result_size = length;
                if (result_flags)
                    *result_flags = flags;
                return ChdError::None;
            }
            --index;
        }
        offset = next;
    }
    // A non-zero offset here means the entry limit stopped the walk, as with a chain that loops.
    return offset == 0 ? ChdError::MetadataNotFound : ChdError::InvalidData;
}

const char* chd_error_string(ChdError error)
{
    switch (error) {
    case ChdError::None: return "no error";
    case ChdError::FileNotFound: return "file not found";
    case ChdError::ReadError: return "read error";
    case ChdError::InvalidFile: return "not a valid CHD file";
    case ChdError::UnsupportedVersion: return "unsupported CHD version";
    case ChdError::UnsupportedFormat: return "unsupported CHD codec";
    case ChdError::RequiresParent: return "CHD needs a parent image";
    case ChdError::InvalidData: return "invalid CHD data";
    case ChdError::DecompressionError: return "CHD decompression error";
    case ChdError::HunkOutOfRange: return "hunk out of range";
    case ChdError::MetadataNotFound: return "metadata not found";
    case ChdError::InvalidParameter: return "invalid parameter";
    }
    // Reached only by a value that is not one of the enumerators.
    return "unknown CHD error";
}

// On success the caller owns *out and must pass it to chd_close. On failure the half-opened object
// is destroyed here, and the file is closed with it.
ChdError chd_open(const std::string& path, ChdFile** out, std::string* reason)
{
    if (!out)
        return ChdError::InvalidParameter;
    *out = nullptr;
    auto chd = std::make_unique<ChdFile>();
    ChdError error = chd->open(path, reason);
    if (error != ChdError::None)
        return error;
    *out = chd.release();
    return ChdError::None;
}

// Null is allowed, as delete ignores it. Pointers obtained from chd_get_header are invalid
// afterwards.
void chd_close(ChdFile* chd)
{
    delete chd;
}

// The result points into chd itself and must not be freed.
const ChdHeader* chd_get_header(const ChdFile* chd)
{
    return chd ? &chd->header() : nullptr;
}

ChdError chd_get_metadata(ChdFile* chd, u32 tag, u32 index, void* out, u32 out_size,
                          u32* result_size, u8* result_flags)
{
    // A null out is accepted with out_size 0, which lets a caller ask for an entry's length before
    // allocating room for it.
    if (!chd || (!out && out_size != 0))
        return ChdError::InvalidParameter;
    return chd->metadata(tag, index, out, out_size, result_size, result_flags);
}

// The buffer's size cannot be checked here; it must hold the header's hunk_bytes.
ChdError chd_read(ChdFile* chd, u32 hunk, void* buffer)
{
    if (!chd || !buffer)
        return ChdError::InvalidParameter;
    return chd->read_hunk(hunk, static_cast<u8*>(buffer));
}

} // namespace PS1
