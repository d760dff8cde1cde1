/*
 * Hashes a message held whole in memory. psx_sha1_compute feeds each full 64-byte block to
 * psx_sha1_block, then a padded copy of the tail, and writes the five state words out big-endian.
 * The state is the only link between blocks, so they must go in message order.
 */
#include "runtime/disc/psx_sha1.h"

#include <cstring>
#include "runtime/platform/psx_types.h"

namespace {

// n must be 1 to 31, since a shift by 32 is undefined.
u32 rotl(u32 x, int n)
{
    return (x << n) | (x >> (32 - n));
}

u32 load_be32(const u8* p)
{
    return u32(p[0]) << 24 | u32(p[1]) << 16 | u32(p[2]) << 8 | u32(p[3]);
}

} // namespace

void psx_sha1_block(u32 state[5], const u8 block[64])
{
    u32 w[80];
    for (int i = 0; i < 16; ++i)
        w[i] = load_be32(block + 4 * i);
    // Each word needs earlier ones, so the order is fixed: w[16] comes from w[13], w[8], w[2] and
    // w[0].
    for (int i = 16; i < 80; ++i)
        w[i] = rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    u32 a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
    for (int i = 0; i < 80; ++i) {
        u32 f, k;
        if (i < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999;
        } else if (i < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1;
        } else if (i < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDC;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6;
        }
        u32 t = rotl(a, 5) + f + e + k + w[i];
        e = d;
        d = c;
        c = rotl(b, 30);
        b = a;
        a = t;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
}

void psx_sha1_compute(const void* data, size_t length, u8 digest[20])
{
    u32 state[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    const u8* p = static_cast<const u8*>(data);
    size_t left = length;
    for (; left >= 64; left -= 64, p += 64)
        psx_sha1_block(state, p);
    // The tail, the 0x80 marker and the message length in bits, in one or two blocks.
    u8 tail[128] = {};
    // An empty tail skips the copy, so null data with length 0 never reaches memcpy.
    if (left)
        std::memcpy(tail, p, left);
    tail[left] = 0x80;
    // Marker and length take 9 bytes: a 55-byte tail just fills one block, a 56-byte tail needs
    // two.
    size_t blocks = left < 56 ? 1 : 2;
    u64 bits = u64(length) * 8;
    // Stored big-endian, with the lowest byte last, at offset 63 or 127.
    for (int i = 0; i < 8; ++i)
        tail[blocks * 64 - 1 - size_t(i)] = u8(bits >> (8 * i));
    for (size_t b = 0; b < blocks; ++b)
        psx_sha1_block(state, tail + 64 * b);
    for (int i = 0; i < 5; ++i) {
        digest[4 * i] = u8(state[i] >> 24);
        digest[4 * i + 1] = u8(state[i] >> 16);
        digest[4 * i + 2] = u8(state[i] >> 8);
        digest[4 * i + 3] = u8(state[i]);
    }
}
