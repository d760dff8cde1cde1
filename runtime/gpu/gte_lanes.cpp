// RTPT with its three vectors side by side in the lanes of AVX2 registers; RTPS the same
// way with its one vector in every lane.
//
// The scalar form works through the vectors one after the other and keeps what each leaves
// (its depth, screen point and saturation bits) in registers, and mostly on the stack, until
// the end. Here every step runs on all three vectors at once and each result goes to the
// context as one store: the depth FIFO, the screen FIFO, IR0-IR3 and MAC0-MAC3 are four
// consecutive words each.
//
// Each vector has a 64-bit lane (0-2) of its own. Lane 3 holds no vector: nothing of it is
// stored and the FLAG constants have no bit in it. MAC1 and MAC2 share one register, MAC1 in
// the low and MAC2 in the high half of each lane; MAC3, the depth and the division use the
// low halves of another. The division's 64-bit product and the screen sums then stay in the
// lanes they come from, as exact 64-bit integers.
//
// Every value is the one the scalar form computes:
// - the matrix stage is exact in 32-bit halves under the same condition as there;
// - the division's normalised divisor, its shift and its table index come from the float of
//   SZ3 (exact below 2^24): the mantissa is the divisor below its top bit, the exponent the
//   shift, and the index is the mantissa rounded to 8 bits. Its table entry
//   T[i] = max(0, ((0x40000 / (i + 0x100)) + 1) / 2 - 0x101) comes from a single-precision
//   quotient: it lies below 1024, a step of 2^-14 there, while a non-integer quotient of
//   these numbers is at least 1/512 from an integer, so truncating it gives the integer part
//   exactly (the tests run all 257 indexes);
// - the rest of the division and the screen sums are integer arithmetic, as in the scalar
//   form.
// Only the quotient for the table entry is rounded, and the argument above holds in any
// rounding mode, so nothing depends on MXCSR.
//
// With a widescreen rule or the precise vertices wanted, the matrix stage and the divisions
// still run in the lanes. The screen sums are formed in scalar code around the widescreen
// adjustment of each X, then clamped in the lanes (an adjusted X may be of any size: the
// lanes keep the low 32 bits of sum >> 16, as the scalar form does). The points then go to
// PGXP and the projection cache.
//
// No wide load spans words that the last projection stored one by one: a wide load over
// narrower stores still in flight waits until they are done, and from one projection to the
// next that wait would be paid every time.
#include <cpuid.h>
#include <immintrin.h>

#include <cstdint>

#include "runtime/gpu/gte.h"
#include "runtime/gpu/gte_internal.h"
#include "runtime/gpu/pgxp.h"

namespace DUREzavor::GTE {

namespace {

// AVX2, and LZCNT for the leading-bit count (every CPU with AVX2 has it, but it is its own
// feature bit). Not every compiler knows LZCNT by name in __builtin_cpu_supports, so its
// bit is read from CPUID itself: leaf 0x80000001, ECX bit 5 (ABM).
bool cpu_has_avx2()
{
    // __builtin_cpu_init makes the answer valid even during static construction.
    __builtin_cpu_init();
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    const bool lzcnt = __get_cpuid(0x80000001u, &eax, &ebx, &ecx, &edx) != 0 && (ecx & (1u << 5)) != 0;
    return __builtin_cpu_supports("avx2") && lzcnt;
}

// Constants of the vector lanes 0-2. Lane 3 holds no vector; its constant is 0. Besides, a
// constant whose lanes are not all equal stays in the constant pool and becomes the operand
// of the instruction that uses it, where GCC builds an equal splat from an immediate with
// three instructions.
//
// kp(lo, hi): lo in the low and hi in the high half of each 64-bit lane; kq(v): v in the low
// halves only.
[[gnu::target("avx2")]] constexpr __m256i kp(i32 lo, i32 hi)
{
    return (__m256i)(__v8si){lo, hi, lo, hi, lo, hi, 0, 0};
}

[[gnu::target("avx2")]] constexpr __m256i kq(i32 v)
{
    return kp(v, 0);
}

[[gnu::target("avx2")]] constexpr __m256i k3q(u32 v)
{
    return (__m256i)(__v4di){v, v, v, 0};
}

[[gnu::target("avx2")]] constexpr __m256i k3q64(i64 v)
{
    return (__m256i)(__v4di){v, v, v, 0};
}

// Bytes of the rotation words RT11RT12 .. RT31RT32 (in both halves of the register) that form
// the 16-bit pairs of each lane: (RT11, RT12) for MAC1 and (RT21, RT22) for MAC2 against
// (VX, VY); (RT13, 0) and (RT23, 0) against (VZ, -); (RT31, RT32) and nothing for MAC3.
constexpr __m256i kRowPairs = (__m256i)(__v32qi){0, 1, 2, 3, 6, 7, 8, 9, 0, 1, 2, 3, 6, 7, 8, 9,
                                                 0, 1, 2, 3, 6, 7, 8, 9, 0, 1, 2, 3, 6, 7, 8, 9};
constexpr __m256i kRowThirds = (__m256i)(__v32qi){4, 5, -1, -1, 10, 11, -1, -1, 4, 5, -1, -1, 10, 11, -1, -1,
                                                  4, 5, -1, -1, 10, 11, -1, -1, 4, 5, -1, -1, 10, 11, -1, -1};
constexpr __m256i kRow3Pair = (__m256i)(__v32qi){12, 13, 14, 15, -1, -1, -1, -1, 12, 13, 14, 15, -1, -1, -1, -1,
                                                 12, 13, 14, 15, -1, -1, -1, -1, 12, 13, 14, 15, -1, -1, -1, -1};
// (RT33, 0) and nothing, from the words RT33, TRX, TRY, TRZ.
constexpr __m256i kRt33Pair = (__m256i)(__v32qi){0, 1, -1, -1, -1, -1, -1, -1, 0, 1, -1, -1, -1, -1, -1, -1,
                                                 0, 1, -1, -1, -1, -1, -1, -1, 0, 1, -1, -1, -1, -1, -1, -1};
// The limits of the element checks over the rotation words and RT33, TRX, TRY, TRZ: 0x5555
// for the nine elements, none (0xFFFF) for the other half of the RT33 word and the
// translation, whose check is their top bits.
constexpr __m256i kElementLimits = (__m256i)(__v16hi){0x5555, 0x5555, 0x5555, 0x5555, 0x5555, 0x5555, 0x5555,
                                                      0x5555, 0x5555, -1, -1, -1, -1, -1, -1, -1};
constexpr __m256i kTranslationTopBits = (__m256i)(__v8si){0, 0, 0, 0, 0, INT32_MIN, INT32_MIN, INT32_MIN};
// SXY0, SXY1, then SXY2 = SXYP, from the points of lanes 0 and 1 (low half) and of lane 2
// (high half) packed in each half.
constexpr __m256i kPackPoints = (__m256i)(__v8si){0, 1, 4, 4, 0, 0, 0, 0};
// SZ1-SZ3 from the depths in the low halves of lanes 0-2 (SZ0 is put in after).
constexpr __m256i kDepthFifo = (__m256i)(__v8si){0, 0, 2, 4, 0, 0, 0, 0};

// MAC0's range and SX/SY from the 64-bit screen sums of lanes 0-2: SX/SY are the low 32 bits
// of sum >> 16, clamped, as the scalar form takes them. Returns the FLAG bits per lane, the
// error bit with each of its sources; the points SXY0, SXY1, SXY2, SXY2 go to sxy.
[[gnu::target("avx2,lzcnt"), gnu::always_inline]] inline __m256i screen_points(__m256i px, __m256i py, __m128i& sxy)
{
    const __m256i pos =
        _mm256_or_si256(_mm256_cmpgt_epi64(px, k3q64(INT32_MAX)), _mm256_cmpgt_epi64(py, k3q64(INT32_MAX)));
    const __m256i neg =
        _mm256_or_si256(_mm256_cmpgt_epi64(k3q64(INT32_MIN), px), _mm256_cmpgt_epi64(k3q64(INT32_MIN), py));
    // (SX, SY) in the two halves of each lane: bits 16-47 of each sum.
    const __m256i s = _mm256_blend_epi32(_mm256_srli_epi64(px, 16), _mm256_slli_epi64(py, 16), 0xAA);
    const __m256i sc = _mm256_min_epi32(_mm256_max_epi32(s, kp(-0x400, -0x400)), kp(0x3FF, 0x3FF));
    __m256i flag = _mm256_and_si256(pos, k3q(FLAG_MAC0_POS | FLAG_ERROR));
    flag = _mm256_or_si256(flag, _mm256_and_si256(neg, k3q(FLAG_MAC0_NEG | FLAG_ERROR)));
    flag = _mm256_or_si256(flag, _mm256_andnot_si256(_mm256_cmpeq_epi32(sc, s),
                                                     kp(FLAG_SX2_SAT | FLAG_ERROR, FLAG_SY2_SAT | FLAG_ERROR)));
    // The clamped halves fit 16 bits: packing them gives SX | SY << 16 per lane.
    sxy = _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(_mm256_packs_epi32(sc, sc), kPackPoints));
    return flag;
}

// The screen stage of RTPT one vector after the other, each X through the widescreen
// adjustment in turn as the scalar form calls it; then the three points go to PGXP and the
// projection cache. (The scalar form notes each point before the next adjustment: the
// adjustment and the notes share no state, so the order between the two does not show.)
// q holds the quotients in lanes 0-2, ir the (IR1, IR2) pairs, sz the depths in the even
// words. Stores SXY0-SXYP; returns the MAC0 and SX/SY bits of FLAG.
template <int kCount>
[[gnu::target("avx2,lzcnt"), gnu::noinline]] u32 screen_with_hooks(CPUState* ctx, const i64* q, const i32* ir,
                                                             const u32* sz)
{
    u32* d = ctx->cop2_data;
    const u32* c = ctx->cop2_ctrl;
    const i64 ofx = static_cast<i32>(c[kCtrlOFX]), ofy = static_cast<i32>(c[kCtrlOFY]);
    const bool ws = g_gte_ws_active != 0;
    i64 px[3], py[3];
#pragma GCC unroll 3
    for (int vi = 0; vi < kCount; ++vi) {
        i64 x = ir[2 * vi] * q[vi];
        if (ws)
            x = gte_ws_adjust_x(x, sz[2 * vi]);
        px[vi] = ofx + x;
        py[vi] = ofy + ir[2 * vi + 1] * q[vi];
    }
    if constexpr (kCount == 1) {
        // RTPS fills the three lanes with its one point.
        px[1] = px[2] = px[0];
        py[1] = py[2] = py[0];
    }
    // The sums go to the lanes from registers: a wide load over the narrow stores just made
    // would wait for them.
    __m128i points;
    const __m256i lanes = screen_points(_mm256_setr_epi64x(px[0], px[1], px[2], 0),
                                        _mm256_setr_epi64x(py[0], py[1], py[2], 0), points);
    alignas(16) u32 sxy[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(sxy), points);
    __m128i f4 = _mm_or_si128(_mm256_castsi256_si128(lanes), _mm256_extracti128_si256(lanes, 1));
    f4 = _mm_or_si128(f4, _mm_unpackhi_epi64(f4, f4));
    const u32 flag = static_cast<u32>(_mm_cvtsi128_si32(_mm_or_si128(f4, _mm_shuffle_epi32(f4, 1))));
    const bool note = (g_pgxp_active | g_gte_geom_active) && !g_gte_replay_sandbox;
    if constexpr (kCount == 3) {
        d[kDataSXY0] = sxy[0];
        d[kDataSXY1] = sxy[1];
        d[kDataSXY2] = d[kDataSXYP] = sxy[2];
        if (note) {
            const u32 szv[3] = {sz[0], sz[2], sz[4]};
            gte_projection_notes3(px, py, szv, sxy);
        }
    } else {
        d[kDataSXY0] = d[kDataSXY1];
        d[kDataSXY1] = d[kDataSXY2];
        d[kDataSXY2] = d[kDataSXYP] = sxy[0];
        if (note)
            gte_projection_note(px[0], py[0], sz[0], sxy[0]);
    }
    return flag;
}

// RTPT (kCount 3) or RTPS (kCount 1: its one vector in all three lanes, so that every lane
// gives the same bits and the last lane holds its registers). One shift (sf) per function:
// GCC would otherwise hoist what the two have in common and keep it across both.
template <u32 sf, bool kHooks, int kCount>
[[gnu::target("avx2,lzcnt"), gnu::noinline]] bool project(CPUState* ctx, u32 command)
{
    u32* d = ctx->cop2_data;
    u32* c = ctx->cop2_ctrl;
    // The rotation words RT11RT12 .. RT31RT32, then RT33, TRX, TRY, TRZ.
    const __m256i words = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c + kCtrlRT11RT12));
    // The nine rotation elements must lie within +-0x5555: no row can then sum past 2^31 for
    // any vector (3 * 0x5555 * 0x8000 < 2^31), so the 32-bit halves are exact. Their absolute
    // values as unsigned 16 bits (0x8000 stays 0x8000) less 0x5555, saturating at 0, must
    // all be 0. Each |TR| must be below 2^30: bits 31 and 30 equal.
    const __m256i too_big = _mm256_or_si256(
        _mm256_subs_epu16(_mm256_abs_epi16(words), kElementLimits),
        _mm256_and_si256(_mm256_xor_si256(words, _mm256_slli_epi32(words, 1)), kTranslationTopBits));
    if (!_mm256_testz_si256(too_big, too_big))
        return false;

    // ---- Matrix stage: (MAC1, MAC2) of each vector in its lane of one register, MAC3 in the
    // low halves of another. Each row is two multiply-adds of 16-bit pairs, (RTn1, RTn2) x
    // (VX, VY) and (RTn3, 0) x (VZ, -), so the VZ words are read as they are, before the
    // words the command leaves alone are made canonical. The vector words are read 32 bits
    // at a time: they are stored just before the command, and a wide load over narrow stores
    // still in flight waits for all of them.
    constexpr u32 v1 = kCount == 3 ? 1 : 0, v2 = kCount == 3 ? 2 : 0;
    const __m256i vxy = _mm256_blend_epi32(
        _mm256_blend_epi32(_mm256_set1_epi32(static_cast<i32>(d[kDataVXY0])),
                           _mm256_set1_epi32(static_cast<i32>(d[kDataVXY0 + 2 * v1])), 0x0C),
        _mm256_set1_epi32(static_cast<i32>(d[kDataVXY0 + 2 * v2])), 0xF0);
    canonicalize_projection_bystanders_but_lzcr(ctx);
    {
        // LZCR: the leading bits equal to the top bit of LZCS (32 for 0 and 0xFFFFFFFF).
        const u32 lzcs = d[kDataLZCS];
        d[kDataLZCR] = _lzcnt_u32(lzcs ^ static_cast<u32>(static_cast<i32>(lzcs) >> 31));
    }
    // The VZ words as just made canonical, each read by the broadcast itself rather than
    // moved over from the register that canonicalised it.
    const u32* vzw = d + kDataVZ0;
    asm("" : "+r"(vzw));
    const __m256i vz = _mm256_blend_epi32(
        _mm256_blend_epi32(_mm256_set1_epi32(static_cast<i32>(vzw[0])), _mm256_set1_epi32(static_cast<i32>(vzw[2 * v1])),
                           0x0C),
        _mm256_set1_epi32(static_cast<i32>(vzw[2 * v2])), 0xF0);

    const __m256i rt = _mm256_permute4x64_epi64(words, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256i tr = _mm256_permute4x64_epi64(words, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256i p12 = _mm256_add_epi32(_mm256_madd_epi16(vxy, _mm256_shuffle_epi8(rt, kRowPairs)),
                                         _mm256_madd_epi16(vz, _mm256_shuffle_epi8(rt, kRowThirds)));
    const __m256i p3 = _mm256_add_epi32(_mm256_madd_epi16(vxy, _mm256_shuffle_epi8(rt, kRow3Pair)),
                                        _mm256_madd_epi16(vz, _mm256_shuffle_epi8(tr, kRt33Pair)));
    // (TRX, TRY) in each lane; TRZ.
    const __m256i t12 = _mm256_shuffle_epi32(tr, _MM_SHUFFLE(2, 1, 2, 1));
    const __m256i t3 = _mm256_shuffle_epi32(tr, _MM_SHUFFLE(3, 3, 3, 3));
    __m256i m12, m3, depth;
    if constexpr (sf == 12) {
        // With |TR| < 2^30, (TR * 4096 + products) >> 12 is TR + (products >> 12).
        m12 = _mm256_add_epi32(_mm256_srai_epi32(p12, 12), t12);
        m3 = _mm256_add_epi32(_mm256_srai_epi32(p3, 12), t3);
        depth = m3;
    } else {
        // MAC keeps the low 32 bits of TR * 4096 + products: a wrapping 32-bit sum.
        m12 = _mm256_add_epi32(_mm256_slli_epi32(t12, 12), p12);
        m3 = _mm256_add_epi32(_mm256_slli_epi32(t3, 12), p3);
        depth = _mm256_add_epi32(_mm256_srai_epi32(p3, 12), t3);
    }

    // ---- IR1-IR3 and SZ3 with their saturations (lanes that changed).
    const __m256i ir_lo = (command & CMD_LM) ? _mm256_setzero_si256() : kp(-0x8000, -0x8000);
    const __m256i ir12 = _mm256_max_epi32(_mm256_min_epi32(m12, kp(0x7FFF, 0x7FFF)), ir_lo);
    const __m256i ir3 = _mm256_max_epi32(_mm256_min_epi32(m3, kp(0x7FFF, 0x7FFF)), ir_lo);
    // IR3 keeps the lm range, while its flag looks at the depth with the full shift.
    const __m256i depth_fits16 = _mm256_cmpeq_epi32(_mm256_srai_epi32(_mm256_slli_epi32(depth, 16), 16), depth);
    const __m256i sz = _mm256_min_epi32(_mm256_max_epi32(depth, _mm256_setzero_si256()), kp(0xFFFF, 0xFFFF));

    // FLAG bits gather in one register as they arise, lane by lane, the error bit with each of
    // its sources.
    __m256i flag = _mm256_andnot_si256(_mm256_cmpeq_epi32(ir12, m12),
                                       kp(FLAG_IR1_SAT | FLAG_ERROR, FLAG_IR2_SAT | FLAG_ERROR));
    flag = _mm256_or_si256(flag, _mm256_andnot_si256(depth_fits16, kq(FLAG_IR3_SAT)));
    flag = _mm256_or_si256(flag, _mm256_andnot_si256(_mm256_cmpeq_epi32(sz, depth), kq(FLAG_SZ3_OTZ_SAT | FLAG_ERROR)));

    // IR1-IR3 and MAC1-MAC3 of the last vector (lane 2), stored below with IR0 and MAC0.
    const __m128i irv = _mm_unpacklo_epi64(_mm256_extracti128_si256(ir12, 1), _mm256_extracti128_si256(ir3, 1));
    const __m128i macv = _mm_unpacklo_epi64(_mm256_extracti128_si256(m12, 1), _mm256_extracti128_si256(m3, 1));
    // IRGB = ORGB: each of IR1-IR3 >> 7 limited to 0..31, at bits 0, 5 and 10.
    __m128i rgb = _mm_min_epi32(_mm_max_epi32(_mm_srai_epi32(irv, 7), _mm_setzero_si128()), (__m128i)(__v4si){31, 31, 31, 0});
    rgb = _mm_sllv_epi32(rgb, (__m128i)(__v4si){0, 5, 10, 0});
    rgb = _mm_or_si128(rgb, _mm_shuffle_epi32(rgb, _MM_SHUFFLE(2, 3, 0, 1)));
    rgb = _mm_or_si128(rgb, _mm_shuffle_epi32(rgb, _MM_SHUFFLE(1, 0, 3, 2)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(d + kDataIRGB), rgb);
    if constexpr (kCount == 3) {
        // SZ0 = the old SZ3, then the three new depths.
        const u32 old_sz3 = d[kDataSZ3] & 0xFFFF;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + kDataSZ0),
                         _mm_insert_epi32(_mm256_castsi256_si128(_mm256_permutevar8x32_epi32(sz, kDepthFifo)),
                                          static_cast<i32>(old_sz3), 0));
    } else {
        // Each FIFO moves up one: SZ0-SZ2 = the old SZ1-SZ3. The old words are read from SZ0 on,
        // as the last projection stored them: a load across two stores would wait for both.
        const __m128i old_sz = _mm_and_si128(
            _mm_srli_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d + kDataSZ0)), 4), _mm_set1_epi32(0xFFFF));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + kDataSZ0),
                         _mm_blend_epi32(old_sz, _mm_slli_si128(_mm256_castsi256_si128(sz), 12), 0x8));
    }

    // ---- Division H / SZ3, or 0x1FFFF with the overflow bit when H >= 2 * SZ3.
    // H, DQA, DQB, OFX, OFY as made canonical, each read by the instruction that takes it.
    const u32* cw = c;
    asm("" : "+r"(cw));
    const __m256i h = _mm256_and_si256(_mm256_set1_epi32(static_cast<i32>(cw[kCtrlH])), kp(0xFFFF, 0xFFFF));
    const __m256i ok = _mm256_cmpgt_epi32(_mm256_add_epi32(sz, sz), h);
    flag = _mm256_or_si256(flag, _mm256_andnot_si256(ok, kq(FLAG_DIVIDE_OVERFLOW | FLAG_ERROR)));
    // SZ3 = 2^e * (1 + m / 2^23): the divisor normalised to 0x8000..0xFFFF is 0x8000 + m / 2^8
    // (SZ3 = 0 gives 0x8000), the shift is 15 - e = 142 less the biased exponent (SZ3 = 0
    // gives a shift past 31, which shifts everything out), and the table index, the divisor
    // less 0x7FC0 over 2^7, is m / 2^15 rounded half up: 0..256. 0x100 plus the index is
    // formed straight as a float, by putting m + 0x4000 without its low 15 bits into the
    // mantissa of 256.0.
    const __m256i bits = _mm256_castps_si256(_mm256_cvtepi32_ps(sz));
    const __m256i mant = _mm256_and_si256(bits, kp(0x7FFFFF, 0x7FFFFF));
    const __m256 k = _mm256_castsi256_ps(
        _mm256_and_si256(_mm256_add_epi32(mant, kp(0x43804000, 0x43804000)), kp(-0x8000, -0x8000)));
    const __m256i z = _mm256_sub_epi32(kp(142, 142), _mm256_srli_epi32(bits, 23));
    const __m256i dn = _mm256_or_si256(_mm256_srli_epi32(mant, 8), kp(0x8000, 0x8000));
    // The overflow lanes get a numerator that saturates the quotient.
    const __m256i n = _mm256_or_si256(_mm256_sllv_epi32(h, z), _mm256_andnot_si256(ok, kp(0x7FFFFFFF, 0x7FFFFFFF)));
    const __m256 recip = _mm256_div_ps((__m256)(__v8sf){262144.0f, 262144.0f, 262144.0f, 262144.0f, 262144.0f,
                                                        262144.0f, 0.0f, 0.0f},
                                       k);
    const __m256i u = _mm256_max_epi32(_mm256_srli_epi32(_mm256_add_epi32(_mm256_cvttps_epi32(recip), kp(1, 1)), 1),
                                       kp(0x101, 0x101));
    const __m256i d1 = _mm256_srai_epi32(_mm256_sub_epi32(kp(0x2000080, 0x2000080), _mm256_mullo_epi32(dn, u)), 8);
    const __m256i d2 = _mm256_srai_epi32(_mm256_add_epi32(kp(0x80, 0x80), _mm256_mullo_epi32(d1, u)), 8);
    // The quotient, (n * d2 + 0x8000) >> 16 limited to 0x1FFFF, is below 2^32 before the
    // limit: the high halves are 0 and the limit can be taken on 32 bits.
    const __m256i q = _mm256_min_epu32(
        _mm256_srli_epi64(_mm256_add_epi64(_mm256_mul_epu32(n, d2), k3q(0x8000)), 16), kq(0x1FFFF));

    __m128i sxy = _mm_setzero_si128();
    __m256i flag_screen = _mm256_setzero_si256();
    if constexpr (!kHooks) {
        // ---- Screen: OFX + IR1 * q and OFY + IR2 * q.
        const __m256i ofx = _mm256_cvtepi32_epi64(
            _mm_castps_si128(_mm_broadcast_ss(reinterpret_cast<const float*>(cw + kCtrlOFX))));
        const __m256i ofy = _mm256_cvtepi32_epi64(
            _mm_castps_si128(_mm_broadcast_ss(reinterpret_cast<const float*>(cw + kCtrlOFY))));
        const __m256i px = _mm256_add_epi64(_mm256_mul_epi32(ir12, q), ofx);
        const __m256i py = _mm256_add_epi64(_mm256_mul_epi32(_mm256_srli_epi64(ir12, 32), q), ofy);
        flag_screen = screen_points(px, py, sxy);
    }

    // ---- The depth cue from the last vector: MAC0 = DQB + DQA * q, IR0 = MAC0 >> 12 in 0..0x1000.
    const __m128i q2 = _mm256_extracti128_si256(q, 1);
    const __m128i a = _mm_add_epi64(_mm_mul_epi32(q2, _mm_cvtsi32_si128(static_cast<i32>(cw[kCtrlDQA]))),
                                    _mm_cvtepi32_epi64(_mm_cvtsi32_si128(static_cast<i32>(cw[kCtrlDQB]))));
    const __m128i ir0r = _mm_srli_epi64(a, 12);
    const __m128i ir0 = _mm_min_epi32(_mm_max_epi32(ir0r, _mm_setzero_si128()), _mm_cvtsi32_si128(0x1000));
    __m128i flag_cue = _mm_andnot_si128(_mm_cmpeq_epi32(ir0, ir0r), _mm_cvtsi32_si128(FLAG_IR0_SAT));
    flag_cue = _mm_or_si128(flag_cue, _mm_and_si128(_mm_cmpgt_epi64(a, _mm_cvtsi32_si128(INT32_MAX)),
                                                    _mm_cvtsi32_si128(static_cast<i32>(FLAG_MAC0_POS | FLAG_ERROR))));
    flag_cue = _mm_or_si128(flag_cue, _mm_and_si128(_mm_cmpgt_epi64(_mm_cvtsi64_si128(INT32_MIN), a),
                                                    _mm_cvtsi32_si128(static_cast<i32>(FLAG_MAC0_NEG | FLAG_ERROR))));

    // ---- The other results, each group of registers one store.
    // SXY0-SXY2 from the three vectors, SXYP = SXY2; for RTPS SXY0, SXY1 = the old SXY1, SXY2.
    if constexpr (!kHooks && kCount == 3)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + kDataSXY0), sxy);
    else if constexpr (!kHooks)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + kDataSXY0),
                         _mm_blend_epi32(sxy, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(d + kDataSXY1)), 0x3));
    // IR0, then IR1-IR3; MAC0, then MAC1-MAC3.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + kDataIR0), _mm_blend_epi32(_mm_slli_si128(irv, 4), ir0, 0x1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + kDataMAC0), _mm_blend_epi32(_mm_slli_si128(macv, 4), a, 0x1));

    // ---- FLAG: the bits of every lane, or-ed together.
    const __m256i flag8 = _mm256_or_si256(flag, flag_screen);
    __m128i flag4 = _mm_or_si128(_mm_or_si128(_mm256_castsi256_si128(flag8), _mm256_extracti128_si256(flag8, 1)), flag_cue);
    flag4 = _mm_or_si128(flag4, _mm_shuffle_epi32(flag4, _MM_SHUFFLE(1, 0, 3, 2)));
    flag4 = _mm_or_si128(flag4, _mm_shuffle_epi32(flag4, _MM_SHUFFLE(2, 3, 0, 1)));
    if constexpr (!kHooks) {
        _mm_storeu_si32(c + kCtrlFLAG, flag4);
    } else {
        // With a widescreen rule or the precise vertices wanted, the screen sums run last and
        // in scalar code: each X goes through the widescreen adjustment, whose result may be
        // of any size. Everything else is stored by now, so no vector register has to live
        // across the calls.
        alignas(32) i64 qv[4];
        alignas(32) i32 irs[8];
        alignas(32) u32 szs[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(qv), q);
        _mm256_store_si256(reinterpret_cast<__m256i*>(irs), ir12);
        _mm256_store_si256(reinterpret_cast<__m256i*>(szs), sz);
        c[kCtrlFLAG] = static_cast<u32>(_mm_cvtsi128_si32(flag4)) | screen_with_hooks<kCount>(ctx, qv, irs, szs);
    }

    return true;
}

} // namespace

i32 g_gte_avx2 = cpu_has_avx2() ? 1 : 0;

void gte_set_avx2_allowed(bool allowed)
{
    g_gte_avx2 = allowed && cpu_has_avx2() ? 1 : 0;
}

bool gte_rtpt_lanes(CPUState* ctx, u32 command)
{
    return (command & CMD_SF) ? project<12, false, 3>(ctx, command) : project<0, false, 3>(ctx, command);
}

bool gte_rtpt_lanes_hooked(CPUState* ctx, u32 command)
{
    return (command & CMD_SF) ? project<12, true, 3>(ctx, command) : project<0, true, 3>(ctx, command);
}

bool gte_rtps_lanes(CPUState* ctx, u32 command)
{
    return (command & CMD_SF) ? project<12, false, 1>(ctx, command) : project<0, false, 1>(ctx, command);
}

bool gte_rtps_lanes_hooked(CPUState* ctx, u32 command)
{
    return (command & CMD_SF) ? project<12, true, 1>(ctx, command) : project<0, true, 1>(ctx, command);
}

} // namespace DUREzavor::GTE
