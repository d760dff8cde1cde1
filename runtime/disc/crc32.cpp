#include "runtime/disc/crc32.h"

#include <array>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#include "runtime/platform/psx_types.h"
#endif

namespace {

constexpr u32 kPolynomial = 0xEDB88320u;        // reflected form
constexpr u64 kPolynomialNormal = 0x104C11DB7u; // x^32 + ... + 1, highest degree first

// Both tables are built by the compiler, so the first calls from two threads need no
// synchronisation.
constexpr std::array<u32, 256> make_table()
{
    std::array<u32, 256> t{};
    for (u32 i = 0; i < 256; ++i) {
        u32 c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? (c >> 1) ^ kPolynomial : c >> 1;
        t[i] = c;
    }
    return t;
}

constexpr std::array<u32, 256> s_table = make_table();

// Slicing-by-8: table k advances a byte through k further zero bytes.
constexpr std::array<std::array<u32, 256>, 8> make_table8()
{
    std::array<std::array<u32, 256>, 8> t{};
    t[0] = s_table;
    for (int k = 1; k < 8; ++k)
        for (int i = 0; i < 256; ++i)
            t[k][i] = (t[k - 1][i] >> 8) ^ s_table[t[k - 1][i] & 0xFF];
    return t;
}

constexpr std::array<std::array<u32, 256>, 8> s_table8 = make_table8();

u32 update_slicing(u32 crc, const u8* p, size_t size)
{
    size_t groups = size / 8;
    while (groups--) {
        // Eight bytes as two little-endian words; memcpy keeps unaligned input legal.
        u32 lo, hi;
        std::memcpy(&lo, p, 4);
        std::memcpy(&hi, p + 4, 4);
        lo ^= crc;
        crc = s_table8[7][lo & 0xFF] ^ s_table8[6][(lo >> 8) & 0xFF] ^ s_table8[5][(lo >> 16) & 0xFF] ^
              s_table8[4][lo >> 24] ^ s_table8[3][hi & 0xFF] ^ s_table8[2][(hi >> 8) & 0xFF] ^
              s_table8[1][(hi >> 16) & 0xFF] ^ s_table8[0][hi >> 24];
        p += 8;
    }
    for (size_t rest = size % 8; rest; --rest)
        crc = (crc >> 8) ^ s_table[(crc ^ *p++) & 0xFF];
    return crc;
}

#if defined(__x86_64__)

// Carry-less folding. With the running register XORed into the first four bytes, the
// register after a message is the remainder of (message * x^32) mod P, a linear function
// of the message. A 16-byte block A that is followed by D bits more can therefore be
// replaced by any 128-bit value congruent to A * x^D: with A = top * x^64 + bottom,
// that is top * (x^(D+64) mod P) + bottom * (x^D mod P). In the reflected bit order of
// a little-endian load, a carry-less product of a 64-bit half with a constant
// reflect32(x^(D+32) mod P) << 1 lands exactly as the 128-bit reflected product.
constexpr u64 xpow_mod(unsigned n)
{
    u64 v = 1;
    for (unsigned i = 0; i < n; ++i) {
        v <<= 1;
        if (v & (1ull << 32))
            v ^= kPolynomialNormal;
    }
    return v;
}

constexpr u64 reflect32(u64 v)
{
    u64 r = 0;
    for (int i = 0; i < 32; ++i)
        if (v & (1ull << i))
            r |= 1ull << (31 - i);
    return r;
}

struct FoldConstants {
    u64 top, bottom;
};

// Moves a block D bits further along the message.
constexpr FoldConstants fold_by(unsigned distance_bits)
{
    return {reflect32(xpow_mod(distance_bits + 32)) << 1, reflect32(xpow_mod(distance_bits - 32)) << 1};
}

constexpr FoldConstants kFold512 = fold_by(512);
constexpr FoldConstants kFold384 = fold_by(384);
constexpr FoldConstants kFold256 = fold_by(256);
constexpr FoldConstants kFold128 = fold_by(128);

__attribute__((target("pclmul,sse2"))) inline __m128i fold(__m128i x, __m128i k)
{
    return _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11));
}

__attribute__((target("pclmul,sse2"))) inline __m128i constants(FoldConstants c)
{
    return _mm_set_epi64x(static_cast<long long>(c.bottom), static_cast<long long>(c.top));
}

__attribute__((target("pclmul,sse2"))) inline __m128i load(const u8* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// Needs size >= 64.
__attribute__((target("pclmul,sse2"))) u32 update_clmul(u32 crc, const u8* p, size_t size)
{
    __m128i x0 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
    __m128i x1 = load(p + 16), x2 = load(p + 32), x3 = load(p + 48);
    p += 64;
    size -= 64;
    const __m128i k512 = constants(kFold512);
    for (; size >= 64; size -= 64, p += 64) {
        x0 = _mm_xor_si128(fold(x0, k512), load(p));
        x1 = _mm_xor_si128(fold(x1, k512), load(p + 16));
        x2 = _mm_xor_si128(fold(x2, k512), load(p + 32));
        x3 = _mm_xor_si128(fold(x3, k512), load(p + 48));
    }
    __m128i x = _mm_xor_si128(_mm_xor_si128(fold(x0, constants(kFold384)), fold(x1, constants(kFold256))),
                              _mm_xor_si128(fold(x2, constants(kFold128)), x3));
    const __m128i k128 = constants(kFold128);
    for (; size >= 16; size -= 16, p += 16)
        x = _mm_xor_si128(fold(x, k128), load(p));
    alignas(16) u8 folded[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(folded), x);
    return update_slicing(update_slicing(0, folded, 16), p, size);
}

const bool s_have_clmul = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse2");
}();

#endif

} // namespace

u32 crc32_update_portable(u32 crc, const void* data, size_t size)
{
    return update_slicing(crc, static_cast<const u8*>(data), size);
}

u32 crc32_update(u32 crc, const void* data, size_t size)
{
    const u8* p = static_cast<const u8*>(data);
#if defined(__x86_64__)
    if (size >= 64 && s_have_clmul)
        return update_clmul(crc, p, size);
#endif
    return update_slicing(crc, p, size);
}

u32 crc32_compute(const void* data, size_t size)
{
    return ~crc32_update(0xFFFFFFFFu, data, size);
}
