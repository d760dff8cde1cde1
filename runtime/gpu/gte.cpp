// The GTE register file, its transfers and its commands.
//
// The arithmetic follows the console as recorded: every MAC1-3 sum is formed in a 44-bit
// accumulator whose overflow sets the MAC flags at each partial sum, and the shift by sf
// applies to every step that produces a MAC (the lighting steps included).
#include "runtime/gpu/gte.h"

#include <algorithm>
#include <array>
#include <cstring>

#include <emmintrin.h>

#include "runtime/machine/psx_timing.h"
#include "runtime/gpu/gte_internal.h"
#include "runtime/gpu/gte_precision.h"
#include "runtime/gpu/gte_services.h"
#include "runtime/gpu/pgxp.h"
#include "runtime/platform/log.h"
#include "runtime/gpu/ws_hooks.h"

namespace DUREzavor::GTE {

namespace {

u64 s_unlisted_commands = 0;

inline i32 sext16(u32 v)
{
    return static_cast<i16>(static_cast<u16>(v));
}

inline u32 pack_pair(i16 lo, i16 hi)
{
    return static_cast<u16>(lo) | (static_cast<u32>(static_cast<u16>(hi)) << 16);
}

// The signed halves of a register word.
inline i64 lo16(u32 w)
{
    return static_cast<i16>(w & 0xFFFF);
}

inline i64 hi16(u32 w)
{
    return static_cast<i16>(w >> 16);
}

inline i16 sxy_x(u32 sxy)
{
    return static_cast<i16>(sxy & 0xFFFF);
}

inline i16 sxy_y(u32 sxy)
{
    return static_cast<i16>(sxy >> 16);
}

// FLAG as software writes it: the writable bits, and the error summary of those bits.
inline u32 flag_from_write(u32 v)
{
    u32 f = v & FLAG_WRITABLE;
    if (f & FLAG_ERROR_SOURCES)
        f |= FLAG_ERROR;
    return f;
}

// The packed colour of IR1-IR3 without a branch: a component of 0 or less has IR >> 7 at or
// below 0 already, so one clamp to 0..31 covers both rules.
inline u32 pack_irgb(i32 ir1, i32 ir2, i32 ir3)
{
    auto component = [](i32 ir) { return static_cast<u32>(std::min(std::max(ir >> 7, 0), 31)); };
    return component(ir1) | (component(ir2) << 5) | (component(ir3) << 10);
}

// ---- The division's reciprocal table ----

constexpr std::array<u8, 257> make_unr_table()
{
    std::array<u8, 257> t{};
    for (u32 i = 0; i < 256; ++i) {
        u32 x = 256 + i;
        u32 y = 768 - i;
        for (int step = 0; step < 3; ++step)
            y = ((0x80000u - x * y) * y) >> 18;
        t[i] = static_cast<u8>(((y + 1) >> 1) - 1);
    }
    t[256] = t[255];
    return t;
}

constexpr std::array<u8, 257> kUnrTable = make_unr_table();
static_assert(kUnrTable[0] == 0xFF && kUnrTable[1] == 0xFD && kUnrTable[255] == 0 && kUnrTable[256] == 0);

// H / SZ3 as the hardware divides: a reciprocal from the table refined by one Newton step.
inline u32 divide_impl(u32 h, u32 sz3)
{
    const u32 z = static_cast<u32>(__builtin_clz(sz3 & 0xFFFF)) - 16;
    const u64 n = u64{h} << z;
    const i64 d = i64{sz3} << z;
    const i64 u = i64{kUnrTable[(d - 0x7FC0) >> 7]} + 0x101;
    const i64 d1 = (0x2000080 - d * u) >> 8;
    const i64 d2 = (0x80 + d1 * u) >> 8;
    const u64 q = (n * static_cast<u64>(d2) + 0x8000) >> 16;
    return static_cast<u32>(std::min<u64>(q, 0x1FFFF));
}


// ---- Saturation and flag helpers ----

struct Ctx {
    u32 flag = 0;
    u32 sf;        // shift of the shifted steps: 12 or 0
    i32 ir_lo;     // IR lower limit: 0 with lm, -0x8000 without

    explicit Ctx(u32 command)
        : sf((command & CMD_SF) ? 12 : 0), ir_lo((command & CMD_LM) ? 0 : -0x8000)
    {
    }

    // One partial sum of MAC n (1-3) in the 44-bit accumulator.
    i64 mac(int n, i64 v)
    {
        constexpr i64 kMax = (i64{1} << 43) - 1;
        constexpr i64 kMin = -(i64{1} << 43);
        flag |= v > kMax ? FLAG_MAC1_POS >> (n - 1) : 0;
        flag |= v < kMin ? FLAG_MAC1_NEG >> (n - 1) : 0;
        return static_cast<i64>(static_cast<u64>(v) << 20) >> 20;
    }

    void mac0(i64 v)
    {
        flag |= v > 0x7FFFFFFF ? FLAG_MAC0_POS : 0;
        flag |= v < -0x80000000LL ? FLAG_MAC0_NEG : 0;
    }

    i16 ir(int n, i64 v, i32 lo)
    {
        const i64 r = std::clamp<i64>(v, lo, 0x7FFF);
        flag |= r != v ? FLAG_IR1_SAT >> (n - 1) : 0;
        return static_cast<i16>(r);
    }

    i16 ir(int n, i64 v) { return ir(n, v, ir_lo); }

    u32 color(int n, i32 v)
    {
        const i32 r = std::clamp(v, 0, 0xFF);
        flag |= r != v ? FLAG_COLOR_R_SAT >> (n - 1) : 0;
        return static_cast<u32>(r);
    }

    u16 otz(i64 v)
    {
        const i64 r = std::clamp<i64>(v, 0, 0xFFFF);
        flag |= r != v ? FLAG_SZ3_OTZ_SAT : 0;
        return static_cast<u16>(r);
    }

    u32 finish() const { return (flag & FLAG_ERROR_SOURCES) ? flag | FLAG_ERROR : flag; }
};

inline i32 get_mac(const GTEState& s, int n)
{
    return n == 1 ? s.MAC1 : n == 2 ? s.MAC2 : s.MAC3;
}

inline void set_macs(GTEState& s, const i64 (&mac)[3], const Ctx& c)
{
    s.MAC1 = static_cast<i32>(mac[0] >> c.sf);
    s.MAC2 = static_cast<i32>(mac[1] >> c.sf);
    s.MAC3 = static_cast<i32>(mac[2] >> c.sf);
}

inline void set_irs_from_macs(GTEState& s, Ctx& c)
{
    s.IR1 = c.ir(1, s.MAC1);
    s.IR2 = c.ir(2, s.MAC2);
    s.IR3 = c.ir(3, s.MAC3);
}

// Matrix times vector plus translation; MAC1-3 and IR1-3 get the result.
void mat_vec(GTEState& s, Ctx& c, const i16 (&m)[3][3], const i32 (&v)[3], const i64 (&t)[3])
{
    i64 acc[3];
    for (int i = 0; i < 3; ++i) {
        i64 a = c.mac(i + 1, (t[i] << 12) + i64{m[i][0]} * v[0]);
        a = c.mac(i + 1, a + i64{m[i][1]} * v[1]);
        acc[i] = c.mac(i + 1, a + i64{m[i][2]} * v[2]);
    }
    set_macs(s, acc, c);
    set_irs_from_macs(s, c);
}

inline void ir_vector(const GTEState& s, i32 (&v)[3])
{
    v[0] = s.IR1;
    v[1] = s.IR2;
    v[2] = s.IR3;
}

inline void vec(const GTEState& s, int i, i32 (&v)[3])
{
    v[0] = s.V[i].x;
    v[1] = s.V[i].y;
    v[2] = s.V[i].z;
}

constexpr i64 kNoTranslation[3] = {0, 0, 0};

// Light transform of a vector: LLM x V.
inline void light_transform(GTEState& s, Ctx& c, const i32 (&v)[3])
{
    mat_vec(s, c, s.LLM, v, kNoTranslation);
}

// Light colour: BK + LCM x IR.
inline void light_colour(GTEState& s, Ctx& c)
{
    i32 ir[3];
    ir_vector(s, ir);
    const i64 bk[3] = {s.RBK, s.GBK, s.BBK};
    mat_vec(s, c, s.LCM, ir, bk);
}

// The colour FIFO push of MAC1-3 / 16 with the code byte of RGBC.
inline void push_colour(GTEState& s, Ctx& c)
{
    u32 r = c.color(1, s.MAC1 >> 4);
    u32 g = c.color(2, s.MAC2 >> 4);
    u32 b = c.color(3, s.MAC3 >> 4);
    s.RGB0 = s.RGB1;
    s.RGB1 = s.RGB2;
    s.RGB2 = r | (g << 8) | (b << 16) | (s.RGBC & 0xFF000000u);
}

// The unshifted products of the colour bytes of rgb with IR1-3, scaled by 16.
inline void colour_times_ir(const GTEState& s, u32 rgb, i64 (&mac)[3])
{
    mac[0] = (i64{static_cast<i32>(rgb & 0xFF)} << 4) * s.IR1;
    mac[1] = (i64{static_cast<i32>((rgb >> 8) & 0xFF)} << 4) * s.IR2;
    mac[2] = (i64{static_cast<i32>((rgb >> 16) & 0xFF)} << 4) * s.IR3;
}

// Depth cue of an unshifted value toward the far colour by IR0: MAC + (FC - MAC) * IR0.
inline void depth_cue(GTEState& s, Ctx& c, i64 (&mac)[3])
{
    const i64 fc[3] = {s.RFC, s.GFC, s.BFC};
    for (int i = 0; i < 3; ++i) {
        i64 diff = c.mac(i + 1, (fc[i] << 12) - mac[i]);
        i16 t = c.ir(i + 1, static_cast<i32>(diff >> c.sf), -0x8000);
        mac[i] = c.mac(i + 1, i64{t} * s.IR0 + mac[i]);
    }
}

// The common tail of the colour commands: MAC = value >> sf, IR from MAC, colour push.
inline void colour_out(GTEState& s, Ctx& c, const i64 (&mac)[3])
{
    set_macs(s, mac, c);
    set_irs_from_macs(s, c);
    push_colour(s, c);
}

// ---- Perspective transform ----

// What a perspective transform reads of the register file, in the widths its arithmetic
// wants them; filled from the typed file or straight from the CPU context's words.
struct ProjectionInputs {
    i64 ofx, ofy;
    u32 h;
    i64 dqa, dqb;
    u32 sz1, sz2, sz3;  // the depth FIFO before the command (RTPS keeps three of it)
    u32 sxy1, sxy2;     // the screen FIFO before the command (RTPS keeps two of it)
    // The matrix and vectors as the register words hold them: VXY0, VZ0, VXY1, VZ1, VXY2,
    // VZ2 (the high halves of the VZ words are not used) and the five rotation words (the
    // high half of the last one is not used); the translation.
    const u32* vw;
    const u32* rtw;
    i32 tr[3];
    u32 vw_copy[6];   // the words built from a typed register file
    u32 rtw_copy[5];
};

// What it leaves: the registers a perspective transform writes.
struct ProjectionResults {
    i32 mac0, mac1, mac2, mac3;
    i32 ir0, ir1, ir2, ir3;
    u32 sz0, sz1, sz2, sz3;
    u32 sxy0, sxy1, sxy2;
    u32 flag;
};

// Saturation of v to lo..hi; bit joins the flags when it clamps.
inline i64 limit(i64 v, i64 lo, i64 hi, u32 bit, u32& flag)
{
    const i64 r = v < lo ? lo : v > hi ? hi : v;
    flag |= r != v ? bit : 0;
    return r;
}

// H / SZ3 when H < 2 * SZ3, else 0x1FFFF with the overflow noted, with no branch: the
// reciprocal is worked out in both cases (from a normalised divisor that keeps the table
// index in range even for SZ3 = 0) and the overflow answer chosen after.
[[gnu::always_inline]] inline u32 divide_or_overflow(u32 h, u32 sz3, u32& overflow)
{
    const bool ok = h < 2 * sz3;
    overflow |= !ok;
    const u32 z = static_cast<u32>(__builtin_clz(sz3 | 1)) - 16;
    const u32 n = h << z;
    // A divisor of 1 or more already has bit 15 set once normalised; 0 becomes 0x8000.
    const u32 d = (sz3 << z) | 0x8000;
    const i32 u = i32{kUnrTable[(d - 0x7FC0) >> 7]} + 0x101;
    const i32 d1 = (0x2000080 - static_cast<i32>(d) * u) >> 8;
    const i32 d2 = (0x80 + d1 * u) >> 8;
    u64 q = (u64{n} * static_cast<u32>(d2) + 0x8000) >> 16;
    q = ok ? q : 0x1FFFF;
    return static_cast<u32>(std::min<u64>(q, 0x1FFFF));
}

// The matrix stage of all three vectors at once, lanes being the vectors. Each row is two
// multiply-adds of 16-bit pairs: (RTn1, RTn2) x (VX, VY) and (RTn3, 0) x (VZ, -). In 32-bit
// lanes that is exact while no row of RT can sum past 2^31 for any vector, which every
// element within +-0x5555 guarantees (3 * 0x5555 * 0x8000 < 2^31); with |TR| < 2^30 the
// shifted sum TR + (products >> 12) equals (TR * 4096 + products) >> 12 and fits as well.
// The IR and SZ3 limits are saturating packs; their flags are the lanes that changed.
struct MatrixStage {
    alignas(16) i32 mac1[4];
    alignas(16) i32 mac2[4];
    alignas(16) i32 mac3[4];
    alignas(16) i16 ir12[8];   // IR1 of each vector, then IR2
    alignas(16) i16 ir3[8];    // IR3 of each vector (the upper half unused)
    alignas(16) u16 sz[8];     // SZ3 of each vector (the upper half unused)
    u32 ir1_sat, ir2_sat, ir3_sat, sz_sat;
};

inline bool matrix_stage_applies(const ProjectionInputs& p)
{
    // Built from 32-bit loads: the words are often stored just before the command, and a
    // wide load over several narrow stores still in flight waits for all of them.
    const u32* w = p.rtw;
    const __m128i m = _mm_set_epi32(static_cast<i32>(w[3]), static_cast<i32>(w[2]), static_cast<i32>(w[1]),
                                    static_cast<i32>(w[0]));
    const __m128i big = _mm_or_si128(_mm_cmpgt_epi16(m, _mm_set1_epi16(0x5555)),
                                     _mm_cmpgt_epi16(_mm_set1_epi16(-0x5555), m));
    const i32 r33 = static_cast<i16>(p.rtw[4] & 0xFFFF);
    return (_mm_movemask_epi8(big) == 0) & (static_cast<u32>(r33 + 0x5555) <= 0xAAAAu);
}

template <int count, u32 sf>
[[gnu::always_inline]] inline void matrix_stage(const ProjectionInputs& p, i32 ir_lo, MatrixStage& st)
{
    const u32* v = p.vw;
    const __m128i vxy = _mm_set_epi32(0, static_cast<i32>(v[4]), static_cast<i32>(v[2]), static_cast<i32>(v[0]));
    const __m128i vz = _mm_set_epi32(0, static_cast<i32>(v[5]), static_cast<i32>(v[3]), static_cast<i32>(v[1]));
    const u32* w = p.rtw;
    auto row = [&](u32 xy, u32 z) {
        return _mm_add_epi32(_mm_madd_epi16(vxy, _mm_set1_epi32(static_cast<i32>(xy))),
                             _mm_madd_epi16(vz, _mm_set1_epi32(static_cast<i32>(z & 0xFFFF))));
    };
    const __m128i p1 = row(w[0], w[1]);
    const __m128i p2 = row((w[1] >> 16) | (w[2] << 16), w[2] >> 16);
    const __m128i p3 = row(w[3], w[4]);
    const __m128i t1 = _mm_set1_epi32(p.tr[0]), t2 = _mm_set1_epi32(p.tr[1]), t3 = _mm_set1_epi32(p.tr[2]);
    __m128i m1, m2, m3, depth;
    if constexpr (sf == 12) {
        m1 = _mm_add_epi32(_mm_srai_epi32(p1, 12), t1);
        m2 = _mm_add_epi32(_mm_srai_epi32(p2, 12), t2);
        m3 = _mm_add_epi32(_mm_srai_epi32(p3, 12), t3);
        depth = m3;
    } else {
        // MAC keeps the low 32 bits of TR * 4096 + products: a wrapping 32-bit sum.
        m1 = _mm_add_epi32(_mm_slli_epi32(t1, 12), p1);
        m2 = _mm_add_epi32(_mm_slli_epi32(t2, 12), p2);
        m3 = _mm_add_epi32(_mm_slli_epi32(t3, 12), p3);
        depth = _mm_add_epi32(_mm_srai_epi32(p3, 12), t3);
    }
    _mm_store_si128(reinterpret_cast<__m128i*>(st.mac1), m1);
    _mm_store_si128(reinterpret_cast<__m128i*>(st.mac2), m2);
    _mm_store_si128(reinterpret_cast<__m128i*>(st.mac3), m3);

    constexpr int kLanes = count == 3 ? 7 : 1;
    const __m128i lo = _mm_set1_epi16(static_cast<i16>(ir_lo));
    auto widen_lo = [](__m128i v16) { return _mm_srai_epi32(_mm_unpacklo_epi16(v16, v16), 16); };
    auto widen_hi = [](__m128i v16) { return _mm_srai_epi32(_mm_unpackhi_epi16(v16, v16), 16); };
    auto changed = [](__m128i x, __m128i y) {
        return static_cast<u32>((~_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(x, y)))) & kLanes) != 0;
    };

    // IR1 and IR2: signed saturation to -0x8000..0x7FFF, then the lm floor.
    const __m128i ir12 = _mm_max_epi16(_mm_packs_epi32(m1, m2), lo);
    _mm_store_si128(reinterpret_cast<__m128i*>(st.ir12), ir12);
    st.ir1_sat = changed(widen_lo(ir12), m1);
    st.ir2_sat = changed(widen_hi(ir12), m2);
    // IR3 with the lm floor in the lower half; the depth's own saturation in the upper half
    // (a floor of -0x8000 there changes nothing) gives IR3's flag.
    const __m128i lo_then_none = _mm_unpacklo_epi64(lo, _mm_set1_epi16(-0x8000));
    const __m128i ir3 = _mm_max_epi16(_mm_packs_epi32(m3, depth), lo_then_none);
    _mm_store_si128(reinterpret_cast<__m128i*>(st.ir3), ir3);
    st.ir3_sat = changed(widen_hi(ir3), depth);
    // SZ3: the depth limited to 0..0xFFFF, as a signed pack of depth - 0x8000 moved back up.
    const __m128i bias = _mm_set1_epi16(-0x8000);
    const __m128i sz = _mm_add_epi16(_mm_packs_epi32(_mm_sub_epi32(depth, _mm_set1_epi32(0x8000)), depth), bias);
    _mm_store_si128(reinterpret_cast<__m128i*>(st.sz), sz);
    st.sz_sat = changed(_mm_unpacklo_epi16(sz, _mm_setzero_si128()), depth);
}

// RTPS (count 1) and RTPT (count 3) without the accumulator checks, every value in a local.
// Saturations are gathered one boolean per FLAG bit over the vectors and placed once at
// the end; the only branches left are those of the widescreen and precision hooks, taken
// when kHooks says one of them is on.
template <int count, u32 sf, bool kHooks, bool kVector>
[[gnu::always_inline]] inline void project_vectors(const ProjectionInputs& p, i32 ir_lo, ProjectionResults& r)
{
    MatrixStage st;
    i64 rt[3][3] = {};
    i64 t[3] = {};
    if constexpr (kVector) {
        matrix_stage<count, sf>(p, ir_lo, st);
    } else {
        const u32* w = p.rtw;
        const i64 m[9] = {lo16(w[0]), hi16(w[0]), lo16(w[1]), hi16(w[1]), lo16(w[2]),
                          hi16(w[2]), lo16(w[3]), hi16(w[3]), lo16(w[4])};
        for (int i = 0; i < 9; ++i)
            rt[i / 3][i % 3] = m[i];
        for (int i = 0; i < 3; ++i)
            t[i] = i64{p.tr[i]} * 4096;
    }
    u32 ir1_sat = 0, ir2_sat = 0, ir3_sat = 0, sz_sat = 0, div_over = 0;
    u32 mac0_pos = 0, mac0_neg = 0, sx_sat = 0, sy_sat = 0;
    u32 sz0 = 0, sz1 = p.sz1, sz2 = p.sz2, sz3 = p.sz3;
    u32 sxy0 = 0, sxy1 = p.sxy1, sxy2 = p.sxy2;
    i32 mac1 = 0, mac2 = 0, mac3 = 0, ir1 = 0, ir2 = 0, ir3 = 0;
    u32 q = 0;
    const bool ws = kHooks && g_gte_ws_active;
    const bool note = kHooks && (g_pgxp_active | g_gte_geom_active) && !g_gte_replay_sandbox;
#pragma GCC unroll 3
    for (int vi = 0; vi < count; ++vi) {
        sz0 = sz1;
        sz1 = sz2;
        sz2 = sz3;
        if constexpr (kVector) {
            ir1 = st.ir12[vi];
            ir2 = st.ir12[4 + vi];
            sz3 = st.sz[vi];
        } else {
            const i64 vx = lo16(p.vw[2 * vi]), vy = hi16(p.vw[2 * vi]), vz = lo16(p.vw[2 * vi + 1]);
            const i64 a1 = t[0] + rt[0][0] * vx + rt[0][1] * vy + rt[0][2] * vz;
            const i64 a2 = t[1] + rt[1][0] * vx + rt[1][1] * vy + rt[1][2] * vz;
            const i64 a3 = t[2] + rt[2][0] * vx + rt[2][1] * vy + rt[2][2] * vz;
            mac1 = static_cast<i32>(a1 >> sf);
            mac2 = static_cast<i32>(a2 >> sf);
            mac3 = static_cast<i32>(a3 >> sf);
            ir1 = std::min(std::max(mac1, ir_lo), 0x7FFF);
            ir2 = std::min(std::max(mac2, ir_lo), 0x7FFF);
            ir1_sat |= ir1 != mac1;
            ir2_sat |= ir2 != mac2;
            // IR3 keeps the lm range, while its flag always looks at the depth with the full
            // shift.
            const i32 depth = static_cast<i32>(a3 >> 12);
            ir3_sat |= static_cast<u32>(depth + 0x8000) > 0xFFFF;
            ir3 = std::min(std::max(mac3, ir_lo), 0x7FFF);
            sz3 = static_cast<u32>(std::min(std::max(depth, 0), 0xFFFF));
            sz_sat |= static_cast<u32>(depth) > 0xFFFF;
        }

        q = divide_or_overflow(p.h, sz3, div_over);

        i64 x = i64{ir1} * q;
        if (ws)
            x = gte_ws_adjust_x(x, sz3);
        const i64 px = p.ofx + x;
        const i64 py = p.ofy + i64{ir2} * q;
        // In i32 range exactly when the value >> 31 is 0 or -1.
        const i64 hx = px >> 31, hy = py >> 31;
        mac0_pos |= (hx > 0) | (hy > 0);
        mac0_neg |= (hx < -1) | (hy < -1);
        const i32 sxr = static_cast<i32>(px >> 16), syr = static_cast<i32>(py >> 16);
        const i32 sx = std::min(std::max(sxr, -0x400), 0x3FF);
        const i32 sy = std::min(std::max(syr, -0x400), 0x3FF);
        sx_sat |= sx != sxr;
        sy_sat |= sy != syr;
        sxy0 = sxy1;
        sxy1 = sxy2;
        sxy2 = (static_cast<u32>(sx) & 0xFFFF) | (static_cast<u32>(sy) << 16);

        if (note)
            gte_projection_note(px, py, sz3, sxy2);
    }

    if constexpr (kVector) {
        mac1 = st.mac1[count - 1];
        mac2 = st.mac2[count - 1];
        mac3 = st.mac3[count - 1];
        ir3 = st.ir3[count - 1];
        ir1_sat = st.ir1_sat;
        ir2_sat = st.ir2_sat;
        ir3_sat = st.ir3_sat;
        sz_sat = st.sz_sat;
    }

    // The depth cue comes from the last vector alone.
    const i64 a = p.dqb + p.dqa * q;
    const i64 ha = a >> 31;
    mac0_pos |= ha > 0;
    mac0_neg |= ha < -1;
    const i32 ir0r = static_cast<i32>(a >> 12);
    const i32 ir0 = std::min(std::max(ir0r, 0), 0x1000);

    u32 flag = (ir1_sat << 24) | (ir2_sat << 23) | (ir3_sat << 22) | (sz_sat << 18) | (div_over << 17) |
               (mac0_pos << 16) | (mac0_neg << 15) | (sx_sat << 14) | (sy_sat << 13) |
               (static_cast<u32>(ir0 != ir0r) << 12);
    flag |= static_cast<u32>((flag & FLAG_ERROR_SOURCES) != 0) << 31;

    r.mac0 = static_cast<i32>(a);
    r.mac1 = mac1;
    r.mac2 = mac2;
    r.mac3 = mac3;
    r.ir0 = ir0;
    r.ir1 = ir1;
    r.ir2 = ir2;
    r.ir3 = ir3;
    r.sz0 = sz0;
    r.sz1 = sz1;
    r.sz2 = sz2;
    r.sz3 = sz3;
    r.sxy0 = sxy0;
    r.sxy1 = sxy1;
    r.sxy2 = sxy2;
    r.flag = flag;
}

// The general form, for translations large enough that a partial sum may leave the 44-bit
// accumulator: the accumulator is checked at each partial sum. Any translation gives the
// same registers as the fast form would where that one applies.
template <int count>
void project_vectors_checked(GTEState& s, u32 command)
{
    Ctx c(command);
    const u32 sf = c.sf;
    const i64 ir_lo = c.ir_lo;
    const i64 rt[3][3] = {{s.RT[0][0], s.RT[0][1], s.RT[0][2]},
                          {s.RT[1][0], s.RT[1][1], s.RT[1][2]},
                          {s.RT[2][0], s.RT[2][1], s.RT[2][2]}};
    const i64 t[3] = {i64{s.TRX} * 4096, i64{s.TRY} * 4096, i64{s.TRZ} * 4096};
    u32 flag = 0;
    u32 sz0 = s.SZ0, sz1 = s.SZ1, sz2 = s.SZ2, sz3 = s.SZ3;
    u32 sxy0 = s.SXY0, sxy1 = s.SXY1, sxy2 = s.SXY2;
    i64 mac[3] = {};
    i64 ir[3] = {};
    u32 q = 0;
    for (int vi = 0; vi < count; ++vi) {
        const i64 vx = s.V[vi].x, vy = s.V[vi].y, vz = s.V[vi].z;
        i64 acc[3];
        for (int i = 0; i < 3; ++i) {
            Ctx check(0);
            i64 a = check.mac(i + 1, t[i] + rt[i][0] * vx);
            a = check.mac(i + 1, a + rt[i][1] * vy);
            acc[i] = check.mac(i + 1, a + rt[i][2] * vz);
            flag |= check.flag;
            mac[i] = static_cast<i32>(acc[i] >> sf);
        }
        ir[0] = limit(mac[0], ir_lo, 0x7FFF, FLAG_IR1_SAT, flag);
        ir[1] = limit(mac[1], ir_lo, 0x7FFF, FLAG_IR2_SAT, flag);
        const i64 depth = static_cast<i32>(acc[2] >> 12);
        flag |= (depth < -0x8000 || depth > 0x7FFF) ? FLAG_IR3_SAT : 0;
        ir[2] = mac[2] < ir_lo ? ir_lo : mac[2] > 0x7FFF ? 0x7FFF : mac[2];

        sz0 = sz1;
        sz1 = sz2;
        sz2 = sz3;
        sz3 = static_cast<u32>(limit(depth, 0, 0xFFFF, FLAG_SZ3_OTZ_SAT, flag));

        if (s.H < 2u * sz3) {
            q = divide_impl(s.H, sz3);
        } else {
            q = 0x1FFFF;
            flag |= FLAG_DIVIDE_OVERFLOW;
        }

        i64 x = ir[0] * q;
        if (g_gte_ws_active)
            x = gte_ws_adjust_x(x, sz3);
        const i64 px = i64{s.OFX} + x;
        const i64 py = i64{s.OFY} + ir[1] * q;
        flag |= (px > 0x7FFFFFFF || py > 0x7FFFFFFF) ? FLAG_MAC0_POS : 0;
        flag |= (px < -0x80000000LL || py < -0x80000000LL) ? FLAG_MAC0_NEG : 0;
        const i64 sx = limit(px >> 16, -0x400, 0x3FF, FLAG_SX2_SAT, flag);
        const i64 sy = limit(py >> 16, -0x400, 0x3FF, FLAG_SY2_SAT, flag);
        sxy0 = sxy1;
        sxy1 = sxy2;
        sxy2 = (static_cast<u32>(sx) & 0xFFFF) | (static_cast<u32>(sy) << 16);

        if ((g_pgxp_active | g_gte_geom_active) && !g_gte_replay_sandbox)
            gte_projection_note(px, py, sz3, sxy2);
    }

    const i64 a = i64{s.DQB} + i64{s.DQA} * q;
    flag |= a > 0x7FFFFFFF ? FLAG_MAC0_POS : 0;
    flag |= a < -0x80000000LL ? FLAG_MAC0_NEG : 0;
    s.MAC0 = static_cast<i32>(a);
    s.IR0 = static_cast<i16>(limit(a >> 12, 0, 0x1000, FLAG_IR0_SAT, flag));

    s.MAC1 = static_cast<i32>(mac[0]);
    s.MAC2 = static_cast<i32>(mac[1]);
    s.MAC3 = static_cast<i32>(mac[2]);
    s.IR1 = static_cast<i16>(ir[0]);
    s.IR2 = static_cast<i16>(ir[1]);
    s.IR3 = static_cast<i16>(ir[2]);
    s.SZ0 = static_cast<u16>(sz0);
    s.SZ1 = static_cast<u16>(sz1);
    s.SZ2 = static_cast<u16>(sz2);
    s.SZ3 = static_cast<u16>(sz3);
    s.SXY0 = sxy0;
    s.SXY1 = sxy1;
    s.SXY2 = s.SXYP = sxy2;
    c.flag |= flag;
    s.FLAG = c.finish();
}

// Whether a widescreen or precision hook may want the projections of this command.
inline bool projection_hooks_wanted()
{
    return (g_gte_ws_active | g_pgxp_active | g_gte_geom_active) != 0;
}

// The shift and whether hooks are wanted, as template constants.
template <int count, bool vector_stage>
[[gnu::always_inline]] inline void project_with_constants(const ProjectionInputs& p, u32 command, i32 ir_lo,
                                                          ProjectionResults& r)
{
    const bool hooks = projection_hooks_wanted();
    if (command & CMD_SF) {
        if (hooks)
            project_vectors<count, 12, true, vector_stage>(p, ir_lo, r);
        else
            project_vectors<count, 12, false, vector_stage>(p, ir_lo, r);
    } else if (hooks) {
        project_vectors<count, 0, true, vector_stage>(p, ir_lo, r);
    } else {
        project_vectors<count, 0, false, vector_stage>(p, ir_lo, r);
    }
}

// The fast form run with the shift and the hooks as constants: a constant shift is one
// instruction where a variable one costs several, and without hooks nothing in the
// three-vector body calls out, so every value stays in a register.
template <int count>
[[gnu::always_inline]] inline void project_dispatch(const ProjectionInputs& p, u32 command, ProjectionResults& r)
{
    const i32 ir_lo = (command & CMD_LM) ? 0 : -0x8000;
    if (matrix_stage_applies(p)) [[likely]]
        project_with_constants<count, true>(p, command, ir_lo, r);
    else
        project_with_constants<count, false>(p, command, ir_lo, r);
}

inline void projection_inputs_of(const GTEState& s, ProjectionInputs& p)
{
    std::memcpy(p.rtw_copy, &s.RT[0][0], 16);
    p.rtw_copy[4] = static_cast<u16>(s.RT[2][2]);
    p.rtw = p.rtw_copy;
    p.vw = p.vw_copy;
    p.tr[0] = s.TRX;
    p.tr[1] = s.TRY;
    p.tr[2] = s.TRZ;
    p.ofx = s.OFX;
    p.ofy = s.OFY;
    p.h = s.H;
    p.dqa = s.DQA;
    p.dqb = s.DQB;
    for (int i = 0; i < 3; ++i) {
        p.vw_copy[2 * i] = pack_pair(s.V[i].x, s.V[i].y);
        p.vw_copy[2 * i + 1] = static_cast<u16>(s.V[i].z);
    }
    p.sz1 = s.SZ1;
    p.sz2 = s.SZ2;
    p.sz3 = s.SZ3;
    p.sxy1 = s.SXY1;
    p.sxy2 = s.SXY2;
}

template <int count>
inline void project_state(GTEState& s, u32 command)
{
    if (translation_needs_checks(s.TRX, s.TRY, s.TRZ)) {
        project_vectors_checked<count>(s, command);
        return;
    }
    ProjectionInputs p;
    projection_inputs_of(s, p);
    ProjectionResults r;
    project_dispatch<count>(p, command, r);
    s.MAC0 = r.mac0;
    s.MAC1 = r.mac1;
    s.MAC2 = r.mac2;
    s.MAC3 = r.mac3;
    s.IR0 = static_cast<i16>(r.ir0);
    s.IR1 = static_cast<i16>(r.ir1);
    s.IR2 = static_cast<i16>(r.ir2);
    s.IR3 = static_cast<i16>(r.ir3);
    s.SZ0 = static_cast<u16>(r.sz0);
    s.SZ1 = static_cast<u16>(r.sz1);
    s.SZ2 = static_cast<u16>(r.sz2);
    s.SZ3 = static_cast<u16>(r.sz3);
    s.SXY0 = r.sxy0;
    s.SXY1 = r.sxy1;
    s.SXY2 = s.SXYP = r.sxy2;
    s.FLAG = r.flag;
}

// ---- Register file on the typed state ----

// The four pair words of a matrix hold its first eight elements in row-major order, low
// half first, exactly as the elements lie in memory; the fifth word holds the last one.
static_assert(sizeof(i16[3][3]) == 18);

inline void load_matrix(i16 (&m)[3][3], const u32* words)
{
    std::memcpy(&m[0][0], words, 16);
    m[2][2] = static_cast<i16>(words[4] & 0xFFFF);
}

inline void store_matrix(const i16 (&m)[3][3], u32* words)
{
    std::memcpy(words, &m[0][0], 16);
    words[4] = static_cast<u32>(i32{m[2][2]});
}

inline void set_matrix_pair(i16 (&m)[3][3], u32 index, u32 v)
{
    // index counts 16-bit elements in row-major order.
    m[index / 3][index % 3] = static_cast<i16>(v & 0xFFFF);
    ++index;
    m[index / 3][index % 3] = static_cast<i16>(v >> 16);
}

inline u32 get_matrix_pair(const i16 (&m)[3][3], u32 index)
{
    i16 lo = m[index / 3][index % 3];
    ++index;
    return pack_pair(lo, m[index / 3][index % 3]);
}

} // namespace

u32 gte_pack_irgb(i32 ir1, i32 ir2, i32 ir3)
{
    return pack_irgb(ir1, ir2, ir3);
}

u32 gte_leading_bit_count(u32 v)
{
    return leading_bit_count(v);
}

u32 gte_divide(u32 h, u32 sz3)
{
    return divide_impl(h, sz3);
}

void gte_mtc2(GTEState& s, u32 reg, u32 v)
{
    switch (reg & 0xFF) {
    case kDataVXY0: case kDataVXY1: case kDataVXY2: {
        Vec16& vec = s.V[(reg & 0xFF) / 2];
        vec.x = sxy_x(v);
        vec.y = sxy_y(v);
        break;
    }
    case kDataVZ0: case kDataVZ1: case kDataVZ2: s.V[(reg & 0xFF) / 2].z = static_cast<i16>(v & 0xFFFF); break;
    case kDataRGBC: s.RGBC = v; break;
    case kDataOTZ: s.OTZ = static_cast<u16>(v); break;
    case kDataIR0: s.IR0 = static_cast<i16>(v & 0xFFFF); break;
    case kDataIR1: s.IR1 = static_cast<i16>(v & 0xFFFF); break;
    case kDataIR2: s.IR2 = static_cast<i16>(v & 0xFFFF); break;
    case kDataIR3: s.IR3 = static_cast<i16>(v & 0xFFFF); break;
    case kDataSXY0: s.SXY0 = v; break;
    case kDataSXY1: s.SXY1 = v; break;
    case kDataSXY2: s.SXY2 = s.SXYP = v; break;
    case kDataSXYP:
        s.SXY0 = s.SXY1;
        s.SXY1 = s.SXY2;
        s.SXY2 = s.SXYP = v;
        break;
    case kDataSZ0: s.SZ0 = static_cast<u16>(v); break;
    case kDataSZ1: s.SZ1 = static_cast<u16>(v); break;
    case kDataSZ2: s.SZ2 = static_cast<u16>(v); break;
    case kDataSZ3: s.SZ3 = static_cast<u16>(v); break;
    case kDataRGB0: s.RGB0 = v; break;
    case kDataRGB1: s.RGB1 = v; break;
    case kDataRGB2: s.RGB2 = v; break;
    case kDataRES1: s.RES1 = v; break;
    case kDataMAC0: s.MAC0 = static_cast<i32>(v); break;
    case kDataMAC1: s.MAC1 = static_cast<i32>(v); break;
    case kDataMAC2: s.MAC2 = static_cast<i32>(v); break;
    case kDataMAC3: s.MAC3 = static_cast<i32>(v); break;
    case kDataIRGB:
        s.IR1 = static_cast<i16>((v & 0x1F) << 7);
        s.IR2 = static_cast<i16>(((v >> 5) & 0x1F) << 7);
        s.IR3 = static_cast<i16>(((v >> 10) & 0x1F) << 7);
        break;
    case kDataLZCS:
        s.LZCS = v;
        s.LZCR = leading_bit_count(v);
        break;
    default: break;  // ORGB, LZCR and numbers past the file are not written
    }
}

u32 gte_mfc2(const GTEState& s, u32 reg)
{
    switch (reg & 0xFF) {
    case kDataVXY0: case kDataVXY1: case kDataVXY2: {
        const Vec16& vec = s.V[(reg & 0xFF) / 2];
        return pack_pair(vec.x, vec.y);
    }
    case kDataVZ0: case kDataVZ1: case kDataVZ2: return static_cast<u32>(i32{s.V[(reg & 0xFF) / 2].z});
    case kDataRGBC: return s.RGBC;
    case kDataOTZ: return s.OTZ;
    case kDataIR0: return static_cast<u32>(i32{s.IR0});
    case kDataIR1: return static_cast<u32>(i32{s.IR1});
    case kDataIR2: return static_cast<u32>(i32{s.IR2});
    case kDataIR3: return static_cast<u32>(i32{s.IR3});
    case kDataSXY0: return s.SXY0;
    case kDataSXY1: return s.SXY1;
    case kDataSXY2: return s.SXY2;
    case kDataSXYP: return s.SXYP;
    case kDataSZ0: return s.SZ0;
    case kDataSZ1: return s.SZ1;
    case kDataSZ2: return s.SZ2;
    case kDataSZ3: return s.SZ3;
    case kDataRGB0: return s.RGB0;
    case kDataRGB1: return s.RGB1;
    case kDataRGB2: return s.RGB2;
    case kDataRES1: return s.RES1;
    case kDataMAC0: return static_cast<u32>(s.MAC0);
    case kDataMAC1: return static_cast<u32>(s.MAC1);
    case kDataMAC2: return static_cast<u32>(s.MAC2);
    case kDataMAC3: return static_cast<u32>(s.MAC3);
    case kDataIRGB: case kDataORGB: return pack_irgb(s.IR1, s.IR2, s.IR3);
    case kDataLZCS: return s.LZCS;
    case kDataLZCR: return s.LZCR;
    default: return 0;
    }
}

void gte_ctc2(GTEState& s, u32 reg, u32 v)
{
    switch (reg & 0xFF) {
    case kCtrlRT11RT12: case kCtrlRT13RT21: case kCtrlRT22RT23: case kCtrlRT31RT32:
        set_matrix_pair(s.RT, (reg & 0xFF) * 2, v);
        break;
    case kCtrlRT33: s.RT[2][2] = static_cast<i16>(v & 0xFFFF); break;
    case kCtrlTRX: s.TRX = static_cast<i32>(v); break;
    case kCtrlTRY: s.TRY = static_cast<i32>(v); break;
    case kCtrlTRZ: s.TRZ = static_cast<i32>(v); break;
    case kCtrlL11L12: case kCtrlL13L21: case kCtrlL22L23: case kCtrlL31L32:
        set_matrix_pair(s.LLM, ((reg & 0xFF) - kCtrlL11L12) * 2, v);
        break;
    case kCtrlL33: s.LLM[2][2] = static_cast<i16>(v & 0xFFFF); break;
    case kCtrlRBK: s.RBK = static_cast<i32>(v); break;
    case kCtrlGBK: s.GBK = static_cast<i32>(v); break;
    case kCtrlBBK: s.BBK = static_cast<i32>(v); break;
    case kCtrlLR1LR2: case kCtrlLR3LG1: case kCtrlLG2LG3: case kCtrlLB1LB2:
        set_matrix_pair(s.LCM, ((reg & 0xFF) - kCtrlLR1LR2) * 2, v);
        break;
    case kCtrlLB3: s.LCM[2][2] = static_cast<i16>(v & 0xFFFF); break;
    case kCtrlRFC: s.RFC = static_cast<i32>(v); break;
    case kCtrlGFC: s.GFC = static_cast<i32>(v); break;
    case kCtrlBFC: s.BFC = static_cast<i32>(v); break;
    case kCtrlOFX: s.OFX = static_cast<i32>(v); break;
    case kCtrlOFY: s.OFY = static_cast<i32>(v); break;
    case kCtrlH: s.H = static_cast<u16>(v); break;
    case kCtrlDQA: s.DQA = static_cast<i16>(v & 0xFFFF); break;
    case kCtrlDQB: s.DQB = static_cast<i32>(v); break;
    case kCtrlZSF3: s.ZSF3 = static_cast<i16>(v & 0xFFFF); break;
    case kCtrlZSF4: s.ZSF4 = static_cast<i16>(v & 0xFFFF); break;
    case kCtrlFLAG: s.FLAG = flag_from_write(v); break;
    default: break;
    }
}

u32 gte_cfc2(const GTEState& s, u32 reg)
{
    switch (reg & 0xFF) {
    case kCtrlRT11RT12: case kCtrlRT13RT21: case kCtrlRT22RT23: case kCtrlRT31RT32:
        return get_matrix_pair(s.RT, (reg & 0xFF) * 2);
    // console: RT33, L33, LB3 and H read back sign-extended.
    case kCtrlRT33: return static_cast<u32>(i32{s.RT[2][2]});
    case kCtrlTRX: return static_cast<u32>(s.TRX);
    case kCtrlTRY: return static_cast<u32>(s.TRY);
    case kCtrlTRZ: return static_cast<u32>(s.TRZ);
    case kCtrlL11L12: case kCtrlL13L21: case kCtrlL22L23: case kCtrlL31L32:
        return get_matrix_pair(s.LLM, ((reg & 0xFF) - kCtrlL11L12) * 2);
    case kCtrlL33: return static_cast<u32>(i32{s.LLM[2][2]});
    case kCtrlRBK: return static_cast<u32>(s.RBK);
    case kCtrlGBK: return static_cast<u32>(s.GBK);
    case kCtrlBBK: return static_cast<u32>(s.BBK);
    case kCtrlLR1LR2: case kCtrlLR3LG1: case kCtrlLG2LG3: case kCtrlLB1LB2:
        return get_matrix_pair(s.LCM, ((reg & 0xFF) - kCtrlLR1LR2) * 2);
    case kCtrlLB3: return static_cast<u32>(i32{s.LCM[2][2]});
    case kCtrlRFC: return static_cast<u32>(s.RFC);
    case kCtrlGFC: return static_cast<u32>(s.GFC);
    case kCtrlBFC: return static_cast<u32>(s.BFC);
    case kCtrlOFX: return static_cast<u32>(s.OFX);
    case kCtrlOFY: return static_cast<u32>(s.OFY);
    case kCtrlH: return sext16_word(s.H);
    case kCtrlDQA: return static_cast<u32>(i32{s.DQA});
    case kCtrlDQB: return static_cast<u32>(s.DQB);
    case kCtrlZSF3: return static_cast<u32>(i32{s.ZSF3});
    case kCtrlZSF4: return static_cast<u32>(i32{s.ZSF4});
    case kCtrlFLAG: return s.FLAG;
    default: return 0;
    }
}

void gte_load_state(const CPUState* ctx, GTEState& s)
{
    const u32* d = ctx->cop2_data;
    const u32* c = ctx->cop2_ctrl;
    for (int i = 0; i < 3; ++i) {
        std::memcpy(&s.V[i].x, &d[2 * i], 4);  // x in the low half, y in the high half
        s.V[i].z = static_cast<i16>(d[2 * i + 1] & 0xFFFF);
    }
    s.RGBC = d[kDataRGBC];
    s.OTZ = static_cast<u16>(d[kDataOTZ]);
    s.IR0 = static_cast<i16>(d[kDataIR0] & 0xFFFF);
    s.IR1 = static_cast<i16>(d[kDataIR1] & 0xFFFF);
    s.IR2 = static_cast<i16>(d[kDataIR2] & 0xFFFF);
    s.IR3 = static_cast<i16>(d[kDataIR3] & 0xFFFF);
    s.SXY0 = d[kDataSXY0];
    s.SXY1 = d[kDataSXY1];
    s.SXY2 = s.SXYP = d[kDataSXY2];
    s.SZ0 = static_cast<u16>(d[kDataSZ0]);
    s.SZ1 = static_cast<u16>(d[kDataSZ1]);
    s.SZ2 = static_cast<u16>(d[kDataSZ2]);
    s.SZ3 = static_cast<u16>(d[kDataSZ3]);
    s.RGB0 = d[kDataRGB0];
    s.RGB1 = d[kDataRGB1];
    s.RGB2 = d[kDataRGB2];
    s.RES1 = d[kDataRES1];
    s.MAC0 = static_cast<i32>(d[kDataMAC0]);
    s.MAC1 = static_cast<i32>(d[kDataMAC1]);
    s.MAC2 = static_cast<i32>(d[kDataMAC2]);
    s.MAC3 = static_cast<i32>(d[kDataMAC3]);
    s.LZCS = d[kDataLZCS];
    s.LZCR = leading_bit_count(s.LZCS);

    load_matrix(s.RT, c + kCtrlRT11RT12);
    s.TRX = static_cast<i32>(c[kCtrlTRX]);
    s.TRY = static_cast<i32>(c[kCtrlTRY]);
    s.TRZ = static_cast<i32>(c[kCtrlTRZ]);
    load_matrix(s.LLM, c + kCtrlL11L12);
    s.RBK = static_cast<i32>(c[kCtrlRBK]);
    s.GBK = static_cast<i32>(c[kCtrlGBK]);
    s.BBK = static_cast<i32>(c[kCtrlBBK]);
    load_matrix(s.LCM, c + kCtrlLR1LR2);
    s.RFC = static_cast<i32>(c[kCtrlRFC]);
    s.GFC = static_cast<i32>(c[kCtrlGFC]);
    s.BFC = static_cast<i32>(c[kCtrlBFC]);
    s.OFX = static_cast<i32>(c[kCtrlOFX]);
    s.OFY = static_cast<i32>(c[kCtrlOFY]);
    s.H = static_cast<u16>(c[kCtrlH]);
    s.DQA = static_cast<i16>(c[kCtrlDQA] & 0xFFFF);
    s.DQB = static_cast<i32>(c[kCtrlDQB]);
    s.ZSF3 = static_cast<i16>(c[kCtrlZSF3] & 0xFFFF);
    s.ZSF4 = static_cast<i16>(c[kCtrlZSF4] & 0xFFFF);
    s.FLAG = flag_from_write(c[kCtrlFLAG]);
}

void gte_store_state(CPUState* ctx, const GTEState& s)
{
    u32* d = ctx->cop2_data;
    u32* c = ctx->cop2_ctrl;
    for (int i = 0; i < 3; ++i) {
        std::memcpy(&d[2 * i], &s.V[i].x, 4);
        d[2 * i + 1] = static_cast<u32>(i32{s.V[i].z});
    }
    d[kDataRGBC] = s.RGBC;
    d[kDataOTZ] = s.OTZ;
    d[kDataIR0] = static_cast<u32>(i32{s.IR0});
    d[kDataIR1] = static_cast<u32>(i32{s.IR1});
    d[kDataIR2] = static_cast<u32>(i32{s.IR2});
    d[kDataIR3] = static_cast<u32>(i32{s.IR3});
    d[kDataSXY0] = s.SXY0;
    d[kDataSXY1] = s.SXY1;
    d[kDataSXY2] = s.SXY2;
    d[kDataSXYP] = s.SXY2;
    d[kDataSZ0] = s.SZ0;
    d[kDataSZ1] = s.SZ1;
    d[kDataSZ2] = s.SZ2;
    d[kDataSZ3] = s.SZ3;
    d[kDataRGB0] = s.RGB0;
    d[kDataRGB1] = s.RGB1;
    d[kDataRGB2] = s.RGB2;
    d[kDataRES1] = s.RES1;
    d[kDataMAC0] = static_cast<u32>(s.MAC0);
    d[kDataMAC1] = static_cast<u32>(s.MAC1);
    d[kDataMAC2] = static_cast<u32>(s.MAC2);
    d[kDataMAC3] = static_cast<u32>(s.MAC3);
    d[kDataIRGB] = d[kDataORGB] = pack_irgb(s.IR1, s.IR2, s.IR3);
    d[kDataLZCS] = s.LZCS;
    d[kDataLZCR] = leading_bit_count(s.LZCS);

    store_matrix(s.RT, c + kCtrlRT11RT12);
    c[kCtrlTRX] = static_cast<u32>(s.TRX);
    c[kCtrlTRY] = static_cast<u32>(s.TRY);
    c[kCtrlTRZ] = static_cast<u32>(s.TRZ);
    store_matrix(s.LLM, c + kCtrlL11L12);
    c[kCtrlRBK] = static_cast<u32>(s.RBK);
    c[kCtrlGBK] = static_cast<u32>(s.GBK);
    c[kCtrlBBK] = static_cast<u32>(s.BBK);
    store_matrix(s.LCM, c + kCtrlLR1LR2);
    c[kCtrlRFC] = static_cast<u32>(s.RFC);
    c[kCtrlGFC] = static_cast<u32>(s.GFC);
    c[kCtrlBFC] = static_cast<u32>(s.BFC);
    c[kCtrlOFX] = static_cast<u32>(s.OFX);
    c[kCtrlOFY] = static_cast<u32>(s.OFY);
    c[kCtrlH] = sext16_word(s.H);
    c[kCtrlDQA] = static_cast<u32>(i32{s.DQA});
    c[kCtrlDQB] = static_cast<u32>(s.DQB);
    c[kCtrlZSF3] = static_cast<u32>(i32{s.ZSF3});
    c[kCtrlZSF4] = static_cast<u32>(i32{s.ZSF4});
    c[kCtrlFLAG] = s.FLAG;
}

// ---- Commands ----

void gte_rtps(GTEState& s, u32 command)
{
    project_state<1>(s, command);
}

void gte_rtpt(GTEState& s, u32 command)
{
    project_state<3>(s, command);
}

void gte_perspective_checked(GTEState& s, u32 command)
{
    if ((command & CMD_OPCODE_MASK) == kOpRTPS)
        project_vectors_checked<1>(s, command);
    else
        project_vectors_checked<3>(s, command);
}

void gte_nclip(GTEState& s, u32 command)
{
    Ctx c(command);
    const i64 x0 = sxy_x(s.SXY0), y0 = sxy_y(s.SXY0);
    const i64 x1 = sxy_x(s.SXY1), y1 = sxy_y(s.SXY1);
    const i64 x2 = sxy_x(s.SXY2), y2 = sxy_y(s.SXY2);
    const i64 m = x0 * (y1 - y2) + x1 * (y2 - y0) + x2 * (y0 - y1);
    c.mac0(m);
    s.MAC0 = static_cast<i32>(m);
    gte_nclip_precise_opinion(s.MAC0, s.SXY0, s.SXY1, s.SXY2);
    s.FLAG = c.finish();
}

namespace {

void average_z(GTEState& s, i64 scale, i64 sum)
{
    Ctx c(0);
    const i64 a = scale * sum;
    c.mac0(a);
    s.MAC0 = static_cast<i32>(a);
    s.OTZ = c.otz(a >> 12);
    s.FLAG = c.finish();
}

// Normal colour of one vector: LT, LC and the colour push.
void normal_colour(GTEState& s, Ctx& c, int vi)
{
    i32 v[3];
    vec(s, vi, v);
    light_transform(s, c, v);
    light_colour(s, c);
    push_colour(s, c);
}

// Normal colour colour of one vector: LT, LC, the colour multiply and the push.
void normal_colour_colour(GTEState& s, Ctx& c, int vi)
{
    i32 v[3];
    vec(s, vi, v);
    light_transform(s, c, v);
    light_colour(s, c);
    i64 mac[3];
    colour_times_ir(s, s.RGBC, mac);
    for (int i = 0; i < 3; ++i)
        mac[i] = c.mac(i + 1, mac[i]);
    colour_out(s, c, mac);
}

// Normal colour depth cue of one vector: LT, LC, the colour multiply, the depth cue and the
// push.
void normal_colour_depth(GTEState& s, Ctx& c, int vi)
{
    i32 v[3];
    vec(s, vi, v);
    light_transform(s, c, v);
    light_colour(s, c);
    i64 mac[3];
    colour_times_ir(s, s.RGBC, mac);
    depth_cue(s, c, mac);
    colour_out(s, c, mac);
}

// Depth cue of the colour bytes of rgb (DPCS and each pass of DPCT).
void depth_cue_colour(GTEState& s, Ctx& c, u32 rgb)
{
    i64 mac[3] = {i64{static_cast<i32>(rgb & 0xFF)} << 16, i64{static_cast<i32>((rgb >> 8) & 0xFF)} << 16,
                  i64{static_cast<i32>((rgb >> 16) & 0xFF)} << 16};
    depth_cue(s, c, mac);
    colour_out(s, c, mac);
}

} // namespace

void gte_avsz3(GTEState& s)
{
    average_z(s, s.ZSF3, i64{s.SZ1} + s.SZ2 + s.SZ3);
}

void gte_avsz4(GTEState& s)
{
    average_z(s, s.ZSF4, i64{s.SZ0} + s.SZ1 + s.SZ2 + s.SZ3);
}

void gte_ncs(GTEState& s, u32 command)
{
    Ctx c(command);
    normal_colour(s, c, 0);
    s.FLAG = c.finish();
}

void gte_nct(GTEState& s, u32 command)
{
    Ctx c(command);
    for (int i = 0; i < 3; ++i)
        normal_colour(s, c, i);
    s.FLAG = c.finish();
}

void gte_nccs(GTEState& s, u32 command)
{
    Ctx c(command);
    normal_colour_colour(s, c, 0);
    s.FLAG = c.finish();
}

void gte_ncct(GTEState& s, u32 command)
{
    Ctx c(command);
    for (int i = 0; i < 3; ++i)
        normal_colour_colour(s, c, i);
    s.FLAG = c.finish();
}

void gte_ncds(GTEState& s, u32 command)
{
    Ctx c(command);
    normal_colour_depth(s, c, 0);
    s.FLAG = c.finish();
}

void gte_ncdt(GTEState& s, u32 command)
{
    Ctx c(command);
    for (int i = 0; i < 3; ++i)
        normal_colour_depth(s, c, i);
    s.FLAG = c.finish();
}

void gte_cc(GTEState& s, u32 command)
{
    Ctx c(command);
    light_colour(s, c);
    i64 mac[3];
    colour_times_ir(s, s.RGBC, mac);
    for (int i = 0; i < 3; ++i)
        mac[i] = c.mac(i + 1, mac[i]);
    colour_out(s, c, mac);
    s.FLAG = c.finish();
}

void gte_cdp(GTEState& s, u32 command)
{
    Ctx c(command);
    light_colour(s, c);
    i64 mac[3];
    colour_times_ir(s, s.RGBC, mac);
    depth_cue(s, c, mac);
    colour_out(s, c, mac);
    s.FLAG = c.finish();
}

void gte_dpcs(GTEState& s, u32 command)
{
    Ctx c(command);
    depth_cue_colour(s, c, s.RGBC);
    s.FLAG = c.finish();
}

void gte_dpct(GTEState& s, u32 command)
{
    Ctx c(command);
    for (int i = 0; i < 3; ++i)
        depth_cue_colour(s, c, s.RGB0);
    s.FLAG = c.finish();
}

void gte_dpcl(GTEState& s, u32 command)
{
    Ctx c(command);
    i64 mac[3];
    colour_times_ir(s, s.RGBC, mac);
    depth_cue(s, c, mac);
    colour_out(s, c, mac);
    s.FLAG = c.finish();
}

void gte_intpl(GTEState& s, u32 command)
{
    Ctx c(command);
    i64 mac[3] = {i64{s.IR1} << 12, i64{s.IR2} << 12, i64{s.IR3} << 12};
    depth_cue(s, c, mac);
    colour_out(s, c, mac);
    s.FLAG = c.finish();
}

void gte_mvmva(GTEState& s, u32 command)
{
    Ctx c(command);
    const u32 mx = (command >> CMD_MX_SHIFT) & 3;
    const u32 vx = (command >> CMD_V_SHIFT) & 3;
    const u32 cv = (command >> CMD_CV_SHIFT) & 3;

    i16 garbage[3][3];
    const i16(*m)[3][3];
    switch (mx) {
    case 0: m = &s.RT; break;
    case 1: m = &s.LLM; break;
    case 2: m = &s.LCM; break;
    default: {
        // The fourth matrix is no matrix of zeros: the hardware reads a mix of the red byte,
        // IR0 and rotation elements.
        const i16 r = static_cast<i16>((s.RGBC & 0xFF) << 4);
        garbage[0][0] = static_cast<i16>(-r);
        garbage[0][1] = r;
        garbage[0][2] = s.IR0;
        garbage[1][0] = garbage[1][1] = garbage[1][2] = s.RT[0][2];
        garbage[2][0] = garbage[2][1] = garbage[2][2] = s.RT[1][1];
        m = &garbage;
        break;
    }
    }

    i32 v[3];
    if (vx == 3)
        ir_vector(s, v);
    else
        vec(s, static_cast<int>(vx), v);

    i64 t[3];
    switch (cv) {
    case 0: t[0] = s.TRX; t[1] = s.TRY; t[2] = s.TRZ; break;
    case 1: t[0] = s.RBK; t[1] = s.GBK; t[2] = s.BBK; break;
    case 2: t[0] = s.RFC; t[1] = s.GFC; t[2] = s.BFC; break;
    default: t[0] = t[1] = t[2] = 0; break;
    }

    i64 acc[3];
    for (int i = 0; i < 3; ++i) {
        i64 a = c.mac(i + 1, (t[i] << 12) + i64{(*m)[i][0]} * v[0]);
        if (cv == 2) {
            // The far colour is not added: its first partial sum only leaves its flags, and
            // the result is the other two columns alone.
            c.ir(i + 1, static_cast<i32>(a >> c.sf));
            a = 0;
        }
        a = c.mac(i + 1, a + i64{(*m)[i][1]} * v[1]);
        acc[i] = c.mac(i + 1, a + i64{(*m)[i][2]} * v[2]);
    }
    set_macs(s, acc, c);
    set_irs_from_macs(s, c);
    s.FLAG = c.finish();
}

void gte_op(GTEState& s, u32 command)
{
    Ctx c(command);
    const i64 d1 = s.RT[0][0], d2 = s.RT[1][1], d3 = s.RT[2][2];
    const i64 ir1 = s.IR1, ir2 = s.IR2, ir3 = s.IR3;
    i64 mac[3] = {c.mac(1, ir3 * d2 - ir2 * d3), c.mac(2, ir1 * d3 - ir3 * d1), c.mac(3, ir2 * d1 - ir1 * d2)};
    set_macs(s, mac, c);
    set_irs_from_macs(s, c);
    s.FLAG = c.finish();
}

void gte_sqr(GTEState& s, u32 command)
{
    Ctx c(command);
    i64 mac[3] = {i64{s.IR1} * s.IR1, i64{s.IR2} * s.IR2, i64{s.IR3} * s.IR3};
    set_macs(s, mac, c);
    set_irs_from_macs(s, c);
    s.FLAG = c.finish();
}

void gte_gpf(GTEState& s, u32 command)
{
    Ctx c(command);
    i64 mac[3] = {c.mac(1, i64{s.IR0} * s.IR1), c.mac(2, i64{s.IR0} * s.IR2), c.mac(3, i64{s.IR0} * s.IR3)};
    colour_out(s, c, mac);
    s.FLAG = c.finish();
}

void gte_gpl(GTEState& s, u32 command)
{
    Ctx c(command);
    const i32 ir[3] = {s.IR1, s.IR2, s.IR3};
    i64 mac[3];
    for (int i = 0; i < 3; ++i)
        mac[i] = c.mac(i + 1, (i64{get_mac(s, i + 1)} << c.sf) + i64{s.IR0} * ir[i]);
    colour_out(s, c, mac);
    s.FLAG = c.finish();
}

bool gte_run_command(GTEState& s, u32 command)
{
    switch (command & CMD_OPCODE_MASK) {
    case kOpRTPS: gte_rtps(s, command); return true;
    case kOpNCLIP: gte_nclip(s, command); return true;
    case kOpOP: gte_op(s, command); return true;
    case kOpDPCS: gte_dpcs(s, command); return true;
    case kOpINTPL: gte_intpl(s, command); return true;
    case kOpMVMVA: gte_mvmva(s, command); return true;
    case kOpNCDS: gte_ncds(s, command); return true;
    case kOpCDP: gte_cdp(s, command); return true;
    case kOpNCDT: gte_ncdt(s, command); return true;
    case kOpNCCS: gte_nccs(s, command); return true;
    case kOpCC: gte_cc(s, command); return true;
    case kOpNCS: gte_ncs(s, command); return true;
    case kOpNCT: gte_nct(s, command); return true;
    case kOpSQR: gte_sqr(s, command); return true;
    case kOpDPCL: gte_dpcl(s, command); return true;
    case kOpDPCT: gte_dpct(s, command); return true;
    case kOpAVSZ3: gte_avsz3(s); return true;
    case kOpAVSZ4: gte_avsz4(s); return true;
    case kOpRTPT: gte_rtpt(s, command); return true;
    case kOpGPF: gte_gpf(s, command); return true;
    case kOpGPL: gte_gpl(s, command); return true;
    case kOpNCCT: gte_ncct(s, command); return true;
    default:
        s.FLAG = 0;
        return false;
    }
}

} // namespace DUREzavor::GTE

using namespace DUREzavor::GTE;

namespace {

// The canonical word of each register, computed from the (possibly raw) word in place: the
// words a perspective transform leaves alone, and those it writes.
void canonicalize(CPUState* ctx)
{
    canonicalize_projection_bystanders(ctx);
    u32* d = ctx->cop2_data;
    d[kDataIR0] = sext16_word(d[kDataIR0]);
    d[kDataIR1] = sext16_word(d[kDataIR1]);
    d[kDataIR2] = sext16_word(d[kDataIR2]);
    d[kDataIR3] = sext16_word(d[kDataIR3]);
    d[kDataSXYP] = d[kDataSXY2];
    d[kDataSZ0] &= 0xFFFF;
    d[kDataSZ1] &= 0xFFFF;
    d[kDataSZ2] &= 0xFFFF;
    d[kDataSZ3] &= 0xFFFF;
    d[kDataIRGB] = d[kDataORGB] = pack_irgb(sext16(d[kDataIR1]), sext16(d[kDataIR2]), sext16(d[kDataIR3]));
}

void refresh_packed_colour(CPUState* ctx)
{
    u32* d = ctx->cop2_data;
    d[kDataIRGB] = d[kDataORGB] = pack_irgb(sext16(d[kDataIR1]), sext16(d[kDataIR2]), sext16(d[kDataIR3]));
}

// RTPS and RTPT straight on the CPU context's words. A full copy out and back would leave
// every word in canonical form; the command reads its inputs from the words with the same
// widths a copy uses, writes its results in canonical form, and brings the few other words
// that may not be canonical (the short registers it does not write, LZCR) into that form in
// place. Translations large enough for the accumulator checks take the general form.
template <int count>
[[gnu::noinline]] void execute_projection(CPUState* ctx, u32 command)
{
    u32* d = ctx->cop2_data;
    u32* c = ctx->cop2_ctrl;
    const i32 trx = static_cast<i32>(c[kCtrlTRX]);
    const i32 try_ = static_cast<i32>(c[kCtrlTRY]);
    const i32 trz = static_cast<i32>(c[kCtrlTRZ]);
    if (translation_needs_checks(trx, try_, trz)) [[unlikely]] {
        GTEState s;
        gte_load_state(ctx, s);
        project_vectors_checked<count>(s, command);
        gte_store_state(ctx, s);
        return;
    }

    ProjectionInputs p;
    p.rtw = c + kCtrlRT11RT12;
    p.vw = d + kDataVXY0;
    p.tr[0] = trx;
    p.tr[1] = try_;
    p.tr[2] = trz;
    p.ofx = static_cast<i32>(c[kCtrlOFX]);
    p.ofy = static_cast<i32>(c[kCtrlOFY]);
    p.h = c[kCtrlH] & 0xFFFF;
    p.dqa = lo16(c[kCtrlDQA]);
    p.dqb = static_cast<i32>(c[kCtrlDQB]);
    p.sz1 = d[kDataSZ1] & 0xFFFF;
    p.sz2 = d[kDataSZ2] & 0xFFFF;
    p.sz3 = d[kDataSZ3] & 0xFFFF;
    p.sxy1 = d[kDataSXY1];
    p.sxy2 = d[kDataSXY2];

    ProjectionResults r;
    project_dispatch<count>(p, command, r);

    canonicalize_projection_bystanders(ctx);

    // The results, canonical.
    d[kDataIR0] = static_cast<u32>(r.ir0);
    d[kDataIR1] = static_cast<u32>(r.ir1);
    d[kDataIR2] = static_cast<u32>(r.ir2);
    d[kDataIR3] = static_cast<u32>(r.ir3);
    d[kDataSXY0] = r.sxy0;
    d[kDataSXY1] = r.sxy1;
    d[kDataSXY2] = d[kDataSXYP] = r.sxy2;
    d[kDataSZ0] = r.sz0;
    d[kDataSZ1] = r.sz1;
    d[kDataSZ2] = r.sz2;
    d[kDataSZ3] = r.sz3;
    d[kDataMAC0] = static_cast<u32>(r.mac0);
    d[kDataMAC1] = static_cast<u32>(r.mac1);
    d[kDataMAC2] = static_cast<u32>(r.mac2);
    d[kDataMAC3] = static_cast<u32>(r.mac3);
    d[kDataIRGB] = d[kDataORGB] = pack_irgb(r.ir1, r.ir2, r.ir3);
    c[kCtrlFLAG] = r.flag;
}

// Every command but the perspective transforms, on a typed copy of what it uses, then the
// GTE's latency. Kept out of line so that the transforms, the commands run most, need none
// of its stack.
[[gnu::noinline]] void execute_on_copy(CPUState* ctx, u32 command)
{
    const u32 op = command & CMD_OPCODE_MASK;
    GTEState s;
    switch (op) {
    case kOpNCLIP:
        canonicalize(ctx);
        s.SXY0 = ctx->cop2_data[kDataSXY0];
        s.SXY1 = ctx->cop2_data[kDataSXY1];
        s.SXY2 = ctx->cop2_data[kDataSXY2];
        gte_nclip(s, command);
        ctx->cop2_data[kDataMAC0] = static_cast<u32>(s.MAC0);
        ctx->cop2_ctrl[kCtrlFLAG] = s.FLAG;
        break;
    case kOpAVSZ3:
    case kOpAVSZ4:
        canonicalize(ctx);
        s.SZ0 = static_cast<u16>(ctx->cop2_data[kDataSZ0]);
        s.SZ1 = static_cast<u16>(ctx->cop2_data[kDataSZ1]);
        s.SZ2 = static_cast<u16>(ctx->cop2_data[kDataSZ2]);
        s.SZ3 = static_cast<u16>(ctx->cop2_data[kDataSZ3]);
        s.ZSF3 = static_cast<i16>(ctx->cop2_ctrl[kCtrlZSF3] & 0xFFFF);
        s.ZSF4 = static_cast<i16>(ctx->cop2_ctrl[kCtrlZSF4] & 0xFFFF);
        if (op == kOpAVSZ3)
            gte_avsz3(s);
        else
            gte_avsz4(s);
        ctx->cop2_data[kDataMAC0] = static_cast<u32>(s.MAC0);
        ctx->cop2_data[kDataOTZ] = s.OTZ;
        ctx->cop2_ctrl[kCtrlFLAG] = s.FLAG;
        break;
    default:
        gte_load_state(ctx, s);
        if (!gte_run_command(s, command)) {
            // An opcode the GTE does not have: the guest gets a command that changes
            // nothing but FLAG, and we keep going.
            ++s_unlisted_commands;
            PSX_LOG_ERROR_ONCE("GTE command 0x%02X (word 0x%07X) is not a GTE command; it runs as no operation",
                               op, command & 0x1FFFFFF);
        }
        gte_store_state(ctx, s);
        break;
    }
    psx_gte_set(ctx, psx_gte_cmd_latency(command));
}

// RTPT (count 3) or RTPS (count 1) through gte_execute: the widescreen engine's note, the
// command (the AVX2 lanes where they take it, else the scalar form), then the GTE's latency,
// which is a constant here.
template <int count>
[[gnu::noinline]] void execute_perspective(CPUState* ctx, u32 command)
{
    if (!g_gte_replay_sandbox)
        g_ws_hooks.note_gte_project(count);
    bool done = false;
    if (g_gte_avx2) {
        if constexpr (count == 3)
            done = projection_hooks_wanted() ? gte_rtpt_lanes_hooked(ctx, command) : gte_rtpt_lanes(ctx, command);
        else
            done = projection_hooks_wanted() ? gte_rtps_lanes_hooked(ctx, command) : gte_rtps_lanes(ctx, command);
    }
    if (!done)
        execute_projection<count>(ctx, command);
    psx_gte_set(ctx, psx_gte_cmd_latency(count == 3 ? kOpRTPT : kOpRTPS));
}

// The diagnostic dumps of rings this build does not keep: an empty text.
u32 empty_json(char* buffer, u32 size)
{
    if (buffer && size)
        buffer[0] = '\0';
    return 0;
}

void report_screen_register(u32 reg, u32 value)
{
    if (!g_gte_replay_sandbox)
        pgxp_gte_reg_written(reg, value);
}

} // namespace

extern "C" {

u32 gte_read_data(const CPUState* ctx, u32 reg)
{
    reg &= 0xFF;
    const u32* d = ctx->cop2_data;
    switch (reg) {
    case kDataVZ0: case kDataVZ1: case kDataVZ2:
    case kDataIR0: case kDataIR1: case kDataIR2: case kDataIR3:
        return sext16_word(d[reg]);
    case kDataOTZ: case kDataSZ0: case kDataSZ1: case kDataSZ2: case kDataSZ3:
        return d[reg] & 0xFFFF;
    case kDataSXYP: return d[kDataSXY2];
    case kDataIRGB: case kDataORGB:
        return pack_irgb(sext16(d[kDataIR1]), sext16(d[kDataIR2]), sext16(d[kDataIR3]));
    case kDataLZCR: return leading_bit_count(d[kDataLZCS]);
    default: return reg < 32 ? d[reg] : 0;
    }
}

void gte_write_data(CPUState* ctx, u32 reg, u32 value)
{
    reg &= 0xFF;
    if (reg >= 32)
        return;
    canonicalize(ctx);
    u32* d = ctx->cop2_data;
    switch (reg) {
    case kDataVZ0: case kDataVZ1: case kDataVZ2: case kDataIR0:
        d[reg] = sext16_word(value);
        break;
    case kDataIR1: case kDataIR2: case kDataIR3:
        d[reg] = sext16_word(value);
        refresh_packed_colour(ctx);
        break;
    case kDataOTZ: case kDataSZ0: case kDataSZ1: case kDataSZ2: case kDataSZ3:
        d[reg] = value & 0xFFFF;
        break;
    case kDataSXY0: case kDataSXY1:
        d[reg] = value;
        report_screen_register(reg, value);
        break;
    case kDataSXY2:
        d[kDataSXY2] = d[kDataSXYP] = value;
        report_screen_register(kDataSXY2, value);
        report_screen_register(kDataSXYP, value);
        break;
    case kDataSXYP:
        d[kDataSXY0] = d[kDataSXY1];
        d[kDataSXY1] = d[kDataSXY2];
        d[kDataSXY2] = d[kDataSXYP] = value;
        report_screen_register(kDataSXY2, value);
        report_screen_register(kDataSXYP, value);
        break;
    case kDataIRGB:
        d[kDataIR1] = (value & 0x1F) << 7;
        d[kDataIR2] = ((value >> 5) & 0x1F) << 7;
        d[kDataIR3] = ((value >> 10) & 0x1F) << 7;
        d[kDataIRGB] = d[kDataORGB] = value & 0x7FFF;
        break;
    case kDataORGB:
        refresh_packed_colour(ctx);
        break;
    case kDataLZCS:
        d[kDataLZCS] = value;
        d[kDataLZCR] = leading_bit_count(value);
        break;
    case kDataLZCR:
        d[kDataLZCR] = leading_bit_count(d[kDataLZCS]);
        break;
    default:  // the plain words, RES1 included
        d[reg] = value;
        break;
    }
}

u32 gte_read_ctrl(const CPUState* ctx, u32 reg)
{
    reg &= 0xFF;
    if (reg >= 32)
        return 0;
    const u32 w = ctx->cop2_ctrl[reg];
    switch (reg) {
    case kCtrlRT33: case kCtrlL33: case kCtrlLB3: case kCtrlH:
    case kCtrlDQA: case kCtrlZSF3: case kCtrlZSF4:
        return sext16_word(w);
    default: return w;
    }
}

void gte_write_ctrl(CPUState* ctx, u32 reg, u32 value)
{
    reg &= 0xFF;
    if (reg >= 32)
        return;
    canonicalize(ctx);
    u32* c = ctx->cop2_ctrl;
    switch (reg) {
    case kCtrlRT33: case kCtrlL33: case kCtrlLB3: case kCtrlH:
    case kCtrlDQA: case kCtrlZSF3: case kCtrlZSF4:
        c[reg] = sext16_word(value);
        break;
    case kCtrlFLAG: c[reg] = flag_from_write(value); break;
    default: c[reg] = value; break;
    }
}

void gte_canonicalize_cpu_state(CPUState* ctx)
{
    canonicalize(ctx);
    gte_precision_timeline_invalidate();
}

void gte_execute(CPUState* ctx, u32 command)
{
    const u32 op = command & CMD_OPCODE_MASK;
    // The commands of every polygon copy only what they read and write; the words they do
    // not touch are brought to canonical form in place, which is what a full copy out and
    // back gives them.
    if (op == kOpRTPT)
        return execute_perspective<3>(ctx, command);
    if (op == kOpRTPS)
        return execute_perspective<1>(ctx, command);
    return execute_on_copy(ctx, command);
}

u64 gte_unlisted_command_count()
{
    return DUREzavor::GTE::s_unlisted_commands;
}

u32 gte_rtp_ring_total() { return 0; }
u32 gte_latch_total() { return 0; }
u32 gte_intpl_ring_total() { return 0; }
u32 gte_get_exec_count() { return 0; }

u32 gte_rtp_ring_dump_json(char* buffer, u32 size) { return empty_json(buffer, size); }
u32 gte_latch_dump_json(char* buffer, u32 size) { return empty_json(buffer, size); }
u32 gte_intpl_ring_dump_json(char* buffer, u32 size) { return empty_json(buffer, size); }
u32 gte_fstat_dump_json(char* buffer, u32 size) { return empty_json(buffer, size); }

}
