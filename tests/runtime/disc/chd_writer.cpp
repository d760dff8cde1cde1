/*
 * Builds a CHD v5 image wholly in memory and writes it out in one go. write_test_chd lays the
 * tracks' sectors out as one run of 2448-byte frames and describes each track in a text entry,
 * then appends metadata, hunks and map, in that order, to a buffer whose first 124 bytes are held
 * back for the header. The header is filled in last, because the map offset and the digests are
 * known only then. The helpers pack one hunk, write big-endian numbers and single bits, and
 * compute the CRC-16 used in the map of a compressed image.
 */
#include "tests/runtime/disc/chd_writer.h"

#include "runtime/disc/psx_sha1.h"

#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>

namespace disc_test {

namespace {

constexpr uint32_t kSector = 2352;
constexpr uint32_t kSubcode = 96;
constexpr uint32_t kFrame = kSector + kSubcode;

// Works from the top bit down with polynomial 0x1021 and no final inversion, so a returned value
// can be passed back as crc to continue over more bytes. The map checksum relies on this; with n
// == 0 the crc comes back unchanged.
uint16_t crc16(const uint8_t* p, size_t n, uint16_t crc = 0xFFFF)
{
    for (size_t i = 0; i < n; ++i) {
        crc ^= uint16_t(p[i] << 8);
        for (int b = 0; b < 8; ++b)
            crc = uint16_t((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

// Appends the low bytes of v, most significant first: put_be(out, 0x0102, 3) adds 00 01 02. Higher
// bits are dropped silently, so the caller must choose a width that holds the value.
void put_be(std::vector<uint8_t>& out, uint64_t v, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(uint8_t(v >> (8 * i)));
}

void put_be_at(uint8_t* p, uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        p[i] = uint8_t(v >> (8 * (bytes - 1 - i)));
}

// The negative window size selects a bare deflate stream, without the zlib header and trailing
// checksum.
bool deflate_raw(const uint8_t* src, size_t n, std::vector<uint8_t>& out)
{
    z_stream z{};
    if (deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    // One deflate call has to finish the stream, so the buffer is sized for the worst case first
    // and cut to total_out afterwards. Anything but Z_STREAM_END counts as failure.
    out.resize(deflateBound(&z, uLong(n)) + 16);
    z.next_in = const_cast<Bytef*>(src);
    z.avail_in = uInt(n);
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    int r = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return r == Z_STREAM_END;
}

bool zstd_frame(const uint8_t* src, size_t n, std::vector<uint8_t>& out)
{
    out.resize(ZSTD_compressBound(n));
    size_t r = ZSTD_compress(out.data(), out.size(), src, n, 19);
    if (ZSTD_isError(r))
        return false;
    out.resize(r);
    return true;
}

// The CD codec layout: flag bytes (no frame has its parity dropped here), the length of
// the sector stream, the sector stream, the subcode stream.
bool cd_pack(const uint8_t* hunk, uint32_t hunk_bytes, bool zstd, std::vector<uint8_t>& out)
{
    // The hunk must hold whole frames, which write_test_chd checks beforehand; a remainder would
    // be lost in this division.
    uint32_t frames = hunk_bytes / kFrame;
    std::vector<uint8_t> sectors, subcode;
    // Sectors and subcode are gathered into separate streams and compressed apart. A hunk of 8
    // frames (19584 bytes) gives 18816 sector bytes and 768 subcode bytes.
    for (uint32_t f = 0; f < frames; ++f) {
        sectors.insert(sectors.end(), hunk + f * kFrame, hunk + f * kFrame + kSector);
        subcode.insert(subcode.end(), hunk + f * kFrame + kSector, hunk + (f + 1) * kFrame);
    }
    std::vector<uint8_t> base, sub;
    bool ok = zstd ? zstd_frame(sectors.data(), sectors.size(), base) && zstd_frame(subcode.data(), subcode.size(), sub)
                   : deflate_raw(sectors.data(), sectors.size(), base) && deflate_raw(subcode.data(), subcode.size(), sub);
    if (!ok)
        return false;
    // The width of the length field follows from the uncompressed hunk size, which a reader knows
    // too. A stream too long for that field is refused, since put_be would cut its length short.
    size_t length_bytes = hunk_bytes < 65536 ? 2 : 3;
    if (base.size() >= (size_t(1) << (8 * length_bytes)))
        return false;
    // One flag bit per frame, rounded up to bytes: 8 frames take one byte, 9 take two.
    out.assign((frames + 7) / 8, 0);
    put_be(out, base.size(), int(length_bytes));
    out.insert(out.end(), base.begin(), base.end());
    out.insert(out.end(), sub.begin(), sub.end());
    return true;
}

// Packs values most significant bit first. Writing 4 in four bits twice gives the single byte
// 0x44; unused low bits of the last byte stay zero.
class BitWriter {
public:
    void write(uint32_t value, int bits)
    {
        for (int i = bits - 1; i >= 0; --i) {
            if (count_ % 8 == 0)
                bytes_.push_back(0);
            if ((value >> i) & 1)
                bytes_.back() |= uint8_t(0x80 >> (count_ % 8));
            ++count_;
        }
    }
    const std::vector<uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
    size_t count_ = 0;
};

// Reads exactly four characters, so s must have at least that many; "cdzl" becomes 0x63647A6C.
uint32_t fourcc(const std::string& s)
{
    return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 |
           uint8_t(s[3]);
}

} // namespace

void sha1(const uint8_t* data, size_t size, uint8_t out[20])
{
    psx_sha1_compute(data, size, out);
}

bool write_test_chd(const std::filesystem::path& path, const std::vector<ChdWriterTrack>& tracks,
                    const ChdWriterOptions& options, std::string* error)
{
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    const bool cd_codec = options.codec == "cdzl" || options.codec == "cdzs";
    const bool plain = options.codec == "none";
    if (!cd_codec && !plain && options.codec != "zstd")
        return fail("unknown codec " + options.codec);
    // A zero size would divide by zero below, and cd_pack can only split whole frames.
    if (options.hunk_bytes == 0 || (cd_codec && options.hunk_bytes % kFrame != 0))
        return fail("hunk size does not suit the codec");

    // The frame sequence: sector + empty subcode, audio big-endian, each track padded to
    // a multiple of four frames.
    std::vector<uint8_t> logical;
    std::vector<std::string> metadata;
    for (size_t t = 0; t < tracks.size(); ++t) {
        const ChdWriterTrack& track = tracks[t];
        // Bytes after the last whole sector are ignored.
        size_t frames = track.sectors.size() / kSector;
        for (size_t f = 0; f < frames; ++f) {
            const uint8_t* s = &track.sectors[f * kSector];
            size_t at = logical.size();
            // The new frame is zero-filled, which leaves its 96 subcode bytes empty once the
            // sector is copied in.
            logical.resize(at + kFrame, 0);
            if (track.type == "AUDIO") {
                for (uint32_t i = 0; i < kSector; i += 2) {
                    logical[at + i] = s[i + 1];
                    logical[at + i + 1] = s[i];
                }
            } else {
                std::memcpy(&logical[at], s, kSector);
            }
        }
        // Earlier tracks already end on a multiple of four, so this pads just the current one: 5
        // frames grow to 8. The FRAMES value below still says 5.
        while ((logical.size() / kFrame) % 4 != 0)
            logical.resize(logical.size() + kFrame, 0);
        metadata.push_back("TRACK:" + std::to_string(t + 1) + " TYPE:" + track.type + " SUBTYPE:NONE FRAMES:" +
                           std::to_string(frames) + " PREGAP:" + std::to_string(track.pregap) +
                           " PGTYPE:" + track.pregap_type + " PGSUB:NONE POSTGAP:0");
    }
    const uint64_t logical_bytes = logical.size();
    const uint32_t hunk_bytes = options.hunk_bytes;
    // Rounds up: 20 frames are 48960 bytes, which need 3 hunks of 19584. The zero fill goes into a
    // copy, because the header's size and the data digest cover the unfilled bytes.
    const uint64_t hunks = (logical_bytes + hunk_bytes - 1) / hunk_bytes;
    std::vector<uint8_t> padded = logical;
    padded.resize(hunks * hunk_bytes, 0);

    std::vector<uint8_t> file(124, 0);
    // Metadata chain right after the header.
    const uint64_t meta_offset = file.size();
    for (size_t i = 0; i < metadata.size(); ++i) {
        std::vector<uint8_t> text(metadata[i].begin(), metadata[i].end());
        text.push_back(0);
        // Absolute offset of the following entry, 0 for the last. An entry is 16 bytes of header
        // (4 + 1 + 3 + 8) plus its text, so an 80-byte text at offset 124 puts the next entry at
        // 220.
        uint64_t next = i + 1 < metadata.size() ? file.size() + 16 + text.size() : 0;
        put_be(file, 0x43485432, 4); // CHT2
        file.push_back(0x01);        // counted in the image's SHA-1
        put_be(file, text.size(), 3);
        put_be(file, next, 8);
        file.insert(file.end(), text.begin(), text.end());
    }

    uint64_t map_offset = 0;
    uint32_t compressor = 0;
    if (plain) {
        // Hunks on hunk-size boundaries, the map a list of those boundaries.
        while (file.size() % hunk_bytes != 0)
            file.push_back(0);
        std::vector<uint32_t> entries;
        for (uint64_t h = 0; h < hunks; ++h) {
            // The division is exact, because the file was filled up to a boundary and grows by
            // whole hunks.
            entries.push_back(uint32_t(file.size() / hunk_bytes));
            file.insert(file.end(), padded.begin() + h * hunk_bytes, padded.begin() + (h + 1) * hunk_bytes);
        }
        map_offset = file.size();
        for (uint32_t e : entries)
            put_be(file, e, 4);
    } else {
        compressor = fourcc(options.codec);
        // One map line. Kind 0 means packed with the codec in the header, 4 means stored unpacked;
        // offset is an absolute file position.
        struct Entry {
            uint8_t kind;
            uint32_t length;
            uint64_t offset;
            uint16_t crc;
        };
        std::vector<Entry> entries;
        const uint64_t first_offset = file.size();
        for (uint64_t h = 0; h < hunks; ++h) {
            const uint8_t* hunk = &padded[h * hunk_bytes];
            std::vector<uint8_t> packed;
            bool ok = options.codec == "zstd" ? zstd_frame(hunk, hunk_bytes, packed)
                                              : cd_pack(hunk, hunk_bytes, options.codec == "cdzs", packed);
            if (!ok)
                return fail("compression failed");
            // The offset is taken before the hunk is appended, and the CRC covers the unpacked
            // bytes in either case.
            Entry e{0, uint32_t(packed.size()), file.size(), crc16(hunk, hunk_bytes)};
            if (packed.size() >= hunk_bytes) {
                e.kind = 4; // stored as is
                e.length = hunk_bytes;
                file.insert(file.end(), hunk, hunk + hunk_bytes);
            } else {
                file.insert(file.end(), packed.begin(), packed.end());
            }
            entries.push_back(e);
        }
        // Every kind gets a 4-bit code: sixteen lengths of 4 make a complete code in
        // which symbol n is written as n.
        int length_bits = 1;
        // Finds the width that holds the longest packed length: 5000 needs 13 bits. Stored hunks
        // are left out, as their length is the hunk size and is not written to the bit stream.
        for (const Entry& e : entries)
            while (e.kind == 0 && (e.length >> length_bits) != 0)
                ++length_bits;
        BitWriter bits;
        for (int i = 0; i < 16; ++i)
            bits.write(4, 4);
        for (const Entry& e : entries)
            bits.write(e.kind, 4);
        uint16_t map_crc = 0xFFFF;
        // The bit stream leaves offsets out, since hunks lie back to back from first_offset and
        // the lengths give the rest. The map CRC runs over the expanded 12-byte records, not over
        // the packed bits.
        for (const Entry& e : entries) {
            if (e.kind == 0)
                bits.write(e.length, length_bits);
            bits.write(e.crc, 16);
            uint8_t record[12];
            record[0] = e.kind;
            put_be_at(record + 1, e.length, 3);
            put_be_at(record + 4, e.offset, 6);
            put_be_at(record + 10, e.crc, 2);
            map_crc = crc16(record, 12, map_crc);
        }
        map_offset = file.size();
        // These fields make up the 16-byte map header that precedes the bits.
        put_be(file, bits.bytes().size(), 4);
        put_be(file, first_offset, 6);
        put_be(file, map_crc, 2);
        file.push_back(uint8_t(length_bits));
        file.push_back(0); // self bits
        file.push_back(0); // parent bits
        file.push_back(0);
        file.insert(file.end(), bits.bytes().begin(), bits.bytes().end());
    }

    // SHA-1 of the data, and of the data digest with the digests of the metadata entries
    // (tag + SHA-1 of the entry's bytes, sorted).
    uint8_t raw_sha1[20];
    sha1(logical.data(), logical.size(), raw_sha1);
    std::vector<std::array<uint8_t, 24>> meta_hashes;
    for (const std::string& text : metadata) {
        // The terminating zero is hashed too, because it is part of the entry as stored in the
        // file.
        std::vector<uint8_t> bytes(text.begin(), text.end());
        bytes.push_back(0);
        std::array<uint8_t, 24> entry{};
        put_be_at(entry.data(), 0x43485432, 4);
        sha1(bytes.data(), bytes.size(), entry.data() + 4);
        meta_hashes.push_back(entry);
    }
    std::sort(meta_hashes.begin(), meta_hashes.end());
    std::vector<uint8_t> overall(raw_sha1, raw_sha1 + 20);
    for (const auto& entry : meta_hashes)
        overall.insert(overall.end(), entry.begin(), entry.end());
    uint8_t overall_sha1[20];
    sha1(overall.data(), overall.size(), overall_sha1);

    // Taken after the last append, since growing the vector could move its storage. Header bytes
    // not set below keep their zeros from the start.
    uint8_t* header = file.data();
    std::memcpy(header, "MComprHD", 8);
    put_be_at(header + 8, 124, 4);
    put_be_at(header + 12, 5, 4);
    put_be_at(header + 16, compressor, 4);
    put_be_at(header + 32, logical_bytes, 8);
    put_be_at(header + 40, map_offset, 8);
    put_be_at(header + 48, metadata.empty() ? 0 : meta_offset, 8);
    put_be_at(header + 56, hunk_bytes, 4);
    // The unit is one frame when the hunk holds whole frames, otherwise the entire hunk.
    put_be_at(header + 60, hunk_bytes % kFrame == 0 ? kFrame : hunk_bytes, 4);
    std::memcpy(header + 64, raw_sha1, 20);
    std::memcpy(header + 84, overall_sha1, 20);

    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    // A failed open also leaves the stream in a failed state, so this one test covers opening and
    // writing.
    if (!out)
        return fail("cannot write " + path.string());
    return true;
}

} // namespace disc_test
