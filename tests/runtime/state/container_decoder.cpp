/*
 * Parses a container in one forward pass, a single cursor moving from the header through the
 * counted sections to the last byte. Compressed bodies pass through a zlib helper that demands an
 * exact fit. The first violation ends the pass with an error text, leaving the sections already
 * read in the result.
 */
#include "tests/runtime/state/container_decoder.h"

#include <zlib.h>

namespace container {

namespace {

// Low byte first whatever the host's byte order; the caller must ensure four bytes remain.
uint32_t u32_at(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

bool inflate_exact(const uint8_t* in, size_t in_size, std::vector<uint8_t>& out)
{
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return false;
    z.next_in = const_cast<Bytef*>(in);
    z.avail_in = uInt(in_size);
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    const int r = inflate(&z, Z_FINISH);
    // Z_STREAM_END alone would also accept a stream that yields too few bytes or leaves input
    // unread.
    const bool ok = r == Z_STREAM_END && z.total_out == out.size() && z.avail_in == 0;
    inflateEnd(&z);
    return ok;
}

} // namespace

const Section* Decoded::find(uint32_t id) const
{
    for (const Section& s : sections)
        if (s.id == id)
            return &s;
    return nullptr;
}

Decoded decode(const std::vector<uint8_t>& bytes)
{
    Decoded d;
    if (bytes.size() < 36) {
        d.error = "short header";
        return d;
    }
    for (int i = 0; i < 9; ++i)
        d.header[i] = u32_at(bytes, size_t(i) * 4);
    size_t at = 36;
    for (uint32_t n = 0; n < d.header[7]; ++n) {
        if (bytes.size() - at < 16) {
            d.error = "section header past the end";
            return d;
        }
        Section s;
        s.id = u32_at(bytes, at);
        s.flags = u32_at(bytes, at + 4);
        s.length = uint64_t(u32_at(bytes, at + 8)) | uint64_t(u32_at(bytes, at + 12)) << 32;
        at += 16;
        // The cursor never exceeds the size, so comparing with the remainder cannot wrap, as at +
        // s.length could for a huge length.
        if (s.length > bytes.size() - at) {
            d.error = "body past the end";
            return d;
        }
        if (s.flags == 0) {
            s.body.assign(bytes.begin() + long(at), bytes.begin() + long(at + s.length));
        } else if (s.flags == 1 && s.length >= 4) {
            s.body.resize(u32_at(bytes, at));
            if (!inflate_exact(bytes.data() + at + 4, size_t(s.length) - 4, s.body)) {
                d.error = "stream does not inflate";
                return d;
            }
        } else {
            d.error = "bad flags";
            return d;
        }
        at += size_t(s.length);
        d.sections.push_back(std::move(s));
    }
    // One stored 10-byte body ends at 36 + 16 + 10 = 62, so 63 bytes fail here.
    if (at != bytes.size()) {
        d.error = "bytes after the last section";
        return d;
    }
    d.ok = true;
    return d;
}

} // namespace container
