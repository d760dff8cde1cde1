// RTPT with its three vectors side by side in the lanes of AVX2 registers; RTPS the same
// way with its one vector in every lane.
//
// The scalar form works through the vectors one after the other and keeps what each leaves
// (its depth, screen point and saturation bits) in registers, and mostly on the stack, until
// the end. Here every step runs on all three vectors at once and each result goes to the
// context as one store: the depth FIFO, the screen FIFO, IR0-IR3 and MAC0-MAC3 are four
// consecutive words each. Lane 3 holds no vector (zero inputs, arbitrary constants): nothing
// of it is stored and the FLAG constants have no bit in it.
//
// Every value is the one the scalar form computes:
// - the matrix stage is exact in 32-bit lanes under the same condition as there;
// - the division's normalising shift comes from the float exponent of SZ3 (exact below
//   2^24), and its table entry T[i] = max(0, ((0x40000 / (i + 0x100)) + 1) / 2 - 0x101)
//   from a single-precision quotient: it lies below 1024, a step of 2^-14 there, while a
//   non-integer quotient of these numbers is at least 1/512 from an integer, so truncating
//   it gives the integer part exactly (the tests run all 257 indexes);
// - the 64-bit product of the division and the screen sums are integers below 2^50, exact in
//   doubles, and the shifts by 16 are exact scalings followed by a floor.
// Only the quotient for the table entry is rounded, and the argument above holds in any
// rounding mode; the rest is exact or truncates, so nothing depends on MXCSR.
//
// With a widescreen rule or the precise vertices wanted, the matrix stage and the divisions
// still run in the lanes. The screen sums are formed in scalar code around the widescreen
// adjustment of each X, then clamped in the lanes while every sum lies below 2^47 (an
// adjusted X may be of any size; past that the scalar clamps run, keeping the low 32 bits
// of sum >> 16 as the scalar form does). The points then go to PGXP and the projection cache.
#include <immintrin.h>

#include <algorithm>
#include <cstdint>

#include "runtime/gpu/gte.h"
#include "runtime/gpu/gte_internal.h"
#include "runtime/gpu/pgxp.h"

namespace DUREzavor::GTE {

namespace {

bool cpu_has_avx2()
{
    // __builtin_cpu_init makes the answer valid even during static construction.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}

// Constants of the vector lanes 0-2 (in both halves of a 256-bit register, for the MAC1/MAC2
// pair). Lane 3 holds no vector; its constant is 0, or another value where 0 would make it
// divide 0 by 0. Besides, a constant whose lanes are not all equal stays in the constant
// pool and becomes the operand of the instruction that uses it, where GCC builds an equal
// splat from an immediate with three instructions.
constexpr __m128i k3(i32 v, i32 lane3 = 0)
{
    return (__m128i)(__v4si){v, v, v, lane3};
}

[[gnu::target("avx2")]] constexpr __m256i k3x2(i32 lo, i32 hi)
{
    return (__m256i)(__v8si){lo, lo, lo, 0, hi, hi, hi, 0};
}

[[gnu::target("avx2")]] constexpr __m256i k3q(u32 v)
{
    return (__m256i)(__v4di){v, v, v, 0};
}

[[gnu::target("avx2")]] constexpr __m256d k3pd(double v)
{
    return (__m256d){v, v, v, 0.0};
}

constexpr __m128 k3ps(float v)
{
    return (__m128){v, v, v, 0.0f};
}

// Bytes of the rotation words RT11RT12 .. RT31RT32 (in both halves of the register) that form
// the rows' 16-bit pairs for the lanes of MAC1 (low half) and MAC2 (high half): (RT11, RT12)
// and (RT21, RT22); then (RT13, 0) and (RT23, 0).
constexpr __m256i kRowPairs = (__m256i)(__v32qi){0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3,
                                                 6, 7, 8, 9, 6, 7, 8, 9, 6, 7, 8, 9, 6, 7, 8, 9};
constexpr __m256i kRowThirds = (__m256i)(__v32qi){4, 5, -1, -1, 4, 5, -1, -1, 4, 5, -1, -1, 4, 5, -1, -1,
                                                  10, 11, -1, -1, 10, 11, -1, -1, 10, 11, -1, -1, 10, 11, -1, -1};

// The bytes (RT33, 0) of the RT33 word; lane 3, which holds no vector, gets 0.
constexpr __m128i kRt33Pair = (__m128i)(__v16qi){0, 1, -1, -1, 0, 1, -1, -1, 0, 1, -1, -1, -1, -1, -1, -1};
// TRX for the lanes of MAC1, TRY for those of MAC2, from the words RT33, TRX, TRY, TRZ.
constexpr __m256i kTrxTry = (__m256i)(__v8si){1, 1, 1, 1, 2, 2, 2, 2};
// The limits of the element checks over the rotation words and RT33, TRX, TRY, TRZ: 0x5555
// for the nine elements, none (0xFFFF) for the other half of the RT33 word and the
// translation, whose check is their top bits.
constexpr __m256i kElementLimits = (__m256i)(__v16hi){0x5555, 0x5555, 0x5555, 0x5555, 0x5555, 0x5555, 0x5555,
                                                      0x5555, 0x5555, -1, -1, -1, -1, -1, -1, -1};
constexpr __m256i kTranslationTopBits = (__m256i)(__v8si){0, 0, 0, 0, 0, INT32_MIN, INT32_MIN, INT32_MIN};

// MAC0's range and SX/SY = sum >> 16 clamped, from screen sums below 2^47 in magnitude held
// exactly in doubles (>> 16 is then a floor within the 32-bit range). Returns the FLAG bits
// per lane; the points go to sxy.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i screen_points(__m256d px, __m256d py, __m128i& sxy)
{
    const __m256d pos = _mm256_cmp_pd(_mm256_max_pd(px, py), k3pd(2147483648.0), _CMP_GE_OQ);
    const __m256d neg = _mm256_cmp_pd(_mm256_min_pd(px, py), k3pd(-2147483648.0), _CMP_LT_OQ);
    const __m256d sxf = _mm256_floor_pd(_mm256_mul_pd(px, k3pd(1.0 / 65536)));
    const __m256d syf = _mm256_floor_pd(_mm256_mul_pd(py, k3pd(1.0 / 65536)));
    const __m256d sxc = _mm256_min_pd(_mm256_max_pd(sxf, k3pd(-1024.0)), k3pd(1023.0));
    const __m256d syc = _mm256_min_pd(_mm256_max_pd(syf, k3pd(-1024.0)), k3pd(1023.0));
    __m256i flag = _mm256_and_si256(_mm256_castpd_si256(pos), k3q(FLAG_MAC0_POS));
    flag = _mm256_or_si256(flag, _mm256_and_si256(_mm256_castpd_si256(neg), k3q(FLAG_MAC0_NEG)));
    flag = _mm256_or_si256(
        flag, _mm256_and_si256(_mm256_castpd_si256(_mm256_cmp_pd(sxf, sxc, _CMP_NEQ_OQ)), k3q(FLAG_SX2_SAT)));
    flag = _mm256_or_si256(
        flag, _mm256_and_si256(_mm256_castpd_si256(_mm256_cmp_pd(syf, syc, _CMP_NEQ_OQ)), k3q(FLAG_SY2_SAT)));
    sxy = _mm_blend_epi16(_mm256_cvttpd_epi32(sxc), _mm_slli_epi32(_mm256_cvttpd_epi32(syc), 16), 0xAA);
    return flag;
}

// The screen stage of RTPT one vector after the other, each X through the widescreen
// adjustment in turn as the scalar form calls it; then the three points go to PGXP and the
// projection cache. (The scalar form notes each point before the next adjustment: the
// adjustment and the notes share no state, so the order between the two does not show.)
// Stores SXY0-SXYP; returns the MAC0 and SX/SY bits of FLAG.
template <int kCount>
[[gnu::target("avx2"), gnu::noinline]] u32 screen_with_hooks(CPUState* ctx, const i32* qv, const i32* ir1v,
                                                             const i32* ir2v, const u32* szv)
{
    u32* d = ctx->cop2_data;
    const u32* c = ctx->cop2_ctrl;
    const i64 ofx = static_cast<i32>(c[kCtrlOFX]), ofy = static_cast<i32>(c[kCtrlOFY]);
    const bool ws = g_gte_ws_active != 0;
    // Only an adjusted X can reach 2^47; below it the lanes finish the points.
    constexpr u64 kExact = u64{1} << 47;
    i64 px[3], py[3];
    u64 big = 0;
#pragma GCC unroll 3
    for (int vi = 0; vi < kCount; ++vi) {
        const u32 q = static_cast<u32>(qv[vi]);
        i64 x = i64{ir1v[vi]} * q;
        if (ws)
            x = gte_ws_adjust_x(x, szv[vi]);
        px[vi] = ofx + x;
        py[vi] = ofy + i64{ir2v[vi]} * q;
        big |= static_cast<u64>(px[vi]) + kExact;
    }
    u32 flag = 0;
    alignas(16) u32 sxy[4];
    if (big < 2 * kExact) [[likely]] {
        // RTPS fills the three lanes with its one point.
        const int v1 = kCount == 3 ? 1 : 0, v2 = kCount == 3 ? 2 : 0;
        __m128i points;
        const __m256i lanes = screen_points(_mm256_setr_pd(static_cast<double>(px[0]), static_cast<double>(px[v1]),
                                                           static_cast<double>(px[v2]), 0.0),
                                            _mm256_setr_pd(static_cast<double>(py[0]), static_cast<double>(py[v1]),
                                                           static_cast<double>(py[v2]), 0.0),
                                            points);
        _mm_store_si128(reinterpret_cast<__m128i*>(sxy), points);
        const __m128i f2 = _mm_or_si128(_mm256_castsi256_si128(lanes), _mm256_extracti128_si256(lanes, 1));
        flag = static_cast<u32>(_mm_cvtsi128_si32(_mm_or_si128(f2, _mm_unpackhi_epi64(f2, f2))));
    } else {
        // MAC0's range from the largest and smallest sum; SX/SY saturate outside
        // -0x400..0x3FF, and as in the scalar form the low 32 bits of the shifted sum are
        // clamped.
        i64 top = INT64_MIN, bottom = INT64_MAX;
        for (int vi = 0; vi < kCount; ++vi) {
            top = std::max(top, std::max(px[vi], py[vi]));
            bottom = std::min(bottom, std::min(px[vi], py[vi]));
            const i32 sxr = static_cast<i32>(px[vi] >> 16), syr = static_cast<i32>(py[vi] >> 16);
            const i32 sx = std::min(std::max(sxr, -0x400), 0x3FF);
            const i32 sy = std::min(std::max(syr, -0x400), 0x3FF);
            flag |= (sx != sxr ? FLAG_SX2_SAT : 0) | (sy != syr ? FLAG_SY2_SAT : 0);
            sxy[vi] = (static_cast<u32>(sx) & 0xFFFF) | (static_cast<u32>(sy) << 16);
        }
        flag |= (top > INT32_MAX ? FLAG_MAC0_POS : 0) | (bottom < INT32_MIN ? FLAG_MAC0_NEG : 0);
    }
    const bool note = (g_pgxp_active | g_gte_geom_active) && !g_gte_replay_sandbox;
    if constexpr (kCount == 3) {
        d[kDataSXY0] = sxy[0];
        d[kDataSXY1] = sxy[1];
        d[kDataSXY2] = d[kDataSXYP] = sxy[2];
        if (note)
            gte_projection_notes3(px, py, szv, sxy);
    } else {
        d[kDataSXY0] = d[kDataSXY1];
        d[kDataSXY1] = d[kDataSXY2];
        d[kDataSXY2] = d[kDataSXYP] = sxy[0];
        if (note)
            gte_projection_note(px[0], py[0], szv[0], sxy[0]);
    }
    return flag;
}

// RTPT (kCount 3) or RTPS (kCount 1: its one vector in all three lanes, so that every lane
// gives the same bits and the last lane holds its registers). One shift (sf) per function:
// GCC would otherwise hoist what the two have in common and keep it across both.
template <u32 sf, bool kHooks, int kCount>
[[gnu::target("avx2"), gnu::noinline]] bool project(CPUState* ctx, u32 command)
{
    u32* d = ctx->cop2_data;
    u32* c = ctx->cop2_ctrl;
    // The rotation words RT11RT12 .. RT31RT32; then RT33, TRX, TRY, TRZ.
    const __m128i rtw = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + kCtrlRT11RT12));
    const __m128i trw = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + kCtrlRT33));
    // The nine rotation elements must lie within +-0x5555: no row can then sum past 2^31 for
    // any vector (3 * 0x5555 * 0x8000 < 2^31), so the 32-bit lanes are exact. Their absolute
    // values as unsigned 16 bits (0x8000 stays 0x8000) less 0x5555, saturating at 0, must
    // all be 0. Each |TR| must be below 2^30: bits 31 and 30 equal.
    const __m256i words = _mm256_setr_m128i(rtw, trw);
    const __m256i too_big = _mm256_or_si256(
        _mm256_subs_epu16(_mm256_abs_epi16(words), kElementLimits),
        _mm256_and_si256(_mm256_xor_si256(words, _mm256_slli_epi32(words, 1)), kTranslationTopBits));
    if (!_mm256_testz_si256(too_big, too_big))
        return false;
    // The words the command leaves alone, canonical from here on; what follows reads only the
    // low halves of those among them it uses.
    canonicalize_projection_bystanders(ctx);

    // ---- Matrix stage: MAC1/MAC2 of the three vectors in one register, MAC3 in another.
    // Each row is two multiply-adds of 16-bit pairs, (RTn1, RTn2) x (VX, VY) and (RTn3, 0)
    // x (VZ, -). The vector words are read 32 bits at a time: they are stored just before
    // the command, and a wide load over narrow stores still in flight waits for all of them.
    constexpr u32 v1 = kCount == 3 ? 1 : 0, v2 = kCount == 3 ? 2 : 0;
    const __m128i vxy = _mm_setr_epi32(static_cast<i32>(d[kDataVXY0]), static_cast<i32>(d[kDataVXY0 + 2 * v1]),
                                       static_cast<i32>(d[kDataVXY0 + 2 * v2]), 0);
    const __m128i vz = _mm_setr_epi32(static_cast<i32>(d[kDataVZ0]), static_cast<i32>(d[kDataVZ0 + 2 * v1]),
                                      static_cast<i32>(d[kDataVZ0 + 2 * v2]), 0);
    const __m256i rt = _mm256_broadcastsi128_si256(rtw);
    const __m256i p12 = _mm256_add_epi32(_mm256_madd_epi16(_mm256_broadcastsi128_si256(vxy),
                                                           _mm256_shuffle_epi8(rt, kRowPairs)),
                                         _mm256_madd_epi16(_mm256_broadcastsi128_si256(vz),
                                                           _mm256_shuffle_epi8(rt, kRowThirds)));
    const __m128i p3 = _mm_add_epi32(_mm_madd_epi16(vxy, _mm_shuffle_epi32(rtw, _MM_SHUFFLE(3, 3, 3, 3))),
                                     _mm_madd_epi16(vz, _mm_shuffle_epi8(trw, kRt33Pair)));
    // TRX in the low half, TRY in the high half; TRZ.
    const __m256i t12 = _mm256_permutevar8x32_epi32(_mm256_castsi128_si256(trw), kTrxTry);
    const __m128i t3 = _mm_shuffle_epi32(trw, _MM_SHUFFLE(3, 3, 3, 3));
    __m256i m12;
    __m128i m3, depth;
    if constexpr (sf == 12) {
        // With |TR| < 2^30, (TR * 4096 + products) >> 12 is TR + (products >> 12).
        m12 = _mm256_add_epi32(_mm256_srai_epi32(p12, 12), t12);
        m3 = _mm_add_epi32(_mm_srai_epi32(p3, 12), t3);
        depth = m3;
    } else {
        // MAC keeps the low 32 bits of TR * 4096 + products: a wrapping 32-bit sum.
        m12 = _mm256_add_epi32(_mm256_slli_epi32(t12, 12), p12);
        m3 = _mm_add_epi32(_mm_slli_epi32(t3, 12), p3);
        depth = _mm_add_epi32(_mm_srai_epi32(p3, 12), t3);
    }

    // ---- IR1-IR3 and SZ3 with their saturations (lanes that changed).
    const __m256i ir_lo = (command & CMD_LM) ? _mm256_setzero_si256() : k3x2(-0x8000, -0x8000);
    const __m256i ir12 = _mm256_max_epi32(_mm256_min_epi32(m12, k3x2(0x7FFF, 0x7FFF)), ir_lo);
    const __m128i ir3 = _mm_max_epi32(_mm_min_epi32(m3, k3(0x7FFF)), _mm256_castsi256_si128(ir_lo));
    // IR3 keeps the lm range, while its flag looks at the depth with the full shift.
    const __m128i depth_fits16 = _mm_cmpeq_epi32(_mm_srai_epi32(_mm_slli_epi32(depth, 16), 16), depth);
    const __m128i sz = _mm_min_epi32(_mm_max_epi32(depth, _mm_setzero_si128()), k3(0xFFFF));

    // FLAG bits gather in one register as they arise, lane by lane.
    const __m256i flag12 = _mm256_andnot_si256(_mm256_cmpeq_epi32(ir12, m12), k3x2(FLAG_IR1_SAT, FLAG_IR2_SAT));
    __m128i flag = _mm_or_si128(_mm256_castsi256_si128(flag12), _mm256_extracti128_si256(flag12, 1));
    flag = _mm_or_si128(flag, _mm_andnot_si128(depth_fits16, k3(FLAG_IR3_SAT)));
    flag = _mm_or_si128(flag, _mm_andnot_si128(_mm_cmpeq_epi32(sz, depth), k3(FLAG_SZ3_OTZ_SAT)));

    // ---- Division H / SZ3, or 0x1FFFF with the overflow bit when H >= 2 * SZ3.
    const __m128i h = _mm_set1_epi32(static_cast<i32>(c[kCtrlH] & 0xFFFF));
    const __m128i ok = _mm_cmpgt_epi32(_mm_add_epi32(sz, sz), h);
    flag = _mm_or_si128(flag, _mm_andnot_si128(ok, k3(FLAG_DIVIDE_OVERFLOW)));
    // The leading zeros of SZ3 as a 16-bit value: 142 less its float's biased exponent. SZ3 = 0
    // gives a shift past 31, which shifts everything out; its divisor becomes 0x8000.
    const __m128i z = _mm_sub_epi32(k3(142), _mm_srli_epi32(_mm_castps_si128(_mm_cvtepi32_ps(sz)), 23));
    const __m128i dn = _mm_or_si128(_mm_sllv_epi32(sz, z), k3(0x8000));
    // The overflow lanes get a numerator that saturates the quotient.
    const __m128i n = _mm_or_si128(_mm_sllv_epi32(h, z), _mm_andnot_si128(ok, k3(0x7FFFFFFF)));
    const __m128i index = _mm_srli_epi32(_mm_sub_epi32(dn, k3(0x7FC0)), 7);
    const __m128 recip = _mm_div_ps(k3ps(262144.0f), _mm_cvtepi32_ps(_mm_add_epi32(index, k3(0x100, 1))));
    const __m128i u = _mm_max_epi32(_mm_srli_epi32(_mm_add_epi32(_mm_cvttps_epi32(recip), k3(1)), 1), k3(0x101));
    const __m128i d1 = _mm_srai_epi32(_mm_sub_epi32(k3(0x2000080), _mm_mullo_epi32(dn, u)), 8);
    const __m128i d2 = _mm_srai_epi32(_mm_add_epi32(k3(0x80), _mm_mullo_epi32(d1, u)), 8);
    const __m256d product = _mm256_mul_pd(_mm256_cvtepi32_pd(n), _mm256_cvtepi32_pd(d2));
    const __m256d q = _mm256_min_pd(
        _mm256_floor_pd(_mm256_mul_pd(_mm256_add_pd(product, k3pd(32768.0)), k3pd(1.0 / 65536))), k3pd(131071.0));

    __m128i sxy = _mm_setzero_si128();
    __m256i flag_pd = _mm256_setzero_si256();
    if constexpr (!kHooks) {
        // ---- Screen: OFX + IR1 * q and OFY + IR2 * q.
        const __m256d px = _mm256_add_pd(_mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(ir12)), q),
                                         _mm256_set1_pd(static_cast<i32>(c[kCtrlOFX])));
        const __m256d py = _mm256_add_pd(_mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(ir12, 1)), q),
                                         _mm256_set1_pd(static_cast<i32>(c[kCtrlOFY])));
        flag_pd = screen_points(px, py, sxy);
    }

    // ---- The depth cue from the last vector: MAC0 = DQB + DQA * q, IR0 = MAC0 >> 12 in 0..0x1000.
    const i64 q2 = _mm_cvttsd_si64(_mm256_extractf128_pd(q, 1));
    const i64 a = i64{static_cast<i32>(c[kCtrlDQB])} + i64{static_cast<i16>(c[kCtrlDQA] & 0xFFFF)} * q2;
    const i64 ha = a >> 31;
    const i32 ir0r = static_cast<i32>(a >> 12);
    const i32 ir0 = ir0r < 0 ? 0 : ir0r > 0x1000 ? 0x1000 : ir0r;
    const u32 flag_a = (ha > 0 ? FLAG_MAC0_POS : 0) | (ha < -1 ? FLAG_MAC0_NEG : 0) | (ir0 != ir0r ? FLAG_IR0_SAT : 0);

    // ---- Results, each group of registers one store.
    if constexpr (kCount == 3) {
        const u32 old_sz3 = d[kDataSZ3] & 0xFFFF;
        // SXY0-SXY2 from the three vectors, SXYP = SXY2.
        if constexpr (!kHooks)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + kDataSXY0), _mm_shuffle_epi32(sxy, _MM_SHUFFLE(2, 2, 1, 0)));
        // SZ0 = the old SZ3, then the three new depths.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + kDataSZ0),
                         _mm_insert_epi32(_mm_slli_si128(sz, 4), static_cast<i32>(old_sz3), 0));
    } else {
        // Each FIFO moves up one: SXY0, SXY1 = the old SXY1, SXY2; SZ0-SZ2 = the old SZ1-SZ3.
        if constexpr (!kHooks)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + kDataSXY0),
                             _mm_blend_epi32(_mm_shuffle_epi32(sxy, 0),
                                             _mm_loadl_epi64(reinterpret_cast<const __m128i*>(d + kDataSXY1)), 0x3));
        const __m128i old_sz = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d + kDataSZ1)),
                                             _mm_set1_epi32(0xFFFF));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + kDataSZ0), _mm_blend_epi32(old_sz, _mm_slli_si128(sz, 12), 0x8));
    }
    // IR0, then IR1-IR3 and MAC1-MAC3 of the last vector (lane 2), moved up one word.
    const __m128i ir1 = _mm256_castsi256_si128(ir12), ir2 = _mm256_extracti128_si256(ir12, 1);
    const __m128i irs = _mm_insert_epi32(
        _mm_blend_epi32(_mm_slli_si128(_mm_unpackhi_epi32(ir1, ir2), 4), _mm_slli_si128(ir3, 4), 0x8), ir0, 0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + kDataIR0), irs);
    const __m128i mac1 = _mm256_castsi256_si128(m12), mac2 = _mm256_extracti128_si256(m12, 1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + kDataMAC0),
                     _mm_insert_epi32(_mm_blend_epi32(_mm_slli_si128(_mm_unpackhi_epi32(mac1, mac2), 4),
                                                      _mm_slli_si128(m3, 4), 0x8),
                                      static_cast<i32>(a), 0));
    // IRGB = ORGB: each of IR1-IR3 >> 7 limited to 0..31, at bits 0, 5 and 10 (IR0's lane
    // shifted out; here lane 3 is IR3).
    __m128i rgb = _mm_min_epi32(_mm_max_epi32(_mm_srai_epi32(irs, 7), _mm_setzero_si128()), (__m128i)(__v4si){0, 31, 31, 31});
    rgb = _mm_sllv_epi32(rgb, (__m128i)(__v4si){32, 0, 5, 10});
    rgb = _mm_or_si128(rgb, _mm_shuffle_epi32(rgb, _MM_SHUFFLE(2, 3, 0, 1)));
    rgb = _mm_or_si128(rgb, _mm_shuffle_epi32(rgb, _MM_SHUFFLE(1, 0, 3, 2)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(d + kDataIRGB), rgb);

    // ---- FLAG: the bits of every lane, or-ed together, then the error summary.
    flag = _mm_or_si128(flag, _mm_or_si128(_mm256_castsi256_si128(flag_pd), _mm256_extracti128_si256(flag_pd, 1)));
    flag = _mm_or_si128(flag, _mm_shuffle_epi32(flag, _MM_SHUFFLE(1, 0, 3, 2)));
    flag = _mm_or_si128(flag, _mm_shuffle_epi32(flag, _MM_SHUFFLE(2, 3, 0, 1)));
    u32 f = static_cast<u32>(_mm_cvtsi128_si32(flag)) | flag_a;
    if constexpr (kHooks) {
        // With a widescreen rule or the precise vertices wanted, the screen sums run last and
        // in scalar code: each X goes through the widescreen adjustment, whose result may be
        // of any size. Everything else is stored by now, so no vector register has to live
        // across the calls.
        alignas(16) i32 qv[4], ir1v[4], ir2v[4];
        alignas(16) u32 szv[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(qv), _mm256_cvttpd_epi32(q));
        _mm_store_si128(reinterpret_cast<__m128i*>(ir1v), ir1);
        _mm_store_si128(reinterpret_cast<__m128i*>(ir2v), ir2);
        _mm_store_si128(reinterpret_cast<__m128i*>(szv), sz);
        f |= screen_with_hooks<kCount>(ctx, qv, ir1v, ir2v, szv);
    }
    f |= (f & FLAG_ERROR_SOURCES) ? FLAG_ERROR : 0;
    c[kCtrlFLAG] = f;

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
