#include "runtime/disc/psx_sha256.h"

#include <atomic>
#include <cstring>
#if defined(__x86_64__) && defined(__GNUC__)
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace {

constexpr u32 initial[8] = {0x6A09E667u, 0xBB67AE85u, 0x3C6EF372u, 0xA54FF53Au,
                                 0x510E527Fu, 0x9B05688Cu, 0x1F83D9ABu, 0x5BE0CD19u};

constexpr u32 K[64] = {
    0x428A2F98u, 0x71374491u, 0xB5C0FBCFu, 0xE9B5DBA5u, 0x3956C25Bu, 0x59F111F1u, 0x923F82A4u, 0xAB1C5ED5u,
    0xD807AA98u, 0x12835B01u, 0x243185BEu, 0x550C7DC3u, 0x72BE5D74u, 0x80DEB1FEu, 0x9BDC06A7u, 0xC19BF174u,
    0xE49B69C1u, 0xEFBE4786u, 0x0FC19DC6u, 0x240CA1CCu, 0x2DE92C6Fu, 0x4A7484AAu, 0x5CB0A9DCu, 0x76F988DAu,
    0x983E5152u, 0xA831C66Du, 0xB00327C8u, 0xBF597FC7u, 0xC6E00BF3u, 0xD5A79147u, 0x06CA6351u, 0x14292967u,
    0x27B70A85u, 0x2E1B2138u, 0x4D2C6DFCu, 0x53380D13u, 0x650A7354u, 0x766A0ABBu, 0x81C2C92Eu, 0x92722C85u,
    0xA2BFE8A1u, 0xA81A664Bu, 0xC24B8B70u, 0xC76C51A3u, 0xD192E819u, 0xD6990624u, 0xF40E3585u, 0x106AA070u,
    0x19A4C116u, 0x1E376C08u, 0x2748774Cu, 0x34B0BCB5u, 0x391C0CB3u, 0x4ED8AA4Au, 0x5B9CCA4Fu, 0x682E6FF3u,
    0x748F82EEu, 0x78A5636Fu, 0x84C87814u, 0x8CC70208u, 0x90BEFFFAu, 0xA4506CEBu, 0xBEF9A3F7u, 0xC67178F2u,
};

inline u32 rotr(u32 x, int n)
{
    return (x >> n) | (x << (32 - n));
}

inline u32 load_be32(const u8* p)
{
    u32 v;
    std::memcpy(&v, p, 4);
    return __builtin_bswap32(v);
}

// One round on the working variables, given W[i] + K[i]. The usual sums of three
// rotations are nested so each needs fewer live values; the majority is
// ((a ^ b) & (b ^ c)) ^ b, where b ^ c is the last round's a ^ b (kept in bc).
#define PSX_SHA256_ROUND(wk)                                                                     \
    do {                                                                                         \
        const u32 t1 = h + rotr(e ^ rotr(e ^ rotr(e, 14), 5), 6) + (g ^ (e & (f ^ g))) + (wk);   \
        const u32 ab = a ^ b;                                                                    \
        const u32 t2 = rotr(a ^ rotr(a ^ rotr(a, 9), 11), 2) + ((ab & bc) ^ b);                   \
        PSX_SHA256_SHIFT();                                                                      \
    } while (0)

// The same round where rotations are single non-destructive instructions (rorx): the sums
// of three independent rotations, which are shorter chains than the nested forms, and
// the sums ordered so that what waits for the last round's e and a comes last.
#define PSX_SHA256_ROUND_FLAT(wk)                                                                \
    do {                                                                                         \
        const u32 hk = h + (wk);                                                                 \
        const u32 dhk = d + hk;                                                                  \
        const u32 ch = (e & f) ^ (~e & g);                                                       \
        const u32 s1 = rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25);                                   \
        const u32 ab = a ^ b;                                                                    \
        const u32 maj = (ab & bc) ^ b;                                                           \
        const u32 s0 = rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22);                                   \
        const u32 t1 = (hk + ch) + s1;                                                           \
        const u32 e_next = (dhk + ch) + s1;                                                      \
        bc = ab;                                                                                 \
        h = g;                                                                                   \
        g = f;                                                                                   \
        f = e;                                                                                   \
        e = e_next;                                                                              \
        d = c;                                                                                   \
        c = b;                                                                                   \
        b = a;                                                                                   \
        a = (t1 + maj) + s0;                                                                     \
    } while (0)

#define PSX_SHA256_SHIFT() \
    do {                   \
        bc = ab;           \
        h = g;             \
        g = f;             \
        f = e;             \
        e = d + t1;        \
        d = c;             \
        c = b;             \
        b = a;             \
        a = t1 + t2;       \
    } while (0)

// The compression function over `count` whole blocks. The state stays in locals across
// blocks, and the schedule is a ring of 16 words computed as the rounds need them, so
// the loop unrolls into straight code that keeps everything in registers.
void blocks_portable(u32 state[8], const u8* p, size_t count)
{
    u32 a = state[0], b = state[1], c = state[2], d = state[3];
    u32 e = state[4], f = state[5], g = state[6], h = state[7];
    for (; count > 0; --count, p += 64) {
        u32 w[16];
        const u32 a0 = a, b0 = b, c0 = c, d0 = d, e0 = e, f0 = f, g0 = g, h0 = h;
        u32 bc = b ^ c;
#pragma GCC unroll 64
        for (int i = 0; i < 64; ++i) {
            u32 wi;
            if (i < 16) {
                wi = load_be32(p + 4 * i);
            } else {
                const u32 w15 = w[(i - 15) & 15], w2 = w[(i - 2) & 15];
                const u32 s0 = rotr(w15, 7) ^ rotr(w15, 18) ^ (w15 >> 3);
                const u32 s1 = rotr(w2, 17) ^ rotr(w2, 19) ^ (w2 >> 10);
                wi = w[i & 15] + s0 + w[(i - 7) & 15] + s1;
            }
            w[i & 15] = wi;
            PSX_SHA256_ROUND(K[i] + wi);
        }
        a += a0;
        b += b0;
        c += c0;
        d += d0;
        e += e0;
        f += f0;
        g += g0;
        h += h0;
    }
    state[0] = a;
    state[1] = b;
    state[2] = c;
    state[3] = d;
    state[4] = e;
    state[5] = f;
    state[6] = g;
    state[7] = h;
}

#if defined(__x86_64__) && defined(__GNUC__)
#define PSX_SHA256_HARDWARE 1

// The SHA extensions keep the state as two vectors, ABEF and CDGH (A in the top lane),
// do two rounds per instruction and build four schedule words with two more. Two rounds
// turn ABEF into the next CDGH, so the pair of round instructions leaves each variable
// holding its own half again.
__attribute__((target("sha,sse4.1,ssse3"))) void blocks_sha_ni(u32 state[8], const u8* p, size_t count)
{
    const __m128i byte_swap = _mm_set_epi64x(0x0C0D0E0F08090A0BLL, 0x0405060700010203LL);
    // state[0..3] = A B C D, state[4..7] = E F G H, lowest lane first.
    const __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state));
    const __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4));
    const __m128i cdab = _mm_shuffle_epi32(dcba, 0xB1);
    const __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1B);
    __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
    __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);

    for (; count > 0; --count, p += 64) {
        const __m128i abef0 = abef, cdgh0 = cdgh;
        __m128i m[4];
#pragma GCC unroll 16
        for (int r = 0; r < 16; ++r) {
            __m128i w;
            if (r < 4) {
                w = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * r)), byte_swap);
            } else {
                // m holds W[t-16..t-13], W[t-12..], W[t-8..], W[t-4..] for t = 4r.
                const __m128i w16 = m[r & 3], w12 = m[(r + 1) & 3], w8 = m[(r + 2) & 3], w4 = m[(r + 3) & 3];
                w = _mm_sha256msg2_epu32(_mm_add_epi32(_mm_sha256msg1_epu32(w16, w12), _mm_alignr_epi8(w4, w8, 4)), w4);
            }
            m[r & 3] = w;
            const __m128i wk = _mm_add_epi32(w, _mm_loadu_si128(reinterpret_cast<const __m128i*>(K + 4 * r)));
            cdgh = _mm_sha256rnds2_epu32(cdgh, abef, wk);
            abef = _mm_sha256rnds2_epu32(abef, cdgh, _mm_shuffle_epi32(wk, 0x0E));
        }
        abef = _mm_add_epi32(abef, abef0);
        cdgh = _mm_add_epi32(cdgh, cdgh0);
    }

    const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
    const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_blend_epi16(feba, dchg, 0xF0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), _mm_alignr_epi8(dchg, feba, 8));
}

// Without the SHA extensions the rounds stay scalar, and what can leave the scalar units
// is the message schedule: four words at a time in vector registers, W + K handed to the
// rounds through a small buffer. The rotations of the rounds become BMI2's rorx, which
// leaves its source intact.
__attribute__((target("avx2,bmi,bmi2"))) inline __m128i rotr4(__m128i x, int n)
{
    return _mm_or_si128(_mm_srli_epi32(x, n), _mm_slli_epi32(x, 32 - n));
}

// sigma1 of the low two lanes of x, in the low two lanes (the high two are zero).
__attribute__((target("avx2,bmi,bmi2"))) inline __m128i sigma1_low2(__m128i x)
{
    const __m128i s = _mm_xor_si128(_mm_xor_si128(rotr4(x, 17), rotr4(x, 19)), _mm_srli_epi32(x, 10));
    return _mm_unpacklo_epi64(s, _mm_setzero_si128());
}

__attribute__((target("avx2,bmi,bmi2"))) void blocks_vector_schedule(u32 state[8], const u8* p, size_t count)
{
    const __m128i byte_swap = _mm_set_epi64x(0x0C0D0E0F08090A0BLL, 0x0405060700010203LL);
    u32 a = state[0], b = state[1], c = state[2], d = state[3];
    u32 e = state[4], f = state[5], g = state[6], h = state[7];
    for (; count > 0; --count, p += 64) {
        const u32 a0 = a, b0 = b, c0 = c, d0 = d, e0 = e, f0 = f, g0 = g, h0 = h;
        u32 bc = b ^ c;
        // x[k] holds W[t-16..t-13], W[t-12..], W[t-8..], W[t-4..] for t = 4r (ring of four).
        __m128i x[4];
        alignas(16) u32 wk[4];
#pragma GCC unroll 16
        for (int r = 0; r < 16; ++r) {
            __m128i w;
            if (r < 4) {
                w = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * r)), byte_swap);
            } else {
                const __m128i w16 = x[r & 3], w12 = x[(r + 1) & 3], w8 = x[(r + 2) & 3], w4 = x[(r + 3) & 3];
                const __m128i w15 = _mm_alignr_epi8(w12, w16, 4);
                const __m128i w7 = _mm_alignr_epi8(w4, w8, 4);
                const __m128i s0 =
                    _mm_xor_si128(_mm_xor_si128(rotr4(w15, 7), rotr4(w15, 18)), _mm_srli_epi32(w15, 3));
                w = _mm_add_epi32(_mm_add_epi32(w16, s0), w7);
                // W[t], W[t+1] take sigma1 of W[t-2], W[t-1]; W[t+2], W[t+3] of the first two.
                w = _mm_add_epi32(w, sigma1_low2(_mm_shuffle_epi32(w4, 0x0E)));
                w = _mm_add_epi32(w, _mm_slli_si128(sigma1_low2(w), 8));
            }
            x[r & 3] = w;
            _mm_store_si128(reinterpret_cast<__m128i*>(wk),
                            _mm_add_epi32(w, _mm_loadu_si128(reinterpret_cast<const __m128i*>(K + 4 * r))));
            PSX_SHA256_ROUND_FLAT(wk[0]);
            PSX_SHA256_ROUND_FLAT(wk[1]);
            PSX_SHA256_ROUND_FLAT(wk[2]);
            PSX_SHA256_ROUND_FLAT(wk[3]);
        }
        a += a0;
        b += b0;
        c += c0;
        d += d0;
        e += e0;
        f += f0;
        g += g0;
        h += h0;
    }
    state[0] = a;
    state[1] = b;
    state[2] = c;
    state[3] = d;
    state[4] = e;
    state[5] = f;
    state[6] = g;
    state[7] = h;
}

bool sha_instructions_present()
{
    __builtin_cpu_init();
    unsigned eax, ebx, ecx, edx;
    // The SHA extensions are reported in leaf 7 (EBX bit 29); the builtin does not know them
    // on every compiler this builds with.
    if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) || !(ebx & (1u << 29)))
        return false;
    return __builtin_cpu_supports("sse4.1") && __builtin_cpu_supports("ssse3");
}

bool vector_schedule_present()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
}
#endif

bool available(Sha256Path path)
{
    switch (path) {
    case Sha256Path::kPortable:
        return true;
#if defined(PSX_SHA256_HARDWARE)
    case Sha256Path::kVectorSchedule: {
        static const bool present = vector_schedule_present();
        return present;
    }
    case Sha256Path::kShaInstructions: {
        static const bool present = sha_instructions_present();
        return present;
    }
#endif
    default:
        return false;
    }
}

Sha256Path best_path()
{
    if (available(Sha256Path::kShaInstructions))
        return Sha256Path::kShaInstructions;
    if (available(Sha256Path::kVectorSchedule))
        return Sha256Path::kVectorSchedule;
    return Sha256Path::kPortable;
}

std::atomic<Sha256Path> s_path{best_path()};

void blocks(u32 state[8], const u8* p, size_t count)
{
    switch (s_path.load(std::memory_order_relaxed)) {
#if defined(PSX_SHA256_HARDWARE)
    case Sha256Path::kShaInstructions:
        blocks_sha_ni(state, p, count);
        return;
    case Sha256Path::kVectorSchedule:
        blocks_vector_schedule(state, p, count);
        return;
#endif
    default:
        blocks_portable(state, p, count);
        return;
    }
}

void block(psx_sha256_ctx* ctx, const u8* data)
{
    blocks(ctx->state, data, 1);
}

} // namespace

void psx_sha256_init(psx_sha256_ctx* ctx)
{
    std::memcpy(ctx->state, initial, sizeof initial);
    ctx->total = 0;
    ctx->buffered = 0;
}

void psx_sha256_update(psx_sha256_ctx* ctx, const void* data, size_t size)
{
    if (size == 0)
        return;
    const u8* p = static_cast<const u8*>(data);
    ctx->total += size;
    if (ctx->buffered) {
        size_t take = 64 - ctx->buffered;
        if (take > size)
            take = size;
        std::memcpy(ctx->block + ctx->buffered, p, take);
        ctx->buffered += take;
        p += take;
        size -= take;
        if (ctx->buffered < 64)
            return;
        block(ctx, ctx->block);
        ctx->buffered = 0;
    }
    if (size >= 64) {
        blocks(ctx->state, p, size / 64);
        p += size & ~size_t(63);
        size &= 63;
    }
    if (size) {
        std::memcpy(ctx->block, p, size);
        ctx->buffered = size;
    }
}

void psx_sha256_final(psx_sha256_ctx* ctx, u8 out[32])
{
    u64 bits = ctx->total * 8;
    size_t n = size_t(ctx->buffered);
    ctx->block[n++] = 0x80;
    if (n > 56) {
        std::memset(ctx->block + n, 0, 64 - n);
        block(ctx, ctx->block);
        n = 0;
    }
    std::memset(ctx->block + n, 0, 56 - n);
    for (int i = 0; i < 8; ++i)
        ctx->block[56 + i] = u8(bits >> (56 - 8 * i));
    block(ctx, ctx->block);
    for (int i = 0; i < 8; ++i) {
        out[4 * i] = u8(ctx->state[i] >> 24);
        out[4 * i + 1] = u8(ctx->state[i] >> 16);
        out[4 * i + 2] = u8(ctx->state[i] >> 8);
        out[4 * i + 3] = u8(ctx->state[i]);
    }
    ctx->buffered = 0;
}

void psx_sha256_compute(const void* data, size_t size, u8 out[32])
{
    psx_sha256_ctx ctx;
    psx_sha256_init(&ctx);
    psx_sha256_update(&ctx, data, size);
    psx_sha256_final(&ctx, out);
}

bool psx_sha256_path_available(Sha256Path path)
{
    return available(path);
}

bool psx_sha256_use_path(Sha256Path path)
{
    if (!available(path))
        return false;
    s_path.store(path, std::memory_order_relaxed);
    return true;
}

void psx_sha256_use_best_path()
{
    s_path.store(best_path(), std::memory_order_relaxed);
}
