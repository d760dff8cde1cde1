/*
 * Rebuilds a ROM image in memory from a source and a patch. The public appliers check arguments
 * and header, then pass to one of two decoders: IPS records are written over a growing copy of the
 * source, while BPS commands fill a buffer of the announced size from source, patch and earlier
 * output. Both decoders respect the shared output limit and set the caller's out-parameters only
 * once the whole patch has succeeded.
 */
#include "launcher/ips_patch.h"

#include <cstdlib>
#include <cstring>

#include "launcher/launcher_digest.h"

// The BPS magic has four bytes and the others five, hence the extra size test before each
// five-byte comparison.
int ips_detect_format(const uint8_t* patch, size_t patch_size)
{
    if (!patch || patch_size < 4)
        return 0;
    if (patch_size >= 5 && std::memcmp(patch, "PATCH", 5) == 0)
        return 1;
    if (patch_size >= 5 && std::memcmp(patch, "IPS32", 5) == 0)
        return 2;
    if (std::memcmp(patch, "BPS1", 4) == 0)
        return 3;
    return 0;
}

// Returns a reference to the one static value, so assigning through it changes the limit for all
// later calls in the process.
size_t& rom_patch_output_limit()
{
    static size_t s_limit = kRomPatchMaxOutput;
    return s_limit;
}

namespace {

// Most significant byte first, at most four bytes: 00 01 2C gives 300.
uint32_t read_be(const uint8_t* p, int bytes)
{
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | p[i];
    return value;
}

uint32_t read_le32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The growing output of an IPS application.
struct IpsBuffer {
    // Owned by the struct, so each early return of the record loop frees it. Bytes from length up
    // to capacity are uninitialised and must not be handed out.
    uint8_t* data = nullptr;
    size_t capacity = 0;
    size_t length = 0;

    ~IpsBuffer() { std::free(data); }

    // Makes room for bytes [offset, end) and zero-fills any gap after the current length.
    bool reach(size_t offset, size_t end)
    {
        // Checked before the doubling, which it keeps bounded: for an end of 10000, 4096 grows to
        // 8192 and then 16384.
        if (end > rom_patch_output_limit())
            return false;
        if (end > capacity) {
            size_t grown = capacity ? capacity : 4096;
            while (grown < end)
                grown *= 2;
            // A failed realloc leaves the old block alive and still held by data, so the
            // destructor releases it.
            auto* bigger = static_cast<uint8_t*>(std::realloc(data, grown));
            if (!bigger)
                return false;
            data = bigger;
            capacity = grown;
        }
        // With length 10, offset 16 and end 20, bytes 10 to 15 are zeroed and length becomes 20;
        // the caller must then fill 16 to 19 itself.
        if (end > length) {
            if (offset > length)
                std::memset(data + length, 0, offset - length);
            length = end;
        }
        return true;
    }
};

bool apply_ips_records(const uint8_t* source, size_t source_size, const uint8_t* patch, size_t patch_size,
                       uint8_t** out, size_t* out_size)
{
    const bool wide = std::memcmp(patch, "IPS32", 5) == 0;
    const int offset_bytes = wide ? 4 : 3;
    const char* terminator = wide ? "EEOF" : "EOF";
    if (patch_size < size_t(5 + offset_bytes))
        return false;

    IpsBuffer buffer;
    buffer.capacity = source_size ? source_size : 4096;
    if (buffer.capacity > rom_patch_output_limit())
        return false;
    buffer.data = static_cast<uint8_t*>(std::malloc(buffer.capacity));
    if (!buffer.data)
        return false;
    if (source_size)
        std::memcpy(buffer.data, source, source_size);
    buffer.length = source_size;

    size_t pos = 5;
    // pos never passes patch_size, so the unsigned subtraction cannot wrap. The loop ends at the
    // terminator, or when too few bytes remain for another offset; whatever follows the terminator
    // is ignored.
    while (patch_size - pos >= size_t(offset_bytes)) {
        if (std::memcmp(patch + pos, terminator, size_t(offset_bytes)) == 0)
            break;
        const size_t offset = read_be(patch + pos, offset_bytes);
        pos += size_t(offset_bytes);
        if (patch_size - pos < 2)
            return false;
        const size_t size = read_be(patch + pos, 2);
        pos += 2;
        if (size > 0) {
            if (patch_size - pos < size)
                return false;
            if (!buffer.reach(offset, offset + size))
                return false;
            std::memcpy(buffer.data + offset, patch + pos, size);
            pos += size;
        } else {
            // A size of zero marks a run: a two-byte count and one fill byte. The record 00 00 10
            // 00 00 00 05 FF sets bytes 16 to 20 to FF.
            if (patch_size - pos < 3)
                return false;
            const size_t count = read_be(patch + pos, 2);
            const uint8_t fill = patch[pos + 2];
            pos += 3;
            if (!buffer.reach(offset, offset + count))
                return false;
            std::memset(buffer.data + offset, fill, count);
        }
    }
    *out = buffer.data;
    *out_size = buffer.length;
    // Ownership has passed to the caller; without this the destructor would free the returned
    // buffer.
    buffer.data = nullptr;
    return true;
}

// Reads a BPS number from [*pos, end); false when it is longer than 10 bytes, overflows
// 64 bits or runs into `end`.
bool bps_number(const uint8_t* patch, size_t* pos, size_t end, uint64_t* value)
{
    // Seven bits per byte, lowest group first, with the high bit marking the last byte. Each
    // continuation also adds the new shift, so longer forms start where shorter ones end: FF is
    // 127, 00 80 is 128 and 00 81 is 256.
    uint64_t data = 0;
    uint64_t shift = 1;
    for (int i = 0; i < 10; ++i) {
        if (*pos >= end)
            return false;
        const uint8_t byte = patch[(*pos)++];
        const uint64_t part = uint64_t(byte & 0x7f);
        // Dividing first detects an overflow before the multiplication happens; the test for a
        // nonzero part avoids dividing by zero.
        if (part && shift > UINT64_MAX / part)
            return false;
        if (data > UINT64_MAX - part * shift)
            return false;
        data += part * shift;
        if (byte & 0x80) {
            *value = data;
            return true;
        }
        if (shift > (UINT64_MAX >> 7))
            return false;
        shift <<= 7;
        if (data > UINT64_MAX - shift)
            return false;
        data += shift;
    }
    return false;
}

// Moves a cursor by a signed BPS distance; false when it would leave 0 .. limit.
bool bps_move(uint64_t* cursor, uint64_t encoded, uint64_t limit)
{
    // The lowest bit is the sign and the rest the distance: 4 moves forward by 2, 5 moves back by
    // 2.
    const uint64_t distance = encoded >> 1;
    if (encoded & 1) {
        if (distance > *cursor)
            return false;
        *cursor -= distance;
    } else {
        // The first comparison keeps limit - distance from wrapping below zero in the second.
        if (distance > limit || *cursor > limit - distance)
            return false;
        *cursor += distance;
    }
    return true;
}

bool decode_bps(const uint8_t* source, size_t source_size, const uint8_t* patch, size_t patch_size,
                uint8_t** out, size_t* out_size)
{
    // The last twelve bytes hold three little-endian CRC32 values: source, target, patch. The
    // subtraction relies on the caller having required at least 19 bytes.
    const size_t footer = patch_size - 12;
    const uint32_t source_crc = read_le32(patch + footer);
    const uint32_t target_crc = read_le32(patch + footer + 4);
    const uint32_t patch_crc = read_le32(patch + footer + 8);
    // The patch checksum covers everything before itself, including the other two checksums.
    if (tavrixui_crc32_compute(patch, patch_size - 4) != patch_crc)
        return false;
    if (tavrixui_crc32_compute(source, source_size) != source_crc)
        return false;

    size_t pos = 4;
    uint64_t source_length = 0, target_length = 0, metadata_length = 0;
    if (!bps_number(patch, &pos, footer, &source_length) || !bps_number(patch, &pos, footer, &target_length) ||
        !bps_number(patch, &pos, footer, &metadata_length))
        return false;
    // The target length is bounded while still 64 bits wide, before it is narrowed to size_t and
    // allocated.
    if (source_length != source_size || target_length > rom_patch_output_limit())
        return false;
    if (metadata_length > footer - pos)
        return false;
    pos += size_t(metadata_length);

    const size_t target_size = size_t(target_length);
    // An empty target still requests one byte, so a null result can only mean that the allocation
    // failed.
    auto* target = static_cast<uint8_t*>(std::malloc(target_size ? target_size : 1));
    if (!target)
        return false;
    size_t written = 0;
    // Both cursors persist between commands, since each copy's distance is relative to where the
    // previous copy of that kind ended.
    uint64_t source_cursor = 0, target_cursor = 0;
    bool ok = true;
    while (ok && written < target_size) {
        uint64_t command = 0;
        if (!bps_number(patch, &pos, footer, &command)) {
            ok = false;
            break;
        }
        // The low two bits select the action and the rest is the length minus one: 13 means action
        // 1 with 4 bytes.
        const unsigned action = unsigned(command & 3);
        const uint64_t length = (command >> 2) + 1;
        // Each action writes exactly this many bytes at written, so this one test guards the
        // target for all four.
        if (length > target_size - written) {
            ok = false;
            break;
        }
        const size_t n = size_t(length);
        switch (action) {
        case 0:  // source read: the source's bytes at the output position
            if (written > source_size || n > source_size - written)
                ok = false;
            else
                std::memcpy(target + written, source + written, n);
            break;
        case 1:  // target read: bytes carried in the patch
            if (n > footer - pos)
                ok = false;
            else {
                std::memcpy(target + written, patch + pos, n);
                pos += n;
            }
            break;
        case 2: {  // source copy
            uint64_t encoded = 0;
            // The move may land exactly on the end of the source, so the length is then checked
            // against what is left after the cursor.
            if (!bps_number(patch, &pos, footer, &encoded) || !bps_move(&source_cursor, encoded, source_size) ||
                source_cursor > source_size || n > source_size - source_cursor) {
                ok = false;
                break;
            }
            std::memcpy(target + written, source + source_cursor, n);
            source_cursor += n;
            break;
        }
        default: {  // target copy, byte by byte so that an overlap repeats a pattern
            uint64_t encoded = 0;
            // The cursor must point at a byte already produced; at written itself there is nothing
            // to copy yet.
            if (!bps_number(patch, &pos, footer, &encoded) || !bps_move(&target_cursor, encoded, written) ||
                target_cursor >= written) {
                ok = false;
                break;
            }
            // With one byte "A" written, cursor 0 and n of 3, each step reads the byte just stored
            // and the result is "AAAA". A memcpy is not allowed to overlap like this.
            for (size_t i = 0; i < n; ++i)
                target[written + i] = target[target_cursor++];
            break;
        }
        }
        if (ok)
            written += n;
    }
    // Filling the target is not enough: the commands must also end exactly at the footer, so
    // leftover patch bytes count as failure.
    if (ok && (pos != footer || tavrixui_crc32_compute(target, target_size) != target_crc))
        ok = false;
    if (!ok) {
        std::free(target);
        return false;
    }
    *out = target;
    *out_size = target_size;
    return true;
}

bool arguments_ok(const uint8_t* source, size_t source_size, uint8_t** out, size_t* out_size)
{
    return out && out_size && (source || source_size == 0);
}

}  // namespace

bool ips_apply(const uint8_t* source, size_t source_size, const uint8_t* patch, size_t patch_size,
               uint8_t** out, size_t* out_size)
{
    if (!arguments_ok(source, source_size, out, out_size) || !patch || patch_size < 5)
        return false;
    if (std::memcmp(patch, "PATCH", 5) != 0 && std::memcmp(patch, "IPS32", 5) != 0)
        return false;
    return apply_ips_records(source, source_size, patch, patch_size, out, out_size);
}

bool bps_apply(const uint8_t* source, size_t source_size, const uint8_t* patch, size_t patch_size,
               uint8_t** out, size_t* out_size)
{
    // 19 is the smallest possible patch: four magic bytes, three one-byte numbers and the
    // twelve-byte footer.
    if (!arguments_ok(source, source_size, out, out_size) || !patch || patch_size < 19)
        return false;
    if (std::memcmp(patch, "BPS1", 4) != 0)
        return false;
    return decode_bps(source, source_size, patch, patch_size, out, out_size);
}

bool rom_patch_apply(const uint8_t* source, size_t source_size, const uint8_t* patch, size_t patch_size,
                     uint8_t** out, size_t* out_size)
{
    if (patch && patch_size >= 4 && std::memcmp(patch, "BPS1", 4) == 0 &&
        !(patch_size >= 5 && (std::memcmp(patch, "PATCH", 5) == 0 || std::memcmp(patch, "IPS32", 5) == 0)))
        return bps_apply(source, source_size, patch, patch_size, out, out_size);
    // Null, short and unknown patches also arrive here and are rejected by the checks in
    // ips_apply.
    return ips_apply(source, source_size, patch, patch_size, out, out_size);
}
