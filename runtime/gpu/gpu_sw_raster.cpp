// Software rasteriser: the ten drawing operations and the texel fetch they share.
//
// Each operation draws its primitive into up to three targets: VRAM at native
// resolution (always), the high-resolution buffer (S > 1) and the current wide surface.
// The pixel rules are the same in every target: clip, mask check, source colour,
// semi-transparency, store with the set-mask bit. Colours stay 5 bits per channel and
// nothing is dithered.
//
// This file is compiled without FP contraction: the float interpolation of texture
// coordinates and colours must give the same bits in every build, because VRAM drawn
// here is what savestates, screenshots and netplay compare. Vectorised loops are fine
// (the same IEEE operations lane by lane); fused or reassociated arithmetic is not.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include <immintrin.h>

#include "runtime/gpu/gpu_sw_internal.h"
#include "runtime/gpu/gpu_sw_renderer.h"
#include "runtime/gpu/gpu_vram_dirty.h"
#include "runtime/gpu/ws_hooks.h"
#include "runtime/gpu/ws_render_services.h"

namespace {

// The vector texel paths the CPU has: 0 none, 1 SSSE3, 2 AVX2 as well, 3 AVX-512 (F, BW,
// VL, with BMI2) as well. __builtin_cpu_init makes the answer valid even during static
// construction.
int cpu_texel_level()
{
    __builtin_cpu_init();
    if (!__builtin_cpu_supports("ssse3"))
        return 0;
    if (!__builtin_cpu_supports("avx2"))
        return 1;
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                   __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("bmi2")
               ? 3
               : 2;
}

struct TexelLevel {
    int cpu = cpu_texel_level();
    bool ssse3 = true, avx2 = true, avx512 = true; // allowed
    int level = cpu;                             // the paths that run, asked on every row

    void update() { level = !ssse3 ? 0 : !avx2 ? std::min(cpu, 1) : !avx512 ? std::min(cpu, 2) : cpu; }
};
// Initialised before any drawing (a draw before it, during static construction, would
// find level 0 and take the portable paths, which give the same pixels).
TexelLevel s_texel;

} // namespace

namespace sw {

void set_ssse3_allowed(bool allowed)
{
    s_texel.ssse3 = allowed;
    s_texel.update();
}

void set_avx2_allowed(bool allowed)
{
    s_texel.avx2 = allowed;
    s_texel.update();
}

void set_avx512_allowed(bool allowed)
{
    s_texel.avx512 = allowed;
    s_texel.update();
}
} // namespace sw

using namespace sw;

int32_t g_sw_tile_rows_enabled = 1;
uint64_t g_sw_tile_rows = 0;

namespace {
constexpr int kWrapX = kGpuVramWidth - 1;
constexpr int kWrapY = kGpuVramHeight - 1;

inline bool has_ssse3()
{
    return s_texel.level >= 1;
}

inline bool has_avx2()
{
    return s_texel.level >= 2;
}

inline bool has_avx512()
{
    return s_texel.level >= 3;
}

// Vertices further out than this cannot come from the GPU (11-bit coordinates plus an
// 11-bit offset, times at most 4, or a backdrop stretch of them); such a primitive is not
// drawn, which keeps the 32.32 edge arithmetic far from overflow.
constexpr int kCoordLimit = 1 << 24;

inline bool coord_ok(int v)
{
    return v > -kCoordLimit && v < kCoordLimit;
}

// Float to int by truncation, for values that a hostile vertex could make huge.
inline int trunc_to_int(float v)
{
    constexpr float kLimit = 1073741824.0f;
    return int(std::min(std::max(v, -kLimit), kLimit));
}

// v rounded half away from zero.
inline int round_half_away(float v)
{
    return v < 0.0f ? trunc_to_int(v - 0.5f) : trunc_to_int(v + 0.5f);
}

// ---------------------------------------------------------------------------------------
// Pixels

// Blend of destination d with a 15-bit source f, per 5-bit channel.
template <int Mode>
inline uint16_t blend_px(uint16_t d, uint16_t f)
{
    if constexpr (Mode == 0) {
        // (D + F) >> 1 in all three channels at once: the low bit of each channel is
        // dropped before the shift so it cannot fall into the channel below.
        const uint32_t a = d & 0x7FFFu, b = f & 0x7FFFu;
        return uint16_t((a & b) + (((a ^ b) & 0x7BDEu) >> 1));
    } else {
        const int dr = d & 31, dg = (d >> 5) & 31, db = (d >> 10) & 31;
        const int fr = f & 31, fg = (f >> 5) & 31, fb = (f >> 10) & 31;
        int r, g, b;
        if constexpr (Mode == 1) {
            r = std::min(dr + fr, 31);
            g = std::min(dg + fg, 31);
            b = std::min(db + fb, 31);
        } else if constexpr (Mode == 2) {
            r = std::max(dr - fr, 0);
            g = std::max(dg - fg, 0);
            b = std::max(db - fb, 0);
        } else {
            r = std::min(dr + (fr >> 2), 31);
            g = std::min(dg + (fg >> 2), 31);
            b = std::min(db + (fb >> 2), 31);
        }
        return uint16_t(r | (g << 5) | (b << 10));
    }
}

// Writes an untextured source colour; false when the mask check kept the pixel.
template <int Blend, bool Check>
inline bool put_px(uint16_t* p, uint16_t src, uint16_t set)
{
    const uint16_t d = *p;
    if (Check && (d & kMaskBit))
        return false;
    uint16_t c = src & 0x7FFF;
    if constexpr (Blend >= 0)
        c = blend_px<Blend>(d, c);
    *p = uint16_t(c | set);
    return true;
}

// Calls f.template operator()<Blend, Check>() for the current semi-transparency and mask
// state, so the per-pixel loops carry no tests of their own.
template <class F>
inline void with_pixel_mode(F&& f)
{
    const int blend = g_state.semi_trans_enabled ? g_state.semi_trans_mode : -1;
    const bool check = g_state.mask_check_bit != 0;
#define SW_MODE_CASE(B)                                   \
    case B:                                               \
        if (check)                                        \
            f.template operator()<B, true>();             \
        else                                              \
            f.template operator()<B, false>();            \
        break;
    switch (blend) {
        SW_MODE_CASE(-1)
        SW_MODE_CASE(0)
        SW_MODE_CASE(1)
        SW_MODE_CASE(2)
        SW_MODE_CASE(3)
    default:
        break;
    }
#undef SW_MODE_CASE
}

inline uint16_t set_bit()
{
    return g_state.mask_set_bit ? kMaskBit : 0;
}

inline bool is_vram(const SwRasterTarget& t)
{
    return t.pixels == g_state.vram;
}

inline uint16_t* target_row(const SwRasterTarget& t, int y)
{
    return t.pixels + size_t(y) * size_t(t.width);
}

// Row range [y0, y1) of a target that rows [top, bottom) may touch.
inline void clip_rows(const SwRasterTarget& t, int64_t top, int64_t bottom, int& y0, int& y1)
{
    y0 = int(std::max<int64_t>({top, t.clip_y1, 0}));
    y1 = int(std::min<int64_t>({bottom, int64_t(t.clip_y2) + 1, t.height}));
}

inline void clip_cols(const SwRasterTarget& t, int64_t left, int64_t right, int& x0, int& x1)
{
    x0 = int(std::max<int64_t>({left, t.clip_x1, 0}));
    x1 = int(std::min<int64_t>({right, int64_t(t.clip_x2) + 1, t.width}));
}

// ---------------------------------------------------------------------------------------
// Texels

// The texture page, palette and window of one primitive, resolved once.
struct TexSource {
    const uint16_t* vram;
    const uint16_t* clut_row;
    int base_x;
    int page_y;
    int clut_x;
    int and_u, or_u, and_v, or_v;
};

inline int tex_depth(uint16_t tpage)
{
    const int d = (tpage >> 7) & 3;
    return d >= 2 ? 2 : d;
}

inline TexSource tex_source(uint16_t tpage, uint16_t clut_x, uint16_t clut_y)
{
    TexSource s;
    s.vram = g_state.vram;
    s.clut_row = g_state.vram + size_t(clut_y & kWrapY) * kGpuVramWidth;
    s.base_x = (tpage & 15) * 64;
    s.page_y = (tpage & 0x10) ? 256 : 0;
    s.clut_x = clut_x;
    // With both masks 0 these are the identity, so the window is applied unconditionally.
    s.and_u = ~(g_state.tw_mask_x * 8) & 0xFF;
    s.or_u = (g_state.tw_off_x & g_state.tw_mask_x) * 8;
    s.and_v = ~(g_state.tw_mask_y * 8) & 0xFF;
    s.or_v = (g_state.tw_off_y & g_state.tw_mask_y) * 8;
    return s;
}

// The texture row of v under the window.
inline const uint16_t* tex_row_of(const TexSource& s, int v)
{
    v = (v & s.and_v) | s.or_v;
    return s.vram + size_t((v + s.page_y) & kWrapY) * kGpuVramWidth;
}

// The texel at u of a texture row.
template <int Depth>
inline uint16_t fetch_in_row(const TexSource& s, const uint16_t* row, int u)
{
    u = (u & s.and_u) | s.or_u;
    if constexpr (Depth == 0) {
        const uint16_t word = row[(s.base_x + (u >> 2)) & kWrapX];
        const int index = (word >> ((u & 3) * 4)) & 15;
        return s.clut_row[(s.clut_x + index) & kWrapX];
    } else if constexpr (Depth == 1) {
        const uint16_t word = row[(s.base_x + (u >> 1)) & kWrapX];
        const int index = (word >> ((u & 1) * 8)) & 255;
        return s.clut_row[(s.clut_x + index) & kWrapX];
    } else {
        return row[(s.base_x + u) & kWrapX];
    }
}

template <int Depth>
inline uint16_t fetch(const TexSource& s, int u, int v)
{
    return fetch_in_row<Depth>(s, tex_row_of(s, v), u);
}

// True when the texture window leaves both coordinates as they are: tex_source's and_u and
// and_v are then 0xFF and or_u and or_v 0.
inline bool window_plain()
{
    return ((g_state.tw_mask_x * 8) & 0xFF) == 0 && (g_state.tw_off_x & g_state.tw_mask_x) * 8 == 0 && ((g_state.tw_mask_y * 8) & 0xFF) == 0 &&
           (g_state.tw_off_y & g_state.tw_mask_y) * 8 == 0;
}

// True when neither texture coordinate is windowed and the palette does not wrap past
// column 1023: then fetch_plain gives the same texel as fetch with less arithmetic.
inline bool tex_plain(const TexSource& s, int depth)
{
    const int palette = depth == 0 ? 16 : depth == 1 ? 256 : 0;
    return s.and_u == 0xFF && s.or_u == 0 && s.and_v == 0xFF && s.or_v == 0 && s.clut_x + palette <= kGpuVramWidth;
}

template <int Depth>
inline uint16_t fetch_plain(const TexSource& s, const uint16_t* clut, int u, int v)
{
    const uint16_t* row = s.vram + size_t(v + s.page_y) * kGpuVramWidth;
    if constexpr (Depth == 0)
        return clut[(row[(s.base_x + (u >> 2)) & kWrapX] >> ((u & 3) * 4)) & 15];
    else if constexpr (Depth == 1)
        return clut[(row[(s.base_x + (u >> 1)) & kWrapX] >> ((u & 1) * 8)) & 255];
    else
        return row[(s.base_x + u) & kWrapX];
}

// The texels of n pixels with coordinates us, vs (0-255).
template <int Depth>
void fetch_span(const TexSource& s, bool plain, const int* us, const int* vs, int n, uint16_t* out)
{
    if (plain) {
        const uint16_t* clut = s.clut_row + s.clut_x;
        for (int i = 0; i < n; ++i)
            out[i] = fetch_plain<Depth>(s, clut, us[i], vs[i]);
        return;
    }
    for (int i = 0; i < n; ++i)
        out[i] = fetch<Depth>(s, us[i], vs[i]);
}

// The same for n pixels that all read texture row v.
template <int Depth>
void fetch_span_row(const TexSource& s, bool plain, int v, const int* us, int n, uint16_t* out)
{
    if (plain) {
        const uint16_t* clut = s.clut_row + s.clut_x;
        const uint16_t* row = s.vram + size_t(v + s.page_y) * kGpuVramWidth;
        const int base = s.base_x;
        for (int i = 0; i < n; ++i) {
            const int u = us[i];
            if constexpr (Depth == 0)
                out[i] = clut[(row[(base + (u >> 2)) & kWrapX] >> ((u & 3) * 4)) & 15];
            else if constexpr (Depth == 1)
                out[i] = clut[(row[(base + (u >> 1)) & kWrapX] >> ((u & 1) * 8)) & 255];
            else
                out[i] = row[(base + u) & kWrapX];
        }
        return;
    }
    const uint16_t* row = tex_row_of(s, v);
    for (int i = 0; i < n; ++i)
        out[i] = fetch_in_row<Depth>(s, row, us[i]);
}

inline uint16_t fetch_any(const TexSource& s, int depth, int u, int v)
{
    switch (depth) {
    case 0:
        return fetch<0>(s, u, v);
    case 1:
        return fetch<1>(s, u, v);
    default:
        return fetch<2>(s, u, v);
    }
}

// Per-channel modulation m (0-31, 16 = unchanged).
inline uint16_t modulate(uint16_t t, int mr, int mg, int mb)
{
    const int r = std::min(((t & 31) * mr) >> 4, 31);
    const int g = std::min((((t >> 5) & 31) * mg) >> 4, 31);
    const int b = std::min((((t >> 10) & 31) * mb) >> 4, 31);
    return uint16_t(r | (g << 5) | (b << 10));
}

struct Modulation {
    bool raw;
    int r, g, b;
};

// The drawing state's modulation; 16 on every channel leaves texels as they are, the same
// as raw.
inline Modulation state_modulation()
{
    Modulation m{g_state.raw_texture != 0, g_state.mod_r, g_state.mod_g, g_state.mod_b};
    if (m.r == 16 && m.g == 16 && m.b == 16)
        m.raw = true;
    return m;
}

// Writes one texel; false when it was transparent or the mask check kept the pixel.
template <int Blend, bool Check>
inline bool put_texel(uint16_t* p, uint16_t texel, const Modulation& m, uint16_t set)
{
    if (!texel)
        return false;
    const uint16_t d = *p;
    if (Check && (d & kMaskBit))
        return false;
    uint16_t c = m.raw ? uint16_t(texel & 0x7FFF) : modulate(texel, m.r, m.g, m.b);
    if constexpr (Blend >= 0) {
        if (texel & kMaskBit)
            c = blend_px<Blend>(d, c);
    }
    *p = uint16_t(c | set);
    return true;
}

// What a textured primitive reads: its texture page (256 rows, 64, 128 or 256 columns
// by depth) and its palette row. A span of the VRAM pass whose pixels lie inside either may
// read what it writes itself; such a span keeps the pixel-by-pixel order, each texel read
// just before its pixel is written. Every other span fetches all its texels first and then
// writes its pixels, which gives the same result and lets both loops run unhindered. The
// high-resolution and wide passes never write VRAM, so they always take the split form.
struct TexFootprint {
    bool vram;
    int page_y, page_x, page_cols;
    int clut_y, clut_x, clut_cols;
};

[[gnu::always_inline]] inline TexFootprint tex_footprint(const SwRasterTarget& t, uint16_t tpage, uint16_t clut_x, uint16_t clut_y)
{
    const int depth = tex_depth(tpage);
    TexFootprint f;
    f.vram = is_vram(t);
    f.page_y = (tpage & 0x10) ? 256 : 0;
    f.page_x = (tpage & 15) * 64;
    f.page_cols = depth == 0 ? 64 : depth == 1 ? 128 : 256;
    f.clut_y = clut_y & kWrapY;
    f.clut_x = clut_x & kWrapX;
    f.clut_cols = depth == 0 ? 16 : depth == 1 ? 256 : 0;
    return f;
}

// Columns [a, b) of a VRAM row against count columns from start, wrapping at 1024.
[[gnu::always_inline]] inline bool columns_meet(int a, int b, int start, int count)
{
    if (count <= 0)
        return false;
    const int end = start + count;
    if (a < std::min(end, kGpuVramWidth) && start < b)
        return true;
    return end > kGpuVramWidth && a < end - kGpuVramWidth;
}

inline bool span_reads_itself(const TexFootprint& f, int y, int a, int b)
{
    if (!f.vram)
        return false;
    if (((y - f.page_y) & kWrapY) < 256 && columns_meet(a, b, f.page_x, f.page_cols))
        return true;
    return y == f.clut_y && columns_meet(a, b, f.clut_x, f.clut_cols);
}

// Whether any span of a triangle with these vertices may read what it writes: its spans lie
// within the vertices' columns (taken one wider on each side), so a triangle whose columns
// meet neither the texture page nor the palette never does, and its rows skip the test.
[[gnu::always_inline]] inline bool triangle_may_read_itself(const TexFootprint& f, const int xs[3])
{
    if (!f.vram)
        return false;
    const int64_t lo = std::min({xs[0], xs[1], xs[2]}), hi = std::max({xs[0], xs[1], xs[2]});
    if (lo - 1 < 0 || hi + 2 > kGpuVramWidth)
        return true;
    return columns_meet(int(lo - 1), int(hi + 2), f.page_x, f.page_cols) ||
           columns_meet(int(lo - 1), int(hi + 2), f.clut_x, f.clut_cols);
}

// The widest target row: a wide surface of the widest width at scale 4.
constexpr int kMaxTargetWidth = kSwWideMaxWidth * 4;

// put_texel without branches; 1 when the pixel was written.
template <int B, bool C, bool Raw>
inline int write_texel_select(uint16_t* p, uint16_t t, const Modulation& m, uint16_t set)
{
    const uint16_t d = *p;
    uint16_t c = Raw ? uint16_t(t & 0x7FFF) : modulate(t, m.r, m.g, m.b);
    if constexpr (B >= 0)
        c = (t & kMaskBit) ? blend_px<B>(d, c) : c;
    const bool keep = t == 0 || (C && (d & kMaskBit));
    *p = keep ? d : uint16_t(c | set);
    return keep ? 0 : 1;
}

// Sixteen texels' source colours: the low 15 bits raw, otherwise each channel modulated as
// modulate() does (products of at most 31 x 31 fit the 16-bit lanes).
template <bool Raw>
__attribute__((target("avx2"), always_inline)) inline __m256i source16(__m256i t, __m256i mr, __m256i mg, __m256i mb)
{
    if constexpr (Raw) {
        return _mm256_and_si256(t, _mm256_set1_epi16(0x7FFF));
    } else {
        const __m256i c31 = _mm256_set1_epi16(31);
        const __m256i r = _mm256_min_epu16(_mm256_srli_epi16(_mm256_mullo_epi16(_mm256_and_si256(t, c31), mr), 4), c31);
        const __m256i g = _mm256_min_epu16(
            _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_and_si256(_mm256_srli_epi16(t, 5), c31), mg), 4), c31);
        const __m256i b = _mm256_min_epu16(
            _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_and_si256(_mm256_srli_epi16(t, 10), c31), mb), 4), c31);
        return _mm256_or_si256(r, _mm256_or_si256(_mm256_slli_epi16(g, 5), _mm256_slli_epi16(b, 10)));
    }
}

// blend_px<Mode> of sixteen pixels: destination d, 15-bit source f.
template <int Mode>
__attribute__((target("avx2"), always_inline)) inline __m256i blend16(__m256i d, __m256i f)
{
    if constexpr (Mode == 0) {
        const __m256i a = _mm256_and_si256(d, _mm256_set1_epi16(0x7FFF));
        return _mm256_add_epi16(_mm256_and_si256(a, f),
                                _mm256_srli_epi16(_mm256_and_si256(_mm256_xor_si256(a, f), _mm256_set1_epi16(0x7BDE)), 1));
    } else {
        const __m256i c31 = _mm256_set1_epi16(31);
        __m256i out = _mm256_setzero_si256();
        for (int shift = 0; shift <= 10; shift += 5) {
            const __m256i dc = _mm256_and_si256(_mm256_srli_epi16(d, shift), c31);
            const __m256i fc = _mm256_and_si256(_mm256_srli_epi16(f, shift), c31);
            __m256i c;
            if constexpr (Mode == 1)
                c = _mm256_min_epu16(_mm256_add_epi16(dc, fc), c31);
            else if constexpr (Mode == 2)
                c = _mm256_subs_epu16(dc, fc);
            else
                c = _mm256_min_epu16(_mm256_add_epi16(dc, _mm256_srli_epi16(fc, 2)), c31);
            out = _mm256_or_si256(out, _mm256_slli_epi16(c, shift));
        }
        return out;
    }
}

// write_texels sixteen pixels to a vector, the pixels past the last whole sixteen by the
// selects below; the same integer operations lane by lane, so the same pixels.
template <int B, bool C, bool Raw>
__attribute__((target("avx2"))) bool write_texels_avx2(uint16_t* row, const uint16_t* texels, int n, const Modulation& m,
                                                      uint16_t set)
{
    const __m256i mr = _mm256_set1_epi16(int16_t(m.r)), mg = _mm256_set1_epi16(int16_t(m.g)),
                  mb = _mm256_set1_epi16(int16_t(m.b));
    const __m256i set16 = _mm256_set1_epi16(int16_t(set));
    const __m256i zero = _mm256_setzero_si256();
    __m256i kept_all = _mm256_cmpeq_epi16(zero, zero);
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(texels + i));
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + i));
        __m256i c = source16<Raw>(t, mr, mg, mb);
        if constexpr (B >= 0) {
            const __m256i semi = _mm256_srai_epi16(t, 15);
            c = _mm256_blendv_epi8(c, blend16<B>(d, c), semi);
        }
        __m256i keep = _mm256_cmpeq_epi16(t, zero);
        if constexpr (C)
            keep = _mm256_or_si256(keep, _mm256_srai_epi16(d, 15));
        kept_all = _mm256_and_si256(kept_all, keep);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + i),
                            _mm256_blendv_epi8(_mm256_or_si256(c, set16), d, keep));
    }
    int wrote = _mm256_movemask_epi8(kept_all) != -1;
    for (; i < n; ++i)
        wrote |= write_texel_select<B, C, Raw>(row + i, texels[i], m, set);
    return wrote != 0;
}

// write_texels without vectors of its own.
template <int B, bool C>
bool write_texels_portable(uint16_t* row, const uint16_t* texels, int n, const Modulation& m, uint16_t set)
{
    if constexpr (B < 0 && !C) {
        // Opaque and unchecked: a select per pixel, no branch.
        uint16_t any = 0;
        if (m.raw) {
            for (int i = 0; i < n; ++i) {
                const uint16_t t = texels[i];
                any |= t;
                row[i] = t ? uint16_t((t & 0x7FFF) | set) : row[i];
            }
        } else {
            for (int i = 0; i < n; ++i) {
                const uint16_t t = texels[i];
                any |= t;
                row[i] = t ? uint16_t(modulate(t, m.r, m.g, m.b) | set) : row[i];
            }
        }
        return any != 0;
    } else {
        // The same selects with the blend and the mask check: every pixel computes its
        // stored value, and a transparent texel or a masked destination keeps the old one.
        int wrote = 0;
        if (m.raw) {
            for (int i = 0; i < n; ++i)
                wrote |= write_texel_select<B, C, true>(row + i, texels[i], m, set);
        } else {
            for (int i = 0; i < n; ++i)
                wrote |= write_texel_select<B, C, false>(row + i, texels[i], m, set);
        }
        return wrote != 0;
    }
}

// Writes texels[0..n) to row[0..n) (the split form); true when any pixel was written. The
// opaque unchecked raw loop of the portable form is vectorised as it stands: a call of the
// AVX2 form pays for itself on longer rows only.
template <int B, bool C>
[[gnu::always_inline]] inline bool write_texels(uint16_t* row, const uint16_t* texels, int n, const Modulation& m,
                                                uint16_t set)
{
    if (n >= (B < 0 && !C && m.raw ? 64 : 16) && has_avx2())
        return m.raw ? write_texels_avx2<B, C, true>(row, texels, n, m, set)
                     : write_texels_avx2<B, C, false>(row, texels, n, m, set);
    return write_texels_portable<B, C>(row, texels, n, m, set);
}

// The same with a modulation per pixel (shaded textured triangles).
template <int B, bool C>
bool write_texels_shaded(uint16_t* row, const uint16_t* texels, int n, const int* mr, const int* mg,
                         const int* mb, uint16_t set)
{
    bool wrote = false;
    for (int i = 0; i < n; ++i)
        wrote |= put_texel<B, C>(row + i, texels[i], Modulation{false, mr[i], mg[i], mb[i]}, set);
    return wrote;
}

// Sample offset of the filtered fetch for a target of scale s.
inline float filter_offset(int s)
{
    return 0.5f / float(std::max(s, 1)) - 1.0f / 64.0f;
}

} // namespace

uint16_t sw::texel_fetch(int u, int v, uint16_t tpage, uint16_t clut_x, uint16_t clut_y)
{
    const TexSource s = tex_source(tpage, clut_x, clut_y);
    return fetch_any(s, tex_depth(tpage), u & 255, v & 255);
}

uint16_t sw::texel_fetch_bilinear(float u, float v, uint16_t tpage, uint16_t clut_x, uint16_t clut_y)
{
    const float u_floor = std::floor(u), v_floor = std::floor(v);
    const int iu = trunc_to_int(u_floor), iv = trunc_to_int(v_floor);
    const int fu = trunc_to_int((u - u_floor) * 256.0f), fv = trunc_to_int((v - v_floor) * 256.0f);
    int nu, nv, wu, wv;
    if (fu < 128) {
        nu = iu - 1;
        wu = 128 - fu;
    } else {
        nu = iu + 1;
        wu = fu - 128;
    }
    if (fv < 128) {
        nv = iv - 1;
        wv = 128 - fv;
    } else {
        nv = iv + 1;
        wv = fv - 128;
    }
    wu = std::min(wu, 128);
    wv = std::min(wv, 128);
    int cu0 = iu & 255, cu1 = nu & 255, cv0 = iv & 255, cv1 = nv & 255;
    const bool window = g_state.tw_mask_x != 0 || g_state.tw_mask_y != 0;
    if (!window) {
        cu0 = std::clamp(cu0, g_state.uv_lim[0], g_state.uv_lim[2]);
        cu1 = std::clamp(cu1, g_state.uv_lim[0], g_state.uv_lim[2]);
        cv0 = std::clamp(cv0, g_state.uv_lim[1], g_state.uv_lim[3]);
        cv1 = std::clamp(cv1, g_state.uv_lim[1], g_state.uv_lim[3]);
    }
    const uint16_t c00 = texel_fetch(cu0, cv0, tpage, clut_x, clut_y);
    if (!c00)
        return 0;
    const uint16_t c10 = texel_fetch(cu1, cv0, tpage, clut_x, clut_y);
    const uint16_t c01 = texel_fetch(cu0, cv1, tpage, clut_x, clut_y);
    const uint16_t c11 = texel_fetch(cu1, cv1, tpage, clut_x, clut_y);
    const uint16_t texels[4] = {c00, c10, c01, c11};
    int weights[4] = {(256 - wu) * (256 - wv), wu * (256 - wv), (256 - wu) * wv, wu * wv};
    int total = 0, mask_weight = 0, sum_r = 0, sum_g = 0, sum_b = 0;
    for (int i = 0; i < 4; ++i) {
        if (!texels[i])
            weights[i] = 0;
        const int w = weights[i];
        total += w;
        if (texels[i] & kMaskBit)
            mask_weight += w;
        sum_r += w * (texels[i] & 31);
        sum_g += w * ((texels[i] >> 5) & 31);
        sum_b += w * ((texels[i] >> 10) & 31);
    }
    // The base texel's weight is at least 128 * 128, so total is never 0 here.
    const int r = sum_r / total, g = sum_g / total, b = sum_b / total;
    uint16_t out = uint16_t(r | (g << 5) | (b << 10));
    if (2 * mask_weight >= total)
        out |= kMaskBit;
    return out;
}

// ---------------------------------------------------------------------------------------
// Triangle set-up and edge walking

namespace {

// One edge from (xa, ya) down to (xb, yb), with its x in 32.32 fixed point.
struct Edge {
    int64_t origin = 0;
    int64_t step = 0;
    int ya = 0;
    int dy = 0;
    float fdy = 0.0f; // float(dy), converted once

    int x_at(int y) const { return int((origin + step * int64_t(y - ya)) >> 32); }
    float t_at(int y) const { return float(y - ya) / fdy; }
};

Edge make_edge(int xa, int ya, int xb, int yb)
{
    Edge e;
    e.ya = ya;
    e.dy = yb - ya;
    e.fdy = float(e.dy);
    e.origin = int64_t(xa) * (int64_t(1) << 32) + int64_t(0xFFFFF800);
    if (e.dy > 0) {
        const int64_t dx = int64_t(xb) - xa;
        const int64_t r = dx > 0 ? e.dy - 1 : dx < 0 ? -(e.dy - 1) : 0;
        e.step = (dx * (int64_t(1) << 32) + r) / e.dy;
    }
    return e;
}

// One drawn row of a triangle: the x of the long and the short edge, the two vertices of
// each edge (indices into the caller's arrays) and the edges themselves, whose covered
// fraction the shading rasterisers ask for.
struct TriRow {
    int y;
    int x_long, x_short;
    int long_a, long_b, short_a, short_b;
    const Edge* long_edge;
    const Edge* short_edge;

    float t_long() const { return long_edge->t_at(y); }
    float t_short() const { return short_edge->t_at(y); }
};

// The vertices by y, ties keeping their order (a stable three-element sort: adjacent swaps
// on a strict comparison only); false when a coordinate is out of range.
[[gnu::always_inline]] inline bool vertex_order(const int xs[3], const int ys[3], int order[3])
{
    for (int i = 0; i < 3; ++i)
        if (!coord_ok(xs[i]) || !coord_ok(ys[i]))
            return false;
    order[0] = 0;
    order[1] = 1;
    order[2] = 2;
    if (ys[order[1]] < ys[order[0]])
        std::swap(order[0], order[1]);
    if (ys[order[2]] < ys[order[1]])
        std::swap(order[1], order[2]);
    if (ys[order[1]] < ys[order[0]])
        std::swap(order[0], order[1]);
    return true;
}

// Walks rows y_top .. y_bottom - 1 of the triangle within the target's rows, calling
// row_fn(const TriRow&) for each. Vertex order is by y, ties keeping their order.
template <class RowFn>
void walk_triangle(const SwRasterTarget& t, const int xs[3], const int ys[3], RowFn&& row_fn)
{
    int order[3];
    if (!vertex_order(xs, ys, order))
        return;
    const int top = order[0], mid = order[1], bot = order[2];
    if (ys[top] == ys[bot])
        return;
    const Edge long_edge = make_edge(xs[top], ys[top], xs[bot], ys[bot]);
    const Edge upper = make_edge(xs[top], ys[top], xs[mid], ys[mid]);
    const Edge lower = make_edge(xs[mid], ys[mid], xs[bot], ys[bot]);
    int y0, y1;
    clip_rows(t, ys[top], ys[bot], y0, y1);
    TriRow row;
    row.long_a = top;
    row.long_b = bot;
    row.long_edge = &long_edge;
    for (int y = y0; y < y1; ++y) {
        const bool above_mid = y < ys[mid];
        const Edge& short_edge = above_mid ? upper : lower;
        row.y = y;
        row.x_long = long_edge.x_at(y);
        row.x_short = short_edge.x_at(y);
        row.short_a = above_mid ? top : mid;
        row.short_b = above_mid ? mid : bot;
        row.short_edge = &short_edge;
        row_fn(row);
    }
}

// One edge's x at eight consecutive rows: the 32.32 positions origin + step * (y - ya) as
// 64-bit lanes (the first row's position plus step * 0 .. step * 7), of which x is the upper
// half. Unsigned, so lanes past the edge's rows (never used) cannot overflow.
struct EdgeLanes {
    __m256i step_lo, step_hi; // step * {0, 1, 2, 3} and step * {4, 5, 6, 7}
    uint64_t pos, step8;
};

__attribute__((target("avx2"))) inline EdgeLanes edge_lanes(const Edge& e, int y)
{
    const uint64_t step = uint64_t(e.step);
    EdgeLanes l;
    // step * {0, 1, 2, 3} as step & {0, ~0, 0, ~0} plus 2 step & {0, 0, ~0, ~0}, then 4 step
    // more: the same sums modulo 2^64 as the products, in a few lane operations.
    const __m256i one = _mm256_set1_epi64x(int64_t(step));
    l.step_lo = _mm256_add_epi64(_mm256_and_si256(one, _mm256_setr_epi64x(0, -1, 0, -1)),
                                 _mm256_and_si256(_mm256_slli_epi64(one, 1), _mm256_setr_epi64x(0, 0, -1, -1)));
    l.step_hi = _mm256_add_epi64(l.step_lo, _mm256_slli_epi64(one, 2));
    l.pos = uint64_t(e.origin) + step * uint64_t(int64_t(y) - e.ya);
    l.step8 = 8 * step;
    return l;
}

// x of the eight rows from l.pos on, then l.pos moves on eight rows.
__attribute__((target("avx2"), always_inline)) inline __m256i edge_x8(EdgeLanes& l)
{
    const __m256i p = _mm256_set1_epi64x(int64_t(l.pos));
    l.pos += l.step8;
    const __m256 lo = _mm256_castsi256_ps(_mm256_add_epi64(p, l.step_lo));
    const __m256 hi = _mm256_castsi256_ps(_mm256_add_epi64(p, l.step_hi));
    // The upper halves, in the order rows 0 1 4 5 | 2 3 6 7, then put in order.
    const __m256 upper = _mm256_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1));
    return _mm256_permute4x64_epi64(_mm256_castps_si256(upper), _MM_SHUFFLE(3, 1, 2, 0));
}

// Attribute k of a vertex pair along an edge: a + (b - a) * t, in float.
inline float edge_lerp(float a, float b, float t)
{
    return a + (b - a) * t;
}

} // namespace

void sw::raster_flat_triangle(const SwRasterTarget& t, int x0, int y0, int x1, int y1, int x2,
                              int y2, uint16_t color)
{
    const int xs[3] = {x0, x1, x2}, ys[3] = {y0, y1, y2};
    const uint16_t set = set_bit();
    const bool mark = is_vram(t);
    with_pixel_mode([&]<int B, bool C>() {
        walk_triangle(t, xs, ys, [&](const TriRow& r) {
            int a, b;
            clip_cols(t, std::min(r.x_long, r.x_short), std::max(r.x_long, r.x_short), a, b);
            if (a >= b)
                return;
            uint16_t* row = target_row(t, r.y);
            bool wrote = false;
            if constexpr (B < 0 && !C) {
                std::fill(row + a, row + b, uint16_t((color & 0x7FFF) | set));
                wrote = true;
            } else {
                for (int x = a; x < b; ++x)
                    wrote |= put_px<B, C>(row + x, color, set);
            }
            if (mark && wrote)
                gpu_vram_dirty_note_row(r.y);
        });
    });
}

namespace {

// q(k) = trunc(d * k / w) for k = k0, k0 + 1, ..., stepped without a division per pixel.
// With step = ceil(|d| * 2^32 / w), (k * step) >> 32 is exactly floor(|d| * k / w) while
// k * w < 2^32: the rounding of the step adds less than k / 2^32, which is below 1 / w, the
// least distance of |d| * k / w from the next whole number. Spans and rectangles are far
// shorter than 2^15; longer ones (only from vertices far outside any target) take the
// quotient-and-remainder walk, which is exact for any length.
struct RatioStep {
    static constexpr int64_t kFastLimit = int64_t(1) << 15;

    int64_t sign, acc, step;
    // Long form.
    int64_t q, r, step_q, step_r, w;
    bool fast;

    RatioStep(int64_t d, int64_t width, int64_t k0)
    {
        sign = d < 0 ? -1 : 1;
        const int64_t mag = d < 0 ? -d : d;
        w = width;
        fast = width < kFastLimit && k0 < kFastLimit;
        if (fast) {
            step = ((mag << 32) + width - 1) / width;
            acc = step * k0;
            q = r = step_q = step_r = 0;
        } else {
            acc = step = 0;
            q = mag * k0 / w;
            r = mag * k0 % w;
            step_q = mag / w;
            step_r = mag % w;
        }
    }

    int64_t value() const { return sign * (fast ? (acc >> 32) : q); }

    void next()
    {
        if (fast) {
            acc += step;
            return;
        }
        q += step_q;
        r += step_r;
        if (r >= w) {
            r -= w;
            ++q;
        }
    }
};

// A Gouraud span: cl + trunc((cr - cl) * (x - xl) / (xr - xl)) per channel, k = x - xl.
//
// With one reciprocal per row, r = ceil(2^F / w), trunc(d * k / w) is
// sign(d) * ((k * |d| * r) >> F) exactly: the product exceeds |d| * k * 2^F / w by less than
// k * |d|, which stays below 2^F / w (the least distance of |d| * k / w from the next whole
// number) while 31 * w * w < 2^F, since k < w and |d| <= 31. F = 27 keeps everything in
// 32 bits for spans up to 2080 pixels, F = 32 in 64 bits up to 11770; longer spans (from
// vertices far outside any target) take the quotient-and-remainder walk.
//
// Each value lies between the two edge values, which lie in 0-31, so the clamp to 0-31
// never changes one and is left out of the two fast forms.
template <class Acc, int F>
struct GouraudChannel {
    Acc acc, step, negate;

    GouraudChannel(int d, Acc recip, int k0)
    {
        negate = d < 0 ? Acc(~Acc(0)) : Acc(0);
        step = Acc(d < 0 ? -d : d) * recip;
        acc = step * Acc(k0);
    }

    // The magnitude is shifted, then negated: shifting a negative product would floor the
    // quotient instead of truncating it.
    int value() const { return int(((acc >> F) ^ negate) - negate); }
};

template <int B, bool C, class Acc, int F>
bool gouraud_span_fixed(uint16_t* row, int a, int b, int xl, int width, const int* left, const int* right, uint16_t set)
{
    // In the 32-bit form 2^27 + w - 1 fits 32 bits, and a 32-bit division is the cheaper one.
    const Acc recip = F < 32 ? Acc((uint32_t(1) << (F & 31)) + uint32_t(width) - 1) / Acc(width)
                             : Acc(((uint64_t(1) << F) + uint64_t(width) - 1) / uint64_t(width));
    GouraudChannel<Acc, F> sr(right[0] - left[0], recip, a - xl);
    GouraudChannel<Acc, F> sg(right[1] - left[1], recip, a - xl);
    GouraudChannel<Acc, F> sb(right[2] - left[2], recip, a - xl);
    if constexpr (B < 0 && !C) {
        for (int x = a; x < b; ++x) {
            const int r = left[0] + sr.value(), g = left[1] + sg.value(), bl = left[2] + sb.value();
            row[x] = uint16_t(r | (g << 5) | (bl << 10) | set);
            sr.acc += sr.step;
            sg.acc += sg.step;
            sb.acc += sb.step;
        }
        return a < b;
    }
    bool wrote = false;
    for (int x = a; x < b; ++x) {
        const int r = left[0] + sr.value(), g = left[1] + sg.value(), bl = left[2] + sb.value();
        wrote |= put_px<B, C>(row + x, uint16_t(r | (g << 5) | (bl << 10)), set);
        sr.acc += sr.step;
        sg.acc += sg.step;
        sb.acc += sb.step;
    }
    return wrote;
}

// The 32-bit form eight pixels at a time. Per channel the pixel value is
// left + (((acc >> 27) XOR neg) - neg), neg being 0 or all ones: the negation is folded into
// a per-row constant, and as every channel ends in 0-31 the three channels can be summed
// at their bit positions in one 16-bit lane. Lanes past the span's end may wrap their
// accumulators; their pixels are never stored.
constexpr int kGouraudLanesMaxWidth = 2080;

// ceil(2^27 / w) for every span width of the 32-bit form, so a row costs no division.
struct GouraudRecips {
    uint32_t r[kGouraudLanesMaxWidth + 1];
    constexpr GouraudRecips() : r()
    {
        for (uint32_t w = 1; w <= kGouraudLanesMaxWidth; ++w)
            r[w] = ((uint32_t(1) << 27) + w - 1) / w;
    }
};
constexpr GouraudRecips kGouraudRecips;

inline uint32_t gouraud_recip(int width)
{
    return kGouraudRecips.r[width];
}

// The colour every pixel of a span starts from, in all eight 16-bit lanes: left, plus 1 for
// a falling channel (sign all ones), each channel at its bit position, summed, plus set16.
__attribute__((always_inline)) inline __m128i gouraud_base(__m128i left, __m128i sign, __m128i set16)
{
    const __m128i plus = _mm_sub_epi32(left, sign);
    __m128i sum = _mm_madd_epi16(plus, _mm_setr_epi32(1, 32, 1024, 0));
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0x4E));
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0xB1));
    return _mm_add_epi16(_mm_or_si128(sum, _mm_slli_epi32(sum, 16)), set16);
}

struct GouraudLanes {
    __m128i acc[3][2];
    __m128i step8[3];
    __m128i neg[3];
    __m128i base;

    // left and right hold the span's end channels in lanes 0-2 (lane 3 zero). The set-up
    // stays in vector registers: the per-channel steps |d| * recip (below 2^32, as |d| <= 31
    // and recip <= 2^27) come from two 32 x 32 -> 64 products, each channel's four first
    // accumulators are its start plus 0, s, 2s, 3s.
    __attribute__((always_inline)) GouraudLanes(int k0, int width, __m128i left, __m128i right, __m128i set16)
    {
        const __m128i d = _mm_sub_epi32(right, left);
        const __m128i sign = _mm_srai_epi32(d, 31);
        const __m128i mag = _mm_sub_epi32(_mm_xor_si128(d, sign), sign);
        const __m128i recip = _mm_set1_epi32(int(gouraud_recip(width)));
        const __m128i hi32 = _mm_set_epi32(-1, 0, -1, 0);
        const __m128i s02 = _mm_mul_epu32(mag, recip);
        const __m128i s1 = _mm_mul_epu32(_mm_srli_epi64(mag, 32), recip);
        const __m128i steps = _mm_or_si128(s02, _mm_slli_epi64(s1, 32));
        // step * k0 modulo 2^32 per channel (k0 is 0 unless the span is clipped on the left).
        __m128i starts = _mm_setzero_si128();
        if (k0 != 0) {
            const __m128i k = _mm_set1_epi32(k0);
            const __m128i a02 = _mm_mul_epu32(steps, k);
            const __m128i a1 = _mm_mul_epu32(_mm_srli_epi64(steps, 32), k);
            starts = _mm_or_si128(_mm_andnot_si128(hi32, a02), _mm_slli_epi64(a1, 32));
        }
        const __m128i odd = _mm_set_epi32(-1, 0, -1, 0), upper = _mm_set_epi32(-1, -1, 0, 0);
        const auto channel = [&]<int c>() {
            constexpr int kSel = c * 0x55;
            const __m128i s = _mm_shuffle_epi32(steps, kSel);
            const __m128i a = _mm_shuffle_epi32(starts, kSel);
            const __m128i a0 = _mm_add_epi32(
                a, _mm_add_epi32(_mm_and_si128(s, odd), _mm_and_si128(_mm_slli_epi32(s, 1), upper)));
            acc[c][0] = a0;
            acc[c][1] = _mm_add_epi32(a0, _mm_slli_epi32(s, 2));
            step8[c] = _mm_slli_epi32(s, 3);
            neg[c] = _mm_shuffle_epi32(sign, kSel);
        };
        channel.template operator()<0>();
        channel.template operator()<1>();
        channel.template operator()<2>();
        base = gouraud_base(left, sign, set16);
    }

    // The next eight pixels (with the set-mask bit given to the constructor).
    __attribute__((always_inline)) __m128i next8()
    {
        // The quotients (0-31) of eight pixels per channel in 16-bit lanes; the channel sum
        // is taken modulo 2^16, where the whole value fits.
        __m128i q[3];
        for (int c = 0; c < 3; ++c) {
            q[c] = _mm_xor_si128(_mm_packs_epi32(_mm_srli_epi32(acc[c][0], 27), _mm_srli_epi32(acc[c][1], 27)), neg[c]);
            acc[c][0] = _mm_add_epi32(acc[c][0], step8[c]);
            acc[c][1] = _mm_add_epi32(acc[c][1], step8[c]);
        }
        return _mm_add_epi16(_mm_add_epi16(base, q[0]), _mm_add_epi16(_mm_slli_epi16(q[1], 5), _mm_slli_epi16(q[2], 10)));
    }
};

// The first n (below 8) pixels of v, in pieces of four, two and one.
inline void store_partial8(uint16_t* out, int n, __m128i v)
{
    if (n & 4) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), v);
        v = _mm_srli_si128(v, 8);
        out += 4;
    }
    if (n & 2) {
        const int32_t pair = _mm_cvtsi128_si32(v);
        std::memcpy(out, &pair, sizeof pair);
        v = _mm_srli_si128(v, 4);
        out += 2;
    }
    if (n & 1)
        *out = uint16_t(_mm_cvtsi128_si32(v));
}

// Lanes j >= n of entry n are all ones: the pixels a tail of n (1-7) leaves as they are.
struct TailKeep {
    alignas(16) uint16_t m[8][8];
    constexpr TailKeep() : m()
    {
        for (int n = 0; n < 8; ++n)
            for (int j = 0; j < 8; ++j)
                m[n][j] = j >= n ? 0xFFFF : 0;
    }
    const uint16_t* operator[](int n) const { return m[n]; }
};
constexpr TailKeep kTailKeep;

// trunc(m * k / w) for spans of w <= 16 pixels starting at their left edge, m = |d| <= 31,
// k < 16, as bytes: one 16-byte row holds the quotients of a whole span (those with k >= w
// belong to no pixel of it). These are the same integers the lanes compute.
constexpr int kGouraudSmallMax = 16;
struct GouraudSmallQuotients {
    alignas(16) uint8_t q[kGouraudSmallMax + 1][32][16];
    constexpr GouraudSmallQuotients() : q()
    {
        for (int w = 1; w <= kGouraudSmallMax; ++w)
            for (int m = 0; m < 32; ++m)
                for (int k = 0; k < w; ++k)
                    q[w][m][k] = uint8_t(m * k / w);
    }
};
constexpr GouraudSmallQuotients kGouraudSmall;

// The sixteen pixels of such a span (k = 0-15) in two registers, as GouraudLanes::next8
// would give them.
__attribute__((always_inline)) inline void gouraud_small(int width, __m128i left, __m128i right, __m128i set16,
                                                         __m128i& first, __m128i& second)
{
    const __m128i d = _mm_sub_epi32(right, left);
    const __m128i sign = _mm_srai_epi32(d, 31);
    const __m128i mag = _mm_sub_epi32(_mm_xor_si128(d, sign), sign);
    const auto& rows = kGouraudSmall.q[width];
    const __m128i zero = _mm_setzero_si128();
    const __m128i base = gouraud_base(left, sign, set16);
    __m128i lo = base, hi = base;
    const auto channel = [&]<int c>() {
        constexpr int kSel = c * 0x55;
        const int m = _mm_cvtsi128_si32(_mm_shuffle_epi32(mag, kSel));
        const __m128i q = _mm_load_si128(reinterpret_cast<const __m128i*>(rows[m]));
        const __m128i neg = _mm_shuffle_epi32(sign, kSel);
        const __m128i ql = _mm_xor_si128(_mm_unpacklo_epi8(q, zero), neg);
        const __m128i qh = _mm_xor_si128(_mm_unpackhi_epi8(q, zero), neg);
        lo = _mm_add_epi16(lo, _mm_slli_epi16(ql, 5 * c));
        hi = _mm_add_epi16(hi, _mm_slli_epi16(qh, 5 * c));
    };
    channel.template operator()<0>();
    channel.template operator()<1>();
    channel.template operator()<2>();
    first = lo;
    second = hi;
}

// Stores the first n (1-8) pixels of v at out, within a row whose last column is end - 1:
// eight pixels read, merged and written back when all eight lie inside the row, with no
// branch on the count.
inline void store_upto8(uint16_t* out, const uint16_t* end, int n, __m128i v)
{
    if (n == 8) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
    } else if (out + 8 <= end) {
        __m128i* p = reinterpret_cast<__m128i*>(out);
        const __m128i keep = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kTailKeep[n]));
        _mm_storeu_si128(p, _mm_or_si128(_mm_and_si128(_mm_loadu_si128(p), keep), _mm_andnot_si128(keep, v)));
    } else {
        store_partial8(out, n, v);
    }
}

template <int B, bool C>
bool gouraud_span_lanes(uint16_t* row, int row_width, int a, int b, int xl, int width, __m128i left, __m128i right,
                        uint16_t set)
{
    const int n = b - a;
    uint16_t* out = row + a;
    if constexpr (B < 0 && !C) {
        const uint16_t* end = row + row_width;
        const __m128i set16 = _mm_set1_epi16(int16_t(set));
        if (width <= kGouraudSmallMax && a == xl) {
            // A short span from its left edge (n <= width <= 16).
            __m128i first, second;
            gouraud_small(width, left, right, set16, first, second);
            store_upto8(out, end, std::min(n, 8), first);
            if (n > 8)
                store_upto8(out + 8, end, n - 8, second);
            return true;
        }
        GouraudLanes lanes(a - xl, width, left, right, set16);
        int i = 0;
        for (; i + 8 <= n; i += 8)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), lanes.next8());
        if (i < n)
            store_upto8(out + i, end, n - i, lanes.next8());
        return n > 0;
    } else {
        GouraudLanes lanes(a - xl, width, left, right, _mm_setzero_si128());
        constexpr int kChunk = 64;
        alignas(16) uint16_t colours[kChunk];
        bool wrote = false;
        for (int i = 0; i < n; i += kChunk) {
            const int m = std::min(kChunk, n - i);
            for (int j = 0; j < m; j += 8)
                _mm_store_si128(reinterpret_cast<__m128i*>(colours + j), lanes.next8());
            for (int j = 0; j < m; ++j)
                wrote |= put_px<B, C>(out + i + j, colours[j], set);
        }
        return wrote;
    }
}

// Spans too wide for the 32-bit lanes (only from vertices far outside any target).
template <int B, bool C>
[[gnu::noinline]] bool gouraud_span_wide(uint16_t* row, int a, int b, int xl, int width, __m128i left_v,
                                         __m128i right_v, uint16_t set)
{
    alignas(16) int left[4], right[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(left), left_v);
    _mm_store_si128(reinterpret_cast<__m128i*>(right), right_v);
    if (width <= 11770)
        return gouraud_span_fixed<B, C, uint64_t, 32>(row, a, b, xl, width, left, right, set);
    RatioStep sr(right[0] - left[0], width, a - xl);
    RatioStep sg(right[1] - left[1], width, a - xl);
    RatioStep sb(right[2] - left[2], width, a - xl);
    bool wrote = false;
    for (int x = a; x < b; ++x) {
        const int r = std::clamp(left[0] + int(sr.value()), 0, 31);
        const int g = std::clamp(left[1] + int(sg.value()), 0, 31);
        const int bl = std::clamp(left[2] + int(sb.value()), 0, 31);
        wrote |= put_px<B, C>(row + x, uint16_t(r | (g << 5) | (bl << 10)), set);
        sr.next();
        sg.next();
        sb.next();
    }
    return wrote;
}

template <int B, bool C>
bool gouraud_span(uint16_t* row, int row_width, int a, int b, int xl, int width, __m128i left, __m128i right,
                  uint16_t set)
{
    if (width <= kGouraudLanesMaxWidth) [[likely]]
        return gouraud_span_lanes<B, C>(row, row_width, a, b, xl, width, left, right, set);
    return gouraud_span_wide<B, C>(row, a, b, xl, width, left, right, set);
}

// trunc(d * k / w) for spans of w <= 16 pixels, d = -31 .. 31, k < 16, as signed bytes: row
// (w, d) holds a whole span's quotients (those with k >= w belong to no pixel of it), so one
// widening load gives a channel's sixteen pixels. A span clipped on the left reads its row
// from k0 = a - xl on; the padding keeps that read of the last row inside the table. These
// are the same integers the lanes and the 8-bit table give.
struct GouraudSmallSigned {
    alignas(64) int8_t q[kGouraudSmallMax + 1][63][16];
    int8_t pad[16];
    constexpr GouraudSmallSigned() : q(), pad()
    {
        for (int w = 1; w <= kGouraudSmallMax; ++w)
            for (int d = -31; d <= 31; ++d)
                for (int k = 0; k < w; ++k)
                    q[w][d + 31][k] = int8_t(d * k / w);
    }
};
constexpr GouraudSmallSigned kGouraudSigned;

// Lanes 0 .. n - 1 of sixteen 16-bit lanes, for n = 0 .. 16 (a row's first half serves
// eight lanes).
struct FirstLanes16 {
    alignas(32) uint16_t m[17][16];
    constexpr FirstLanes16() : m()
    {
        for (int n = 0; n <= 16; ++n)
            for (int j = 0; j < 16; ++j)
                m[n][j] = j < n ? 0xFFFF : 0;
    }
};
constexpr FirstLanes16 kFirstLanes16;

// The set-up of eight consecutive rows of a Gouraud triangle, one row to a lane: the span's
// clipped first column a, its pixel count n (0 or less: nothing drawn), its left end xl and
// width w = xr - xl, the end channels, and for spans of up to 16 pixels the colour they
// start from (the left channels at their bit positions, plus the set-mask bit) and each
// channel's byte offset into kGouraudSigned (row (w, d), from k0 = a - xl on).
struct GouraudRowLanes {
    alignas(32) int32_t a[8], n[8], xl[8], w[8], base[8];
    alignas(32) int32_t off[3][8];
    alignas(32) int32_t left[3][8], right[3][8];
};

// The per-triangle set-up: the edges as in walk_triangle, each edge's start channels and
// their float differences along it (as raster_gouraud_triangle's start and delta), the
// middle row, the row range and the columns [clip_lo, clip_hi) of clip_cols.
struct GouraudTriLanes {
    EdgeLanes long_x, up_x, low_x;
    __m256i y_mid, y_end, long_ya, up_ya, low_ya, clip_lo, clip_hi, set;
    __m256 long_fdy, up_fdy, low_fdy;
    __m256i long_c[3], low_c[3]; // the upper edge starts where the long one does
    __m256 long_d[3], up_d[3], low_d[3];
    int y0, y1;
};

// The triangle set-up of walk_triangle (the same vertex order, edges and row range), written
// out for the vector path. False when no row is drawn.
__attribute__((target("avx2"), always_inline)) inline bool gouraud_tri_lanes(const SwRasterTarget& t, const int xs[3],
                                                                              const int ys[3], const int ch[3][3],
                                                                              uint16_t set, GouraudTriLanes& tl)
{
    int order[3];
    if (!vertex_order(xs, ys, order))
        return false;
    const int top = order[0], mid = order[1], bot = order[2];
    if (ys[top] == ys[bot])
        return false;
    clip_rows(t, ys[top], ys[bot], tl.y0, tl.y1);
    if (tl.y0 >= tl.y1)
        return false;
    const Edge long_edge = make_edge(xs[top], ys[top], xs[bot], ys[bot]);
    const Edge upper = make_edge(xs[top], ys[top], xs[mid], ys[mid]);
    const Edge lower = make_edge(xs[mid], ys[mid], xs[bot], ys[bot]);
    for (int c = 0; c < 3; ++c) {
        tl.long_c[c] = _mm256_set1_epi32(ch[top][c]);
        tl.low_c[c] = _mm256_set1_epi32(ch[mid][c]);
        tl.long_d[c] = _mm256_set1_ps(float(ch[bot][c] - ch[top][c]));
        tl.up_d[c] = _mm256_set1_ps(float(ch[mid][c] - ch[top][c]));
        tl.low_d[c] = _mm256_set1_ps(float(ch[bot][c] - ch[mid][c]));
    }
    tl.long_x = edge_lanes(long_edge, tl.y0);
    tl.up_x = edge_lanes(upper, tl.y0);
    tl.low_x = edge_lanes(lower, tl.y0);
    tl.y_mid = _mm256_set1_epi32(ys[mid]);
    tl.y_end = _mm256_set1_epi32(tl.y1);
    tl.long_ya = _mm256_set1_epi32(long_edge.ya);
    tl.up_ya = _mm256_set1_epi32(upper.ya);
    tl.low_ya = _mm256_set1_epi32(lower.ya);
    tl.long_fdy = _mm256_set1_ps(long_edge.fdy);
    tl.up_fdy = _mm256_set1_ps(upper.fdy);
    tl.low_fdy = _mm256_set1_ps(lower.fdy);
    tl.clip_lo = _mm256_set1_epi32(std::max(t.clip_x1, 0));
    tl.clip_hi = _mm256_set1_epi32(int(std::min<int64_t>(int64_t(t.clip_x2) + 1, t.width)));
    tl.set = _mm256_set1_epi32(set);
    return true;
}

// Rows by .. by + 7 into rl: x_at and t_at of both edges, the edge channels
// c_a + int(float(c_b - c_a) * t), the span's ends and clipped columns, lane by lane the same
// operations as walk_triangle and raster_gouraud_triangle's row. Returns the mask of the
// rows drawn. Lanes of rows past the triangle (or of an edge no row uses, whose dy may be
// 0) are computed and dropped.
__attribute__((target("avx2"), always_inline)) inline unsigned gouraud_row_lanes8(GouraudTriLanes& tl, int by,
                                                                                   GouraudRowLanes& rl)
{
    const __m256i y = _mm256_add_epi32(_mm256_set1_epi32(by), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    const __m256i above = _mm256_cmpgt_epi32(tl.y_mid, y); // the short edge is the upper one
    const __m256 above_ps = _mm256_castsi256_ps(above);
    const __m256i x_long = edge_x8(tl.long_x);
    const __m256i x_up = edge_x8(tl.up_x);
    const __m256i x_low = edge_x8(tl.low_x);
    const __m256i x_short = _mm256_blendv_epi8(x_low, x_up, above);
    const __m256 t_long = _mm256_div_ps(_mm256_cvtepi32_ps(_mm256_sub_epi32(y, tl.long_ya)), tl.long_fdy);
    const __m256 t_short =
        _mm256_div_ps(_mm256_cvtepi32_ps(_mm256_sub_epi32(y, _mm256_blendv_epi8(tl.low_ya, tl.up_ya, above))),
                      _mm256_blendv_ps(tl.low_fdy, tl.up_fdy, above_ps));
    const __m256i long_left = _mm256_cmpgt_epi32(x_short, x_long);
    const __m256i xl = _mm256_min_epi32(x_long, x_short), xr = _mm256_max_epi32(x_long, x_short);
    const __m256i w = _mm256_sub_epi32(xr, xl);
    const __m256i a = _mm256_max_epi32(xl, tl.clip_lo);
    const __m256i n = _mm256_sub_epi32(_mm256_min_epi32(xr, tl.clip_hi), a);
    // Byte offset of row (w, d) of kGouraudSigned from k0 on, less d: (w * 63 + 31) * 16 + k0.
    const __m256i row_off = _mm256_add_epi32(
        _mm256_slli_epi32(_mm256_add_epi32(_mm256_mullo_epi32(w, _mm256_set1_epi32(63)), _mm256_set1_epi32(31)), 4),
        _mm256_sub_epi32(a, xl));
    __m256i base = tl.set;
    for (int c = 0; c < 3; ++c) {
        const __m256i cl = _mm256_add_epi32(tl.long_c[c], _mm256_cvttps_epi32(_mm256_mul_ps(tl.long_d[c], t_long)));
        const __m256i cs = _mm256_add_epi32(
            _mm256_blendv_epi8(tl.low_c[c], tl.long_c[c], above),
            _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_blendv_ps(tl.low_d[c], tl.up_d[c], above_ps), t_short)));
        const __m256i left = _mm256_blendv_epi8(cs, cl, long_left);
        const __m256i right = _mm256_blendv_epi8(cl, cs, long_left);
        _mm256_store_si256(reinterpret_cast<__m256i*>(rl.left[c]), left);
        _mm256_store_si256(reinterpret_cast<__m256i*>(rl.right[c]), right);
        _mm256_store_si256(reinterpret_cast<__m256i*>(rl.off[c]),
                           _mm256_add_epi32(row_off, _mm256_slli_epi32(_mm256_sub_epi32(right, left), 4)));
        base = _mm256_add_epi32(base, _mm256_slli_epi32(left, 5 * c));
    }
    _mm256_store_si256(reinterpret_cast<__m256i*>(rl.a), a);
    _mm256_store_si256(reinterpret_cast<__m256i*>(rl.n), n);
    _mm256_store_si256(reinterpret_cast<__m256i*>(rl.xl), xl);
    _mm256_store_si256(reinterpret_cast<__m256i*>(rl.w), w);
    _mm256_store_si256(reinterpret_cast<__m256i*>(rl.base), base);
    const __m256i drawn = _mm256_and_si256(_mm256_cmpgt_epi32(n, _mm256_setzero_si256()), _mm256_cmpgt_epi32(tl.y_end, y));
    return unsigned(_mm256_movemask_ps(_mm256_castsi256_ps(drawn)));
}

// The sixteen pixels (k = k0 .. k0 + 15) of span i of rl, of up to 16 pixels: the start
// colour plus each channel's quotients at its bit position, in 16-bit lanes (modulo 2^16,
// where the whole value fits). Lanes past the span are never stored.
__attribute__((target("avx2"), always_inline)) inline __m256i gouraud_small16(const GouraudRowLanes& rl, int i)
{
    const int8_t* q = &kGouraudSigned.q[0][0][0];
    const __m256i q0 = _mm256_cvtepi8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q + rl.off[0][i])));
    const __m256i q1 = _mm256_cvtepi8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q + rl.off[1][i])));
    const __m256i q2 = _mm256_cvtepi8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q + rl.off[2][i])));
    const __m256i base = _mm256_set1_epi16(int16_t(rl.base[i]));
    return _mm256_add_epi16(_mm256_add_epi16(base, q0),
                            _mm256_add_epi16(_mm256_slli_epi16(q1, 5), _mm256_slli_epi16(q2, 10)));
}

// Span i of rl, wider than 16 pixels and at most kGouraudLanesMaxWidth: the 32-bit form of
// GouraudLanes sixteen pixels to a vector. Per channel the quotient of pixel k is
// (k * step) >> 27 with step = |d| * ceil(2^27 / w), its sign set by d's, summed at its bit
// position onto the start colour. The accumulators of the two halves hold pixels
// {0-3, 8-11} and {4-7, 12-15} of each group, so that packing them gives the pixels in order.
// Stores every group but the last, which it returns with its start in done (1 to 16 pixels
// remain).
__attribute__((target("avx2"), always_inline)) inline __m256i gouraud_wide16(uint16_t* out, const GouraudRowLanes& rl,
                                                                              int i, int& done)
{
    const uint32_t recip = gouraud_recip(rl.w[i]);
    const __m256i k0 = _mm256_set1_epi32(rl.a[i] - rl.xl[i]);
    const __m256i ka = _mm256_add_epi32(k0, _mm256_setr_epi32(0, 1, 2, 3, 8, 9, 10, 11));
    const __m256i kb = _mm256_add_epi32(k0, _mm256_setr_epi32(4, 5, 6, 7, 12, 13, 14, 15));
    __m256i acc_a[3], acc_b[3], step16[3], sgn[3];
    for (int c = 0; c < 3; ++c) {
        const int d = rl.right[c][i] - rl.left[c][i];
        const __m256i step = _mm256_set1_epi32(int(uint32_t(d < 0 ? -d : d) * recip));
        acc_a[c] = _mm256_mullo_epi32(step, ka);
        acc_b[c] = _mm256_mullo_epi32(step, kb);
        step16[c] = _mm256_slli_epi32(step, 4);
        sgn[c] = _mm256_set1_epi16(int16_t(d));
    }
    const __m256i base = _mm256_set1_epi16(int16_t(rl.base[i]));
    const int n = rl.n[i];
    int j = 0;
    for (;;) {
        __m256i v = base;
        for (int c = 0; c < 3; ++c) {
            const __m256i q = _mm256_sign_epi16(
                _mm256_packs_epi32(_mm256_srli_epi32(acc_a[c], 27), _mm256_srli_epi32(acc_b[c], 27)), sgn[c]);
            v = _mm256_add_epi16(v, _mm256_slli_epi16(q, 5 * c));
            acc_a[c] = _mm256_add_epi32(acc_a[c], step16[c]);
            acc_b[c] = _mm256_add_epi32(acc_b[c], step16[c]);
        }
        if (n - j <= 16) {
            done = j;
            return v;
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + j), v);
        j += 16;
    }
}

// A span wider than the 32-bit lanes take: the general lanes of gouraud_span.
inline void gouraud_row_wide(uint16_t* row, int row_width, const GouraudRowLanes& rl, int i, uint16_t set)
{
    const __m128i left = _mm_setr_epi32(rl.left[0][i], rl.left[1][i], rl.left[2][i], 0);
    const __m128i right = _mm_setr_epi32(rl.right[0][i], rl.right[1][i], rl.right[2][i], 0);
    gouraud_span<-1, false>(row, row_width, rl.a[i], rl.a[i] + rl.n[i], rl.xl[i], rl.w[i], left, right, set);
}

// The store of a span of up to 16 pixels without AVX-512: the sixteen pixels read, merged and
// written back where they lie inside the target row, stored in pieces where they do not.
__attribute__((target("avx2"), always_inline)) inline void gouraud_store16_avx2(uint16_t* row, int row_width, int a,
                                                                                int n, __m256i v)
{
    uint16_t* out = row + a;
    if (a + 16 <= row_width) {
        __m256i* p = reinterpret_cast<__m256i*>(out);
        const __m256i take = _mm256_load_si256(reinterpret_cast<const __m256i*>(kFirstLanes16.m[n]));
        _mm256_storeu_si256(p, _mm256_blendv_epi8(_mm256_loadu_si256(p), v, take));
    } else {
        store_upto8(out, row + row_width, std::min(n, 8), _mm256_castsi256_si128(v));
        if (n > 8)
            store_upto8(out + 8, row + row_width, n - 8, _mm256_extracti128_si256(v, 1));
    }
}

// An opaque, unchecked Gouraud triangle with the rows' set-up eight rows to a vector and each
// span of up to 16 pixels one vector of sixteen pixels, stored by STORE16(row, a, n, v). The
// same loop for both instruction sets (a template would not carry them).
#define SW_GOURAUD_TRIANGLE_LANES(STORE16)                                                      \
    GouraudTriLanes tl;                                                                         \
    if (!gouraud_tri_lanes(t, xs, ys, ch, set, tl))                                             \
        return;                                                                                 \
    /* Whether rows are noted as dirty at all, asked once: nothing in a draw changes it. */  \
    const bool mark = is_vram(t) && g_psx_vram_dirty_tracking != 0;                             \
    /* In locals: the vector stores might alias the target record, as far as GCC knows. */    \
    uint16_t* const pixels = t.pixels;                                                          \
    const size_t width = size_t(t.width);                                                       \
    GouraudRowLanes rl;                                                                         \
    for (int by = tl.y0; by < tl.y1; by += 8) {                                                 \
        unsigned drawn = gouraud_row_lanes8(tl, by, rl);                                        \
        while (drawn) {                                                                         \
            const int i = __builtin_ctz(drawn);                                                 \
            drawn &= drawn - 1;                                                                 \
            const int y = by + i;                                                               \
            uint16_t* row = pixels + size_t(y) * width;                                         \
            if (rl.w[i] <= kGouraudSmallMax) {                                                  \
                STORE16(row, rl.a[i], rl.n[i], gouraud_small16(rl, i));                         \
            } else if (rl.w[i] <= kGouraudLanesMaxWidth) {                                      \
                int done;                                                                       \
                const __m256i last = gouraud_wide16(row + rl.a[i], rl, i, done);                \
                STORE16(row, rl.a[i] + done, rl.n[i] - done, last);                             \
            } else {                                                                            \
                gouraud_row_wide(row, t.width, rl, i, set);                                     \
            }                                                                                   \
            if (mark)                                                                           \
                gpu_vram_dirty_note_row(y);                                                     \
        }                                                                                       \
    }

__attribute__((target("avx2"))) void gouraud_triangle_avx2(const SwRasterTarget& t, const int xs[3], const int ys[3],
                                                           const int ch[3][3], uint16_t set)
{
#define SW_STORE16(row, a, n, v) gouraud_store16_avx2(row, int(width), a, n, v)
    SW_GOURAUD_TRIANGLE_LANES(SW_STORE16)
#undef SW_STORE16
}

#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
// With AVX-512 the store is one masked store of the span's pixels.
__attribute__((target("avx2,bmi2,avx512f,avx512bw,avx512vl"))) void gouraud_triangle_avx512(const SwRasterTarget& t,
                                                                                       const int xs[3],
                                                                                       const int ys[3],
                                                                                       const int ch[3][3],
                                                                                       uint16_t set)
{
#define SW_STORE16(row, a, n, v) _mm256_mask_storeu_epi16((row) + (a), __mmask16(_bzhi_u32(0xFFFFu, unsigned(n))), (v))
    SW_GOURAUD_TRIANGLE_LANES(SW_STORE16)
#undef SW_STORE16
}
#pragma GCC diagnostic pop
#undef SW_GOURAUD_TRIANGLE_LANES

} // namespace

void sw::raster_gouraud_triangle(const SwRasterTarget& t, int x0, int y0, uint16_t c0, int x1,
                                 int y1, uint16_t c1, int x2, int y2, uint16_t c2)
{
    const int xs[3] = {x0, x1, x2}, ys[3] = {y0, y1, y2};
    const int ch[3][3] = {{c0 & 31, (c0 >> 5) & 31, (c0 >> 10) & 31},
                          {c1 & 31, (c1 >> 5) & 31, (c1 >> 10) & 31},
                          {c2 & 31, (c2 >> 5) & 31, (c2 >> 10) & 31}};
    const uint16_t set = set_bit();
    if (!g_state.semi_trans_enabled && !g_state.mask_check_bit && has_avx2()) {
        if (has_avx512())
            gouraud_triangle_avx512(t, xs, ys, ch, set);
        else
            gouraud_triangle_avx2(t, xs, ys, ch, set);
        return;
    }
    const bool mark = is_vram(t);
    // Start and float difference of the channels along each vertex pair, in lanes.
    __m128i start[3];
    __m128 delta[3][3];
    for (int a = 0; a < 3; ++a) {
        start[a] = _mm_setr_epi32(ch[a][0], ch[a][1], ch[a][2], 0);
        for (int b = 0; b < 3; ++b)
            delta[a][b] = _mm_setr_ps(float(ch[b][0] - ch[a][0]), float(ch[b][1] - ch[a][1]),
                                      float(ch[b][2] - ch[a][2]), 0.0f);
    }
    with_pixel_mode([&]<int B, bool C>() {
        walk_triangle(t, xs, ys, [&](const TriRow& r) {
            if (r.x_long == r.x_short)
                return;
            // The channels on each edge are truncated to whole values first:
            // c_a + int(float(c_b - c_a) * t), lane by lane.
            const __m128i cl = _mm_add_epi32(
                start[r.long_a], _mm_cvttps_epi32(_mm_mul_ps(delta[r.long_a][r.long_b], _mm_set1_ps(r.t_long()))));
            const __m128i cs = _mm_add_epi32(start[r.short_a], _mm_cvttps_epi32(_mm_mul_ps(
                                                                    delta[r.short_a][r.short_b], _mm_set1_ps(r.t_short()))));
            const bool long_left = r.x_long < r.x_short;
            const int xl = long_left ? r.x_long : r.x_short;
            const int xr = long_left ? r.x_short : r.x_long;
            const __m128i left = long_left ? cl : cs;
            const __m128i right = long_left ? cs : cl;
            int a, b;
            clip_cols(t, xl, xr, a, b);
            if (a >= b)
                return;
            const bool wrote = gouraud_span<B, C>(target_row(t, r.y), t.width, a, b, xl, xr - xl, left, right, set);
            if (mark && wrote)
                gpu_vram_dirty_note_row(r.y);
        });
    });
}

namespace {

// Per-vertex attributes of a textured triangle, interpolated in float along the edges
// and across the span.
enum Attr { A_U, A_V, A_Q, A_UQ, A_VQ, A_R, A_G, A_B, A_COUNT };

struct TexTriangle {
    int xs[3], ys[3];
    float attr[3][A_COUNT];
    bool perspective;
    bool shaded;
    uint16_t tpage, clut_x, clut_y;
    Modulation modulation; // flat modulation, or only .raw for shaded triangles
};

// The usual triangle's record for the vector paths that store its pixels: positions, u and v
// only (raw, flat-lit, affine), filled straight from the draw's arguments.
struct TexVerts {
    int xs[3], ys[3];
    float u[3], v[3];
    static constexpr Modulation modulation{true, 16, 16, 16};
};

inline float vertex_u(const TexTriangle& tri, int i)
{
    return tri.attr[i][A_U];
}

inline float vertex_v(const TexTriangle& tri, int i)
{
    return tri.attr[i][A_V];
}

inline float vertex_u(const TexVerts& tri, int i)
{
    return tri.u[i];
}

inline float vertex_v(const TexVerts& tri, int i)
{
    return tri.v[i];
}

constexpr int kSpanBatch = 64;

// Texture coordinates (and shaded modulation) of up to kSpanBatch pixels of a span.
struct SpanBatch {
    int u[kSpanBatch], v[kSpanBatch];
    float fu[kSpanBatch], fv[kSpanBatch];
    int mr[kSpanBatch], mg[kSpanBatch], mb[kSpanBatch];
};

// Fills the batch for pixels x0 .. x0 + n - 1 of a span starting at xl; every pixel is
// computed as s = (x - xl) / den and a = left + (right - left) * s.
template <bool Perspective, bool Shaded, bool Filtered, bool WithV = true>
void span_coords(SpanBatch& out, const float* left, const float* diff, int xl, float den, int x0,
                 int n, float offset)
{
    for (int i = 0; i < n; ++i) {
        const float s = float(x0 + i - xl) / den;
        float u = left[A_U] + diff[A_U] * s;
        float v = WithV ? left[A_V] + diff[A_V] * s : 0.0f;
        if constexpr (Perspective) {
            const float q = left[A_Q] + diff[A_Q] * s;
            const float uq = left[A_UQ] + diff[A_UQ] * s;
            const float vq = left[A_VQ] + diff[A_VQ] * s;
            if (q > 1e-12f) {
                u = uq / q;
                v = vq / q;
            }
        }
        if constexpr (Filtered) {
            out.fu[i] = u + offset;
            out.fv[i] = v + offset;
        } else {
            out.u[i] = trunc_to_int(u) & 255;
            if constexpr (WithV)
                out.v[i] = trunc_to_int(v) & 255;
        }
        if constexpr (Shaded) {
            out.mr[i] = std::clamp(trunc_to_int(left[A_R] + diff[A_R] * s), 0, 31);
            out.mg[i] = std::clamp(trunc_to_int(left[A_G] + diff[A_G] * s), 0, 31);
            out.mb[i] = std::clamp(trunc_to_int(left[A_B] + diff[A_B] * s), 0, 31);
        }
    }
}

using SpanCoordsFn = void (*)(SpanBatch&, const float*, const float*, int, float, int, int, float);

SpanCoordsFn span_coords_for(bool perspective, bool shaded, bool filtered)
{
    static constexpr SpanCoordsFn table[8] = {
        span_coords<false, false, false>, span_coords<false, false, true>, span_coords<false, true, false>,
        span_coords<false, true, true>,   span_coords<true, false, false>, span_coords<true, false, true>,
        span_coords<true, true, false>,   span_coords<true, true, true>,
    };
    return table[(perspective ? 4 : 0) | (shaded ? 2 : 0) | (filtered ? 1 : 0)];
}

// The same for an affine span whose v does not change (u only).
SpanCoordsFn span_coords_u_for(bool shaded)
{
    return shaded ? span_coords<false, true, false, false> : span_coords<false, false, false, false>;
}

// The 4-bit texels of n pixels (n at most kSpanBatch) from their texture word addresses and
// multipliers 2^(12 - 4 (u & 3)): (word * multiplier) mod 2^16 has the pixel's nibble in its
// top four bits, and two byte shuffles look eight indices up in the 16-entry palette held
// as its low and high bytes. Writes whole groups of eight: out has room for kSpanBatch, and
// where[] is valid up to n rounded up to eight. Integer work only, so the texels are those
// of the scalar lookup.
__attribute__((target("ssse3"))) void palette4_texels_ssse3(const uint16_t* vram, const int32_t* where,
                                                            const int32_t* mult, int n, const uint16_t* clut,
                                                            uint16_t* out)
{
    const __m128i c0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(clut));
    const __m128i c1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(clut + 8));
    const __m128i low_byte = _mm_set1_epi16(0xFF);
    const __m128i table_lo = _mm_packus_epi16(_mm_and_si128(c0, low_byte), _mm_and_si128(c1, low_byte));
    const __m128i table_hi = _mm_packus_epi16(_mm_srli_epi16(c0, 8), _mm_srli_epi16(c1, 8));
    for (int i = 0; i < n; i += 8) {
        const int32_t* w = where + i;
        const __m128i words = _mm_setr_epi16(int16_t(vram[w[0]]), int16_t(vram[w[1]]), int16_t(vram[w[2]]),
                                             int16_t(vram[w[3]]), int16_t(vram[w[4]]), int16_t(vram[w[5]]),
                                             int16_t(vram[w[6]]), int16_t(vram[w[7]]));
        const __m128i m = _mm_packs_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(mult + i)),
                                          _mm_load_si128(reinterpret_cast<const __m128i*>(mult + i + 4)));
        const __m128i index = _mm_srli_epi16(_mm_mullo_epi16(words, m), 12);
        const __m128i index8 = _mm_packus_epi16(index, index);
        const __m128i texels =
            _mm_unpacklo_epi8(_mm_shuffle_epi8(table_lo, index8), _mm_shuffle_epi8(table_hi, index8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), texels);
    }
}

// Texels of pixels x0 .. x0 + n - 1 (n at most kSpanBatch) of an affine span in a plain
// source (see tex_plain), four pixels to a vector: the same IEEE operations as
// span_coords, s = (x - xl) / den then left + diff * s, and the same texel addresses as
// fetch_plain. The clamp keeps what trunc_to_int gives after the AND with 255. With ConstV
// the span reads one texture row, v.
//
// With Palette4 (4-bit texels, SSSE3) the lookup is palette4_texels_ssse3's, fed with the
// multipliers instead of the shifts.
template <int Depth, bool ConstV, bool Palette4 = false>
void affine_texels(const TexSource& src, const float* left, const float* diff, int xl, float den, int x0, int n,
                   int const_v, uint16_t* out)
{
    alignas(16) int32_t where[kSpanBatch];
    alignas(16) int32_t shift[kSpanBatch];
    const __m128 lu = _mm_set1_ps(left[A_U]), du = _mm_set1_ps(diff[A_U]);
    const __m128 lv = _mm_set1_ps(left[A_V]), dv = _mm_set1_ps(diff[A_V]);
    const __m128 vden = _mm_set1_ps(den);
    const __m128 hi = _mm_set1_ps(1073741824.0f), lo = _mm_set1_ps(-1073741824.0f);
    const __m128i m255 = _mm_set1_epi32(255), wrap_x = _mm_set1_epi32(kWrapX);
    const __m128i base = _mm_set1_epi32(src.base_x);
    const __m128i page_y = _mm_set1_epi32(src.page_y);
    const __m128i row_const = _mm_set1_epi32((const_v + src.page_y) * kGpuVramWidth);
    const __m128i four = _mm_set1_epi32(4);
    __m128i k = _mm_add_epi32(_mm_set1_epi32(x0 - xl), _mm_setr_epi32(0, 1, 2, 3));
    for (int i = 0; i < n; i += 4) {
        const __m128 sv = _mm_div_ps(_mm_cvtepi32_ps(k), vden);
        k = _mm_add_epi32(k, four);
        const __m128 u = _mm_min_ps(_mm_max_ps(_mm_add_ps(lu, _mm_mul_ps(du, sv)), lo), hi);
        const __m128i iu = _mm_and_si128(_mm_cvttps_epi32(u), m255);
        __m128i col, sh = _mm_setzero_si128();
        if constexpr (Depth == 0) {
            col = _mm_and_si128(_mm_add_epi32(base, _mm_srli_epi32(iu, 2)), wrap_x);
            sh = _mm_slli_epi32(_mm_and_si128(iu, _mm_set1_epi32(3)), 2);
            if constexpr (Palette4) {
                // 2^(12 - shift), built as the float of that power and converted back.
                sh = _mm_cvttps_epi32(_mm_castsi128_ps(_mm_slli_epi32(_mm_sub_epi32(_mm_set1_epi32(127 + 12), sh), 23)));
            }
        } else if constexpr (Depth == 1) {
            col = _mm_and_si128(_mm_add_epi32(base, _mm_srli_epi32(iu, 1)), wrap_x);
            sh = _mm_slli_epi32(_mm_and_si128(iu, _mm_set1_epi32(1)), 3);
        } else {
            col = _mm_and_si128(_mm_add_epi32(base, iu), wrap_x);
        }
        __m128i row;
        if constexpr (ConstV) {
            row = row_const;
        } else {
            const __m128 v = _mm_min_ps(_mm_max_ps(_mm_add_ps(lv, _mm_mul_ps(dv, sv)), lo), hi);
            const __m128i iv = _mm_and_si128(_mm_cvttps_epi32(v), m255);
            row = _mm_slli_epi32(_mm_add_epi32(iv, page_y), 10);
        }
        _mm_store_si128(reinterpret_cast<__m128i*>(where + i), _mm_add_epi32(row, col));
        if constexpr (Depth < 2)
            _mm_store_si128(reinterpret_cast<__m128i*>(shift + i), sh);
    }
    const uint16_t* vram = src.vram;
    const uint16_t* clut = src.clut_row + src.clut_x;
    if constexpr (Depth == 0 && Palette4) {
        // Lanes past n up to the next multiple of eight read texture word 0.
        const int n4 = (n + 3) & ~3;
        if (n4 & 4)
            _mm_store_si128(reinterpret_cast<__m128i*>(where + n4), _mm_setzero_si128());
        palette4_texels_ssse3(vram, where, shift, n, clut, out);
        return;
    }
    for (int i = 0; i < n; ++i) {
        const unsigned word = vram[where[i]];
        if constexpr (Depth == 0)
            out[i] = clut[(word >> shift[i]) & 15];
        else if constexpr (Depth == 1)
            out[i] = clut[(word >> shift[i]) & 255];
        else
            out[i] = uint16_t(word);
    }
}

// Spans up to this wide take the fused loop.
constexpr int kFusedSpanMax = 16;

// The set-up of eight consecutive rows of flat_affine4_triangle, one row to a lane: the
// span's left end xl, its clipped first column a and pixel count n (0: nothing drawn), the
// divisor den and the left values and differences of u and v.
struct RowLanes {
    alignas(32) float lu[8], lv[8], du[8], dv[8], den[8];
    alignas(32) int32_t xl[8], a[8], n[8];
};

// The palette of flat_affine4_triangle as two tables of eight 32-bit entries, looked up by
// the nibble in lanes (entry nibble & 7 of the table that bit 3 picks). With Store, an
// entry holds the pixel value that an opaque unchecked raw write stores ((texel & 0x7FFF)
// | set) in its lower half and all ones in its upper half where the texel is 0
// (transparent); otherwise it holds the texel.
struct Palette4Lanes {
    __m256i low, high;
};

template <bool Store>
__attribute__((target("avx2"), always_inline)) inline Palette4Lanes palette4_lanes(const uint16_t* clut, uint16_t set)
{
    const __m256i e[2] = {_mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(clut))),
                          _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(clut + 8)))};
    __m256i out[2];
    for (int h = 0; h < 2; ++h) {
        if constexpr (Store) {
            const __m256i value = _mm256_or_si256(_mm256_and_si256(e[h], _mm256_set1_epi32(0x7FFF)), _mm256_set1_epi32(set));
            const __m256i clear = _mm256_slli_epi32(_mm256_cmpeq_epi32(e[h], _mm256_setzero_si256()), 16);
            out[h] = _mm256_or_si256(value, clear);
        } else {
            out[h] = e[h];
        }
    }
    return Palette4Lanes{out[0], out[1]};
}

// The texture page of flat_affine4_triangle as aligned 32-bit pairs of texture words:
// pair (v << 9) + u / 8 of pairs holds the word of texel (u, v). The word column base + u / 4
// never wraps (base is at most 960), so that pair is the one holding the word fetch_plain
// reads, and the odd word is u & 4. A vector's pairs that lie within a window of as many
// consecutive ones (eight, or sixteen with AVX-512; the usual case: neighbouring pixels
// read neighbouring texels) come from one load of the window, as far as it stays inside
// VRAM (its first pair at most window_limit); others from a gather. Either way no read
// passes the end of VRAM.
struct TexPairs {
    const int* pairs;
    int window_limit;
};

// u and v of eight pixels from their s = (x - xl) / den as span_coords computes them, the
// same IEEE operations lane by lane, and the texel's nibble (in bits 0-3, higher bits left
// as they are) from one variable shift of its pair by 4 (u & 7).
//
// With Bounded (every vertex's u and v within 2^20) u and v are not clamped to 2^30 as
// trunc_to_int does: a pixel of the span has s in [0, 1) and so u and v far inside that
// range, and the lanes past the span, never stored, may hold anything, as the conversion
// of a value out of range (INT_MIN) still gives a texel address in 0-255.
template <bool Bounded>
__attribute__((target("avx2"), always_inline)) inline __m256i nibbles8(__m256 s, __m256 lu, __m256 du, __m256 lv,
                                                                       __m256 dv, const TexPairs& tex)
{
    const __m256 hi = _mm256_set1_ps(1073741824.0f), lo = _mm256_set1_ps(-1073741824.0f);
    const __m256i m255 = _mm256_set1_epi32(255);
    __m256 u = _mm256_add_ps(lu, _mm256_mul_ps(du, s));
    __m256 v = _mm256_add_ps(lv, _mm256_mul_ps(dv, s));
    if constexpr (!Bounded) {
        u = _mm256_min_ps(_mm256_max_ps(u, lo), hi);
        v = _mm256_min_ps(_mm256_max_ps(v, lo), hi);
    }
    const __m256i iu = _mm256_cvttps_epi32(u);
    const __m256i iv = _mm256_cvttps_epi32(v);
    const __m256i pair = _mm256_add_epi32(_mm256_slli_epi32(_mm256_and_si256(iv, m255), 9),
                                          _mm256_srli_epi32(_mm256_and_si256(iu, m255), 3));
    // The window starts at the lower of the end lanes' pairs (u runs one way along a
    // span); every lane must then lie 0-7 pairs past it.
    const int first = std::min(_mm256_cvtsi256_si32(pair), _mm256_extract_epi32(pair, 7));
    const __m256i rel = _mm256_sub_epi32(pair, _mm256_set1_epi32(first));
    const __m256i past = _mm256_srli_epi32(rel, 3);
    const bool in_window = _mm256_testz_si256(past, past) != 0;
    const __m256i words =
        in_window && first <= tex.window_limit
            ? _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(tex.pairs + first)), rel)
            : _mm256_i32gather_epi32(tex.pairs, pair, 4);
    return _mm256_srlv_epi32(words, _mm256_slli_epi32(_mm256_and_si256(iu, _mm256_set1_epi32(7)), 2));
}

// The palette entries of eight nibbles: their lower halves in the lower 128 bits, their
// upper halves in the upper 128 bits.
__attribute__((target("avx2"), always_inline)) inline __m256i lookup8(__m256i nibble, const Palette4Lanes& pal)
{
    // vpermd reads index bits 0-2; bit 3, moved to the sign, picks the table.
    const __m256 entry = _mm256_blendv_ps(_mm256_castsi256_ps(_mm256_permutevar8x32_epi32(pal.low, nibble)),
                                          _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(pal.high, nibble)),
                                          _mm256_castsi256_ps(_mm256_slli_epi32(nibble, 28)));
    const __m256i halves = _mm256_shuffle_epi8(_mm256_castps_si256(entry),
                                               _mm256_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, 2, 3, 6, 7, 10, 11, 14, 15, 0,
                                                                1, 4, 5, 8, 9, 12, 13, 2, 3, 6, 7, 10, 11, 14, 15));
    return _mm256_permute4x64_epi64(halves, _MM_SHUFFLE(3, 1, 2, 0));
}

// Stores the first n (1-8) of eight pixels at p from a Store lookup: one read-modify-write
// of all eight, the pixels past n or under a transparent texel keeping what they had.
// Nonzero when any pixel was written.
__attribute__((target("avx2"), always_inline)) inline int store8(uint16_t* p, int n, __m256i looked_up)
{
    const __m128i keep = _mm_andnot_si128(_mm256_extracti128_si256(looked_up, 1),
                                          _mm_load_si128(reinterpret_cast<const __m128i*>(kFirstLanes16.m[n])));
    const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_blendv_epi8(old, _mm256_castsi256_si128(looked_up), keep));
    return _mm_movemask_epi8(keep);
}

// The first n of value[] stored at p where clear[] is 0; 1 when any was.
inline int store_unless_clear(uint16_t* p, int n, const uint16_t* value, const uint16_t* clear)
{
    int any = 0;
    for (int j = 0; j < n; ++j) {
        if (!clear[j]) {
            p[j] = value[j];
            any = 1;
        }
    }
    return any;
}

// The same pixel by pixel, touching only the first n.
__attribute__((target("avx2"), always_inline)) inline int store_upto8(uint16_t* p, int n, __m256i looked_up)
{
    alignas(16) uint16_t value[8], clear[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(value), _mm256_castsi256_si128(looked_up));
    _mm_store_si128(reinterpret_cast<__m128i*>(clear), _mm256_extracti128_si256(looked_up, 1));
    return store_unless_clear(p, n, value, clear);
}

// Writes the first n (1-8) of eight texels of a plain lookup as write_texels does (its
// portable form: eight are fewer than its vectors take; called directly, so that no path to
// them, reading 32 bytes of these 16, is left for the compiler to report).
template <int B, bool C>
__attribute__((target("avx2"), always_inline)) inline int write8(uint16_t* p, int n, __m256i looked_up,
                                                                 const Modulation& m, uint16_t set)
{
    alignas(16) uint16_t tx[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(tx), _mm256_castsi256_si128(looked_up));
    return write_texels_portable<B, C>(p, tx, n, m, set) ? 1 : 0;
}

// The span coordinates of row i of a RowLanes in eight lanes each.
struct SpanLanes {
    __m256 lu, lv, du, dv, den;
    __m256i k; // x - xl of the span's first eight pixels
};

__attribute__((target("avx2"), always_inline)) inline SpanLanes span_lanes(const RowLanes& rl, int i)
{
    return SpanLanes{_mm256_broadcast_ss(&rl.lu[i]),
                     _mm256_broadcast_ss(&rl.lv[i]),
                     _mm256_broadcast_ss(&rl.du[i]),
                     _mm256_broadcast_ss(&rl.dv[i]),
                     _mm256_broadcast_ss(&rl.den[i]),
                     _mm256_add_epi32(_mm256_set1_epi32(rl.a[i] - rl.xl[i]), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7))};
}

// Nibbles of pixels 8 g .. 8 g + 7 (g 0 or 1) of a span.
template <bool Bounded>
__attribute__((target("avx2"), always_inline)) inline __m256i span_nibbles8(const SpanLanes& sl, int g, const TexPairs& tex)
{
    const __m256 s = _mm256_div_ps(_mm256_cvtepi32_ps(_mm256_add_epi32(sl.k, _mm256_set1_epi32(8 * g))), sl.den);
    return nibbles8<Bounded>(s, sl.lu, sl.du, sl.lv, sl.dv, tex);
}

// Which of eight rows of a RowLanes read their whole span from one window of eight texture
// pairs in one texture row, and the window's first pair of each (as an index into the
// pairs, and as u / 8 within the row). That is a span along which v does not change
// (left + 0 * s is left) and whose two end pixels' u lie within one run of 256 (between
// multiples of 256) and at most eight pairs apart: u along a span is monotonic (every
// operation of its computation is), so every pixel's u & 255 lies between the ends', and
// its pair in the window. Bounded spans only (see nibbles8), so the ends' u are those of
// their pixels' lanes. Lanes of rows not drawn are left to the caller's mask.
struct RowWindows {
    alignas(32) int32_t first[8], first_u8[8];
    alignas(32) float k_first[8]; // x - xl of each span's first pixel
};

__attribute__((target("avx2"), always_inline)) inline unsigned row_windows8(const RowLanes& rl, const TexPairs& tex,
                                                                           RowWindows& w)
{
    const __m256 lu = _mm256_load_ps(rl.lu), du = _mm256_load_ps(rl.du), den = _mm256_load_ps(rl.den);
    const __m256i xl = _mm256_load_si256(reinterpret_cast<const __m256i*>(rl.xl));
    const __m256i a = _mm256_load_si256(reinterpret_cast<const __m256i*>(rl.a));
    const __m256i n = _mm256_load_si256(reinterpret_cast<const __m256i*>(rl.n));
    const __m256i m255 = _mm256_set1_epi32(255);
    const __m256i k_first = _mm256_sub_epi32(a, xl);
    const __m256i k_last = _mm256_add_epi32(k_first, _mm256_sub_epi32(n, _mm256_set1_epi32(1)));
    const __m256i u_first =
        _mm256_cvttps_epi32(_mm256_add_ps(lu, _mm256_mul_ps(du, _mm256_div_ps(_mm256_cvtepi32_ps(k_first), den))));
    const __m256i u_last =
        _mm256_cvttps_epi32(_mm256_add_ps(lu, _mm256_mul_ps(du, _mm256_div_ps(_mm256_cvtepi32_ps(k_last), den))));
    const __m256i const_v = _mm256_castps_si256(_mm256_cmp_ps(_mm256_load_ps(rl.dv), _mm256_setzero_ps(), _CMP_EQ_OQ));
    const __m256i one_run = _mm256_cmpeq_epi32(_mm256_srai_epi32(u_first, 8), _mm256_srai_epi32(u_last, 8));
    const __m256i lo8 = _mm256_srli_epi32(_mm256_min_epi32(_mm256_and_si256(u_first, m255), _mm256_and_si256(u_last, m255)), 3);
    const __m256i hi8 = _mm256_srli_epi32(_mm256_max_epi32(_mm256_and_si256(u_first, m255), _mm256_and_si256(u_last, m255)), 3);
    const __m256i v = _mm256_and_si256(_mm256_cvttps_epi32(_mm256_load_ps(rl.lv)), m255);
    const __m256i first = _mm256_add_epi32(_mm256_slli_epi32(v, 9), lo8);
    const __m256i fits = _mm256_and_si256(_mm256_cmpgt_epi32(_mm256_set1_epi32(8), _mm256_sub_epi32(hi8, lo8)),
                                          _mm256_cmpgt_epi32(_mm256_set1_epi32(tex.window_limit + 1), first));
    _mm256_store_si256(reinterpret_cast<__m256i*>(w.first), first);
    _mm256_store_si256(reinterpret_cast<__m256i*>(w.first_u8), lo8);
    _mm256_store_ps(w.k_first, _mm256_cvtepi32_ps(k_first));
    const __m256i ok = _mm256_and_si256(_mm256_and_si256(const_v, one_run), fits);
    return unsigned(_mm256_movemask_ps(_mm256_castsi256_ps(ok)));
}

// The 16-entry palette of a windowed span for byte shuffles, in both halves of a vector:
// the low and high bytes of each entry and, with Store, 0xFF where the texel is 0
// (transparent). With Store an entry is the value an opaque unchecked raw write stores
// ((texel & 0x7FFF) | set), otherwise the texel.
struct Palette4Bytes {
    __m256i lo, hi, clear;
};

template <bool Store>
__attribute__((target("avx2"), always_inline)) inline Palette4Bytes palette4_bytes(const uint16_t* clut, uint16_t set)
{
    __m128i c0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(clut));
    __m128i c1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(clut + 8));
    const __m128i zero = _mm_setzero_si128();
    const __m128i clear = _mm_packs_epi16(_mm_cmpeq_epi16(c0, zero), _mm_cmpeq_epi16(c1, zero));
    if constexpr (Store) {
        const __m128i keep = _mm_set1_epi16(0x7FFF), set16 = _mm_set1_epi16(int16_t(set));
        c0 = _mm_or_si128(_mm_and_si128(c0, keep), set16);
        c1 = _mm_or_si128(_mm_and_si128(c1, keep), set16);
    }
    const __m128i low_byte = _mm_set1_epi16(0xFF);
    const __m128i lo = _mm_packus_epi16(_mm_and_si128(c0, low_byte), _mm_and_si128(c1, low_byte));
    const __m128i hi = _mm_packus_epi16(_mm_srli_epi16(c0, 8), _mm_srli_epi16(c1, 8));
    return Palette4Bytes{_mm256_broadcastsi128_si256(lo), _mm256_broadcastsi128_si256(hi),
                         _mm256_broadcastsi128_si256(clear)};
}

// A windowed span's constants: its coordinates, x - xl of its first sixteen pixels as
// floats (the even ones and the odd ones) and its window of texture pairs, turned so that
// pair p lies in lane p & 7 (the window's eight pairs are consecutive, so their p & 7
// differ).
// The vpermd indices that turn a window whose first pair p0 has p0 & 7 = f so that pair p
// lies in lane p & 7: lane j takes loaded lane (j - f) & 7.
struct WindowTurns {
    alignas(32) int32_t m[8][8];
    constexpr WindowTurns() : m()
    {
        for (int f = 0; f < 8; ++f)
            for (int j = 0; j < 8; ++j)
                m[f][j] = (j - f) & 7;
    }
};
constexpr WindowTurns kWindowTurns;

struct WindowSpan {
    __m256 lu, du, den;
    __m256 k_even, k_odd;
    __m256i window;
};

__attribute__((target("avx2"), always_inline)) inline WindowSpan window_span(const RowLanes& rl, int i, const TexPairs& tex,
                                                                             const RowWindows& w)
{
    // Exact integers far below 2^24 (Bounded), so adding them in float is adding them.
    const __m256 k = _mm256_add_ps(_mm256_broadcast_ss(&w.k_first[i]), _mm256_setr_ps(0, 2, 4, 6, 8, 10, 12, 14));
    const __m256i loaded = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(tex.pairs + w.first[i]));
    const __m256i turn = _mm256_load_si256(reinterpret_cast<const __m256i*>(kWindowTurns.m[w.first_u8[i] & 7]));
    return WindowSpan{_mm256_broadcast_ss(&rl.lu[i]),
                      _mm256_broadcast_ss(&rl.du[i]),
                      _mm256_broadcast_ss(&rl.den[i]),
                      k,
                      _mm256_add_ps(k, _mm256_set1_ps(1.0f)),
                      _mm256_permutevar8x32_epi32(loaded, turn)};
}

// The nibbles (in bits 0-3, higher bits left as they are) of the pixels whose x - xl are
// the lanes of k (exact integers in float, as the conversion of span_nibbles8 gives them):
// u as span_nibbles8 computes it, its pair taken from the window by pair & 7 (vpermd reads
// bits 0-2 of each index; u & 255 changes none of bits 3-5).
__attribute__((target("avx2"), always_inline)) inline __m256i window_nibbles(const WindowSpan& ws, __m256 k)
{
    const __m256i iu = _mm256_cvttps_epi32(_mm256_add_ps(ws.lu, _mm256_mul_ps(ws.du, _mm256_div_ps(k, ws.den))));
    const __m256i words = _mm256_permutevar8x32_epi32(ws.window, _mm256_srli_epi32(iu, 3));
    return _mm256_srlv_epi32(words, _mm256_slli_epi32(_mm256_and_si256(iu, _mm256_set1_epi32(7)), 2));
}

// The palette indices of the next sixteen pixels of a windowed span (then ws.k_even and
// ws.k_odd move on sixteen), in order in sixteen 16-bit lanes, each index in both bytes of
// its lane: the even pixels' nibbles fill the lower halves of the 32-bit lanes and the odd
// ones' the upper halves.
__attribute__((target("avx2"), always_inline)) inline __m256i window_indices16(WindowSpan& ws)
{
    const __m256i even = window_nibbles(ws, ws.k_even);
    const __m256i odd = window_nibbles(ws, ws.k_odd);
    ws.k_even = _mm256_add_ps(ws.k_even, _mm256_set1_ps(16.0f));
    ws.k_odd = _mm256_add_ps(ws.k_odd, _mm256_set1_ps(16.0f));
    // The low byte of each 16-bit lane into both of its bytes, then the nibble alone.
    const __m256i both = _mm256_shuffle_epi8(_mm256_blend_epi16(even, _mm256_slli_epi32(odd, 16), 0xAA),
                                             _mm256_setr_epi8(0, 0, 2, 2, 4, 4, 6, 6, 8, 8, 10, 10, 12, 12, 14, 14, 0, 0, 2,
                                                              2, 4, 4, 6, 6, 8, 8, 10, 10, 12, 12, 14, 14));
    return _mm256_and_si256(both, _mm256_set1_epi8(15));
}

// The palette entries of sixteen such indices.
__attribute__((target("avx2"), always_inline)) inline __m256i palette_entries16(__m256i index, const Palette4Bytes& pal)
{
    return _mm256_blendv_epi8(_mm256_shuffle_epi8(pal.lo, index), _mm256_shuffle_epi8(pal.hi, index),
                              _mm256_set1_epi16(int16_t(0xFF00)));
}

// Stores the first n (1-16) of sixteen pixels at p opaque, unchecked and raw from their
// indices into a Store palette: one read-modify-write of all sixteen, the pixels past n or
// under a transparent texel keeping what they had. Nonzero when any pixel was written.
__attribute__((target("avx2"), always_inline)) inline int store16(uint16_t* p, int n, __m256i index, const Palette4Bytes& pal)
{
    __m256i keep = _mm256_shuffle_epi8(pal.clear, index);
    if (n < 16)
        keep = _mm256_or_si256(keep, _mm256_andnot_si256(_mm256_load_si256(reinterpret_cast<const __m256i*>(kFirstLanes16.m[n])),
                                                         _mm256_set1_epi16(-1)));
    const __m256i old = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm256_blendv_epi8(palette_entries16(index, pal), old, keep));
    return _mm256_movemask_epi8(keep) != -1;
}

// The same pixel by pixel, touching only the first n.
__attribute__((target("avx2"), always_inline)) inline int store_upto16(uint16_t* p, int n, __m256i index,
                                                                       const Palette4Bytes& pal)
{
    alignas(32) uint16_t value[16], clear[16];
    _mm256_store_si256(reinterpret_cast<__m256i*>(value), palette_entries16(index, pal));
    _mm256_store_si256(reinterpret_cast<__m256i*>(clear), _mm256_shuffle_epi8(pal.clear, index));
    return store_unless_clear(p, n, value, clear);
}

// Writes the first n (1-16) of sixteen texels at p with write_texels.
template <int B, bool C>
__attribute__((target("avx2"), always_inline)) inline int write16(uint16_t* p, int n, __m256i texels, const Modulation& m,
                                                                  uint16_t set)
{
    alignas(32) uint16_t tx[16];
    _mm256_store_si256(reinterpret_cast<__m256i*>(tx), texels);
    return write_texels<B, C>(p, tx, n, m, set) ? 1 : 0;
}

// fused_row_avx2 for a span that row_windows8 found in one window, sixteen pixels to a
// group; with Store the groups lying inside the target row by store16.
template <int B, bool C, bool Store>
__attribute__((target("avx2"), always_inline)) inline int window_row_avx2(uint16_t* row, int row_width, const RowLanes& rl,
                                                                          int i, const TexPairs& tex, const RowWindows& w,
                                                                          const Palette4Bytes& pal, const Modulation& m,
                                                                          uint16_t set)
{
    WindowSpan ws = window_span(rl, i, tex, w);
    const int a = rl.a[i], n = rl.n[i];
    int any = 0;
    for (int g = 0; 16 * g < n; ++g) {
        const __m256i index = window_indices16(ws);
        const int count = std::min(16, n - 16 * g);
        uint16_t* p = row + a + 16 * g;
        if (!Store)
            any |= write16<B, C>(p, count, palette_entries16(index, pal), m, set);
        else if (a + 16 * g + 16 <= row_width)
            any |= store16(p, count, index, pal);
        else
            any |= store_upto16(p, count, index, pal);
    }
    return any;
}

// Opaque, unchecked, raw windowed rows of a batch of eight (in rows) whose groups of
// sixteen lie inside the target row, each group stored by store16. With Mark, the rows
// written are noted dirty.
template <bool Mark>
__attribute__((target("avx2"), always_inline)) inline void window_rows(uint16_t* pixels, size_t width, int by,
                                                                       unsigned rows, const RowLanes& rl, const TexPairs& tex,
                                                                       const RowWindows& w, const Palette4Bytes& pal)
{
    unsigned wrote = 0;
    for (unsigned r = rows; r; r &= r - 1) {
        const int i = __builtin_ctz(r);
        WindowSpan ws = window_span(rl, i, tex, w);
        uint16_t* p = pixels + size_t(by + i) * width + rl.a[i];
        int any = 0;
        for (int g = rl.n[i]; g > 0; g -= 16, p += 16) {
            const __m256i index = window_indices16(ws);
            if constexpr (Mark)
                any |= store16(p, std::min(16, g), index, pal);
            else
                store16(p, std::min(16, g), index, pal);
        }
        if (Mark && any)
            wrote |= 1u << i;
    }
    for (; wrote; wrote &= wrote - 1)
        gpu_vram_dirty_note_row(by + __builtin_ctz(wrote));
}

// A fused span of flat_affine4_triangle that the two passes do not take (with Store, wider
// than kFusedSpanMax or near the row's end; otherwise at most kFusedSpanMax pixels), eight
// pixels to a group: with Store by store8 where the group's eight lie inside the target row
// and pixel by pixel where they do not, otherwise through write_texels. Nonzero when any
// pixel was written.
template <int B, bool C, bool Store, bool Bounded>
__attribute__((target("avx2"), always_inline)) inline int fused_row_avx2(uint16_t* row, int row_width, const RowLanes& rl,
                                                                         int i, const TexPairs& tex,
                                                                         const Palette4Lanes& pal, const Modulation& m,
                                                                         uint16_t set)
{
    const SpanLanes sl = span_lanes(rl, i);
    const int a = rl.a[i], n = rl.n[i];
    int any = 0;
    for (int g = 0; 8 * g < n; ++g) {
        const __m256i looked_up = lookup8(span_nibbles8<Bounded>(sl, g, tex), pal);
        const int count = std::min(8, n - 8 * g);
        if (Store)
            any |= a + 8 * g + 8 <= row_width ? store8(row + a + 8 * g, count, looked_up)
                                              : store_upto8(row + a + 8 * g, count, looked_up);
        else
            any |= write8<B, C>(row + a + 8 * g, count, looked_up, m, set);
    }
    return any;
}

// The per-triangle set-up of flat_affine4_triangle in lanes: the edges, the terms of
// edge_lerp (a and b - a) for u and v of each edge, the middle row, the row range and the
// columns [clip_lo, clip_hi) of clip_cols.
struct TriLanes {
    __m256 long_au, long_du, long_av, long_dv;
    __m256 up_du, up_dv; // the upper edge starts where the long one does
    __m256 low_au, low_du, low_av, low_dv;
    EdgeLanes long_x, up_x, low_x;
    __m256i y_mid, y_end, long_ya, up_ya, low_ya, clip_lo, clip_hi;
    __m256 long_fdy, up_fdy, low_fdy;
    int y0, y1;
};

// The triangle set-up of walk_triangle, written out here because a lambda would not carry
// the vector functions' instruction set: the same vertex order, edges and row range. False
// when no row is drawn.
template <class Tri>
__attribute__((target("avx2"), always_inline)) inline bool tri_lanes(const SwRasterTarget& t, const Tri& tri,
                                                                      TriLanes& tl)
{
    const int* xs = tri.xs;
    const int* ys = tri.ys;
    int order[3];
    if (!vertex_order(xs, ys, order))
        return false;
    const int top = order[0], mid = order[1], bot = order[2];
    if (ys[top] == ys[bot])
        return false;
    const Edge long_edge = make_edge(xs[top], ys[top], xs[bot], ys[bot]);
    const Edge upper = make_edge(xs[top], ys[top], xs[mid], ys[mid]);
    const Edge lower = make_edge(xs[mid], ys[mid], xs[bot], ys[bot]);
    clip_rows(t, ys[top], ys[bot], tl.y0, tl.y1);
    if (tl.y0 >= tl.y1)
        return false;
    const float ua = vertex_u(tri, top), um = vertex_u(tri, mid), ub = vertex_u(tri, bot);
    const float va = vertex_v(tri, top), vm = vertex_v(tri, mid), vb = vertex_v(tri, bot);
    tl.long_au = _mm256_set1_ps(ua);
    tl.long_du = _mm256_set1_ps(ub - ua);
    tl.long_av = _mm256_set1_ps(va);
    tl.long_dv = _mm256_set1_ps(vb - va);
    tl.up_du = _mm256_set1_ps(um - ua);
    tl.up_dv = _mm256_set1_ps(vm - va);
    tl.low_au = _mm256_set1_ps(um);
    tl.low_du = _mm256_set1_ps(ub - um);
    tl.low_av = _mm256_set1_ps(vm);
    tl.low_dv = _mm256_set1_ps(vb - vm);
    tl.long_x = edge_lanes(long_edge, tl.y0);
    tl.up_x = edge_lanes(upper, tl.y0);
    tl.low_x = edge_lanes(lower, tl.y0);
    tl.y_mid = _mm256_set1_epi32(ys[mid]);
    tl.y_end = _mm256_set1_epi32(tl.y1);
    tl.long_ya = _mm256_set1_epi32(long_edge.ya);
    tl.up_ya = _mm256_set1_epi32(upper.ya);
    tl.low_ya = _mm256_set1_epi32(lower.ya);
    tl.long_fdy = _mm256_set1_ps(long_edge.fdy);
    tl.up_fdy = _mm256_set1_ps(upper.fdy);
    tl.low_fdy = _mm256_set1_ps(lower.fdy);
    tl.clip_lo = _mm256_set1_epi32(std::max(t.clip_x1, 0));
    tl.clip_hi = _mm256_set1_epi32(int(std::min<int64_t>(int64_t(t.clip_x2) + 1, t.width)));
    return true;
}

// Rows by .. by + 7: their set-up into rl (x_at, t_at and edge_lerp of both edges, the span's
// left and diff, den, the clipped columns), and the mask of those drawn.
__attribute__((target("avx2"), always_inline)) inline unsigned row_lanes8(TriLanes& tl, int by, RowLanes& rl)
{
    const __m256i y = _mm256_add_epi32(_mm256_set1_epi32(by), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    const __m256i above = _mm256_cmpgt_epi32(tl.y_mid, y); // the short edge is the upper one
    const __m256 above_ps = _mm256_castsi256_ps(above);
    const __m256i x_long = edge_x8(tl.long_x);
    const __m256i x_up = edge_x8(tl.up_x);
    const __m256i x_low = edge_x8(tl.low_x);
    const __m256i x_short = _mm256_blendv_epi8(x_low, x_up, above);
    const __m256 t_long = _mm256_div_ps(_mm256_cvtepi32_ps(_mm256_sub_epi32(y, tl.long_ya)), tl.long_fdy);
    const __m256 t_short =
        _mm256_div_ps(_mm256_cvtepi32_ps(_mm256_sub_epi32(y, _mm256_blendv_epi8(tl.low_ya, tl.up_ya, above))),
                      _mm256_blendv_ps(tl.low_fdy, tl.up_fdy, above_ps));
    const __m256 u_long = _mm256_add_ps(tl.long_au, _mm256_mul_ps(tl.long_du, t_long));
    const __m256 v_long = _mm256_add_ps(tl.long_av, _mm256_mul_ps(tl.long_dv, t_long));
    const __m256 u_short = _mm256_add_ps(_mm256_blendv_ps(tl.low_au, tl.long_au, above_ps),
                                         _mm256_mul_ps(_mm256_blendv_ps(tl.low_du, tl.up_du, above_ps), t_short));
    const __m256 v_short = _mm256_add_ps(_mm256_blendv_ps(tl.low_av, tl.long_av, above_ps),
                                         _mm256_mul_ps(_mm256_blendv_ps(tl.low_dv, tl.up_dv, above_ps), t_short));
    const __m256 long_left = _mm256_castsi256_ps(_mm256_cmpgt_epi32(x_short, x_long));
    const __m256i xl = _mm256_min_epi32(x_long, x_short), xr = _mm256_max_epi32(x_long, x_short);
    const __m256 lu = _mm256_blendv_ps(u_short, u_long, long_left);
    const __m256 lv = _mm256_blendv_ps(v_short, v_long, long_left);
    const __m256 du = _mm256_sub_ps(_mm256_blendv_ps(u_long, u_short, long_left), lu);
    const __m256 dv = _mm256_sub_ps(_mm256_blendv_ps(v_long, v_short, long_left), lv);
    const __m256 den = _mm256_cvtepi32_ps(_mm256_max_epi32(_mm256_sub_epi32(xr, xl), _mm256_set1_epi32(1)));
    _mm256_store_ps(rl.lu, lu);
    _mm256_store_ps(rl.lv, lv);
    _mm256_store_ps(rl.du, du);
    _mm256_store_ps(rl.dv, dv);
    _mm256_store_ps(rl.den, den);
    const __m256i a = _mm256_max_epi32(xl, tl.clip_lo);
    const __m256i n = _mm256_sub_epi32(_mm256_min_epi32(xr, tl.clip_hi), a);
    _mm256_store_si256(reinterpret_cast<__m256i*>(rl.xl), xl);
    _mm256_store_si256(reinterpret_cast<__m256i*>(rl.a), a);
    _mm256_store_si256(reinterpret_cast<__m256i*>(rl.n), n);
    const __m256i drawn = _mm256_and_si256(_mm256_cmpgt_epi32(n, _mm256_setzero_si256()), _mm256_cmpgt_epi32(tl.y_end, y));
    return unsigned(_mm256_movemask_ps(_mm256_castsi256_ps(drawn)));
}

// A span of row i wider than kFusedSpanMax that is not a plain store (modulated, blended or
// mask-checked): the batch form of the general row, all the addresses, then all the
// lookups, then the stores through write_texels. True when any pixel was written.
template <int B, bool C>
bool wide_span(const TexSource& src, const RowLanes& rl, int i, uint16_t* row, const Modulation& m, uint16_t set)
{
    float left[A_COUNT] = {}, span_diff[A_COUNT] = {};
    left[A_U] = rl.lu[i];
    left[A_V] = rl.lv[i];
    span_diff[A_U] = rl.du[i];
    span_diff[A_V] = rl.dv[i];
    const bool const_v = span_diff[A_V] == 0.0f;
    const int v = const_v ? trunc_to_int(left[A_V]) & 255 : 0;
    alignas(16) uint16_t texels[kSpanBatch];
    bool wrote = false;
    const int xl = rl.xl[i], b = rl.a[i] + rl.n[i];
    for (int x = rl.a[i]; x < b; x += kSpanBatch) {
        const int cnt = std::min(kSpanBatch, b - x);
        if (cnt < 8)
            affine_texels<0, false>(src, left, span_diff, xl, rl.den[i], x, cnt, 0, texels);
        else if (const_v)
            affine_texels<0, true, true>(src, left, span_diff, xl, rl.den[i], x, cnt, v, texels);
        else
            affine_texels<0, false, true>(src, left, span_diff, xl, rl.den[i], x, cnt, 0, texels);
        wrote |= write_texels<B, C>(row + x, texels, cnt, m, set);
    }
    return wrote;
}

// The texture pairs of a source (see TexPairs) for windows of window pairs.
inline TexPairs tex_pairs(const TexSource& src, int window)
{
    const int* pairs = reinterpret_cast<const int*>(src.vram) + size_t(src.page_y) * (kGpuVramWidth / 2) + src.base_x / 2;
    return TexPairs{pairs, int(reinterpret_cast<const int*>(src.vram) + kGpuVramWidth * kGpuVramHeight / 2 - window - pairs)};
}

// A flat-lit (or raw) affine triangle of 4-bit texels from a plain source, none of whose
// spans can read what it writes: the general row of raster_tex_triangle_impl with every
// set-up that does not change along the triangle done once here (the edges' attribute
// differences, the palette's tables), the rows' set-up done eight rows at a time in lanes,
// and the spans fused: coordinates, fetch and lookup eight pixels to a vector. Everything
// is the same integer and IEEE operations, lane by lane, as x_at, t_at, edge_lerp, the
// span's left and diff and span_coords, so the texels are those of the general row. v is
// computed per pixel even where it does not change along the span: left + 0 * s is left.
// Lanes past the span's end read real texture words (u and v stay in 0-255) and are never
// stored; lanes of rows past the triangle (or of an edge that no row uses, whose dy may be
// 0) are computed and dropped.
//
// With Store (opaque, unchecked, raw) the short spans of eight rows whose groups of eight
// lie inside the target row go in two passes: first every group's fetch, so the loads of
// neighbouring rows overlap, then every group's lookup and store8. The rows of a triangle
// write different pixels and, as it cannot read what it writes, reading them all first
// gives the same pixels.
template <int B, bool C, bool Store, bool Bounded, class Tri>
__attribute__((target("avx2"))) void flat_affine4_triangle(const SwRasterTarget& t, const Tri& tri,
                                                             const TexSource& src, uint16_t set, bool mark)
{
    TriLanes tl;
    if (!tri_lanes(t, tri, tl))
        return;
    const Palette4Lanes pal = palette4_lanes<Store>(src.clut_row + src.clut_x, set);
    const Palette4Bytes pal_bytes = palette4_bytes<Store>(src.clut_row + src.clut_x, set);
    const Modulation m = tri.modulation;
    const TexPairs tex = tex_pairs(src, 8);
    // In locals: the vector stores might alias the target record, as far as GCC knows.
    uint16_t* const pixels = t.pixels;
    const size_t width = size_t(t.width);
    RowLanes rl;
    for (int by = tl.y0; by < tl.y1; by += 8) {
        unsigned rest = row_lanes8(tl, by, rl);
        RowWindows windows;
        const unsigned windowed = Bounded && rest ? row_windows8(rl, tex, windows) : 0;
        if constexpr (Store) {
            const __m256i n = _mm256_load_si256(reinterpret_cast<const __m256i*>(rl.n));
            const __m256i a = _mm256_load_si256(reinterpret_cast<const __m256i*>(rl.a));
            // Windowed rows whose groups of sixteen lie inside the target row.
            const __m256i groups_end =
                _mm256_add_epi32(a, _mm256_andnot_si256(_mm256_set1_epi32(15), _mm256_add_epi32(n, _mm256_set1_epi32(15))));
            const __m256i in_row = _mm256_cmpgt_epi32(_mm256_set1_epi32(int(width) + 1), groups_end);
            const unsigned stored = rest & windowed & unsigned(_mm256_movemask_ps(_mm256_castsi256_ps(in_row)));
            rest &= ~stored;
            if (stored) {
                if (mark)
                    window_rows<true>(pixels, width, by, stored, rl, tex, windows, pal_bytes);
                else
                    window_rows<false>(pixels, width, by, stored, rl, tex, windows, pal_bytes);
            }
            // The rows for store8: spans up to kFusedSpanMax whose two groups of eight lie
            // inside the target row.
            const __m256i short_span =
                _mm256_and_si256(_mm256_cmpgt_epi32(_mm256_set1_epi32(kFusedSpanMax + 1), n),
                                 _mm256_cmpgt_epi32(_mm256_set1_epi32(int(width) - kFusedSpanMax + 1), a));
            unsigned rows = rest & unsigned(_mm256_movemask_ps(_mm256_castsi256_ps(short_span)));
            rest &= ~rows;
            __m256i nibbles[16];
            uint16_t* at[16];
            int count[16], group_row[16], groups = 0;
            for (; rows; rows &= rows - 1) {
                const int i = __builtin_ctz(rows);
                const SpanLanes sl = span_lanes(rl, i);
                uint16_t* p = pixels + size_t(by + i) * width + rl.a[i];
                const int n_i = rl.n[i];
                nibbles[groups] = span_nibbles8<Bounded>(sl, 0, tex);
                if (n_i > 8)
                    nibbles[groups + 1] = span_nibbles8<Bounded>(sl, 1, tex);
                at[groups] = p;
                count[groups] = std::min(8, n_i);
                group_row[groups++] = i;
                if (n_i > 8) {
                    at[groups] = p + 8;
                    count[groups] = n_i - 8;
                    group_row[groups++] = i;
                }
            }
            if (mark) {
                unsigned wrote = 0;
                for (int g = 0; g < groups; ++g)
                    if (store8(at[g], count[g], lookup8(nibbles[g], pal)))
                        wrote |= 1u << group_row[g];
                for (; wrote; wrote &= wrote - 1)
                    gpu_vram_dirty_note_row(by + __builtin_ctz(wrote));
            } else {
                // Without dirty tracking the stores need not say whether they wrote.
                for (int g = 0; g < groups; ++g)
                    store8(at[g], count[g], lookup8(nibbles[g], pal));
            }
        }
        for (; rest; rest &= rest - 1) {
            const int i = __builtin_ctz(rest);
            const int row_y = by + i;
            uint16_t* row = pixels + size_t(row_y) * width;
            const bool wrote =
                (windowed >> i) & 1
                    ? window_row_avx2<B, C, Store>(row, int(width), rl, i, tex, windows, pal_bytes, m, set) != 0
                : rl.n[i] > kFusedSpanMax && !Store
                    ? wide_span<B, C>(src, rl, i, row, m, set)
                    : fused_row_avx2<B, C, Store, Bounded>(row, int(width), rl, i, tex, pal, m, set) != 0;
            if (mark && wrote)
                gpu_vram_dirty_note_row(row_y);
        }
    }
}

#define SW_AVX512 "avx2,bmi2,avx512f,avx512bw,avx512vl"
// GCC 12's AVX-512 intrinsics start some results from an undefined vector, which it then
// reports as maybe used uninitialized.
#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// The same for opaque, unchecked, raw triangles with AVX-512: sixteen pixels of a span are
// one vector of sixteen lanes (the same operations lane by lane), the sixteen palette
// entries one table for vpermd and the pixels one masked store, which writes only the
// span's pixels whose texel is not transparent. This is pixels g .. g + n - 1 (n 1-16) of
// span i, at p.
// The constants of the AVX-512 rows, made once per triangle and kept in registers (GCC
// would otherwise build some of them again for every row).
struct Row16Consts {
    __m512i iota, m255, m7, not15, high16;
    __m512 iota_f;
};

__attribute__((target(SW_AVX512), always_inline)) inline Row16Consts row16_consts()
{
    Row16Consts c{_mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
                  _mm512_set1_epi32(255),
                  _mm512_set1_epi32(7),
                  _mm512_set1_epi32(~15),
                  _mm512_set1_epi32(int(0xFFFF0000u)),
                  _mm512_setr_ps(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15)};
    asm("" : "+v"(c.iota), "+v"(c.m255), "+v"(c.m7), "+v"(c.not15), "+v"(c.high16), "+v"(c.iota_f));
    return c;
}

// RowLanes for sixteen rows at once, for the AVX-512 rows (a small triangle's rows then take
// one set-up, not two), with more of each row set up ahead of it.
struct RowLanes16 {
    alignas(64) float lu[16], lv[16], du[16], dv[16], den[16];
    alignas(64) int32_t xl[16], a[16], n[16];
    // The window start of a span of up to sixteen pixels, the lower of its end pixels' texture
    // pairs (see TexPairs), so that a row's window load need not wait for its pixels'
    // coordinates.
    alignas(64) int32_t first[16];
    // float(a - xl), the span's first pixel's k as a float.
    alignas(64) float k0[16];
    // Nonzero where every pixel of the span (of up to sixteen) is known to read a pair of the
    // window from first on, the window lying inside VRAM (see span_end16); zero where each
    // pixel's pair must be looked at.
    alignas(64) int32_t whole[16];
};

// EdgeLanes for sixteen rows: step * {0 .. 7} and step * {8 .. 15}.
struct EdgeLanes16 {
    __m512i step_lo, step_hi;
    uint64_t pos, step16;
};

// TriLanes with its values in sixteen lanes.
struct TriLanes16 {
    __m512 long_au, long_du, long_av, long_dv, up_du, up_dv, low_au, low_du, low_av, low_dv;
    EdgeLanes16 long_x, up_x, low_x;
    __m512i y_mid, y_end, long_ya, up_ya, low_ya, clip_lo, clip_hi;
    __m512 long_fdy, up_fdy, low_fdy;
};

__attribute__((target(SW_AVX512), always_inline)) inline EdgeLanes16 edge_lanes16(const EdgeLanes& l)
{
    // The same sums modulo 2^64: step * {0 .. 7}, then 8 step more.
    const __m512i lo = _mm512_inserti64x4(_mm512_castsi256_si512(l.step_lo), l.step_hi, 1);
    return EdgeLanes16{lo, _mm512_add_epi64(lo, _mm512_set1_epi64(int64_t(l.step8))), l.pos, 2 * l.step8};
}

// Lane 0 of a vector of eight in all sixteen lanes (TriLanes holds one value in all its lanes).
__attribute__((target(SW_AVX512), always_inline)) inline __m512 widen16(__m256 v)
{
    return _mm512_broadcastss_ps(_mm256_castps256_ps128(v));
}

__attribute__((target(SW_AVX512), always_inline)) inline __m512i widen16(__m256i v)
{
    return _mm512_broadcastd_epi32(_mm256_castsi256_si128(v));
}

__attribute__((target(SW_AVX512), always_inline)) inline TriLanes16 tri_lanes16(const TriLanes& tl)
{
    return TriLanes16{widen16(tl.long_au), widen16(tl.long_du), widen16(tl.long_av), widen16(tl.long_dv),
                      widen16(tl.up_du),   widen16(tl.up_dv),   widen16(tl.low_au),  widen16(tl.low_du),
                      widen16(tl.low_av),  widen16(tl.low_dv),  edge_lanes16(tl.long_x), edge_lanes16(tl.up_x),
                      edge_lanes16(tl.low_x), widen16(tl.y_mid), widen16(tl.y_end), widen16(tl.long_ya),
                      widen16(tl.up_ya),   widen16(tl.low_ya),  widen16(tl.clip_lo), widen16(tl.clip_hi),
                      widen16(tl.long_fdy), widen16(tl.up_fdy), widen16(tl.low_fdy)};
}

// edge_x8 for sixteen rows.
__attribute__((target(SW_AVX512), always_inline)) inline __m512i edge_x16(EdgeLanes16& l)
{
    const __m512i p = _mm512_set1_epi64(int64_t(l.pos));
    l.pos += l.step16;
    const __m512i odd = _mm512_setr_epi32(1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31);
    return _mm512_permutex2var_epi32(_mm512_add_epi64(p, l.step_lo), odd, _mm512_add_epi64(p, l.step_hi));
}

// The texture pair of pixel k (x - xl) of sixteen spans: s = k / den, u and v as nibbles8
// computes them (the same IEEE operations lane by lane), then the pair index of TexPairs.
// Along a span u and v are monotonic in k (each step, the division by den > 0 included, is),
// and so are their truncations: where both ends' u and v lie in 0-255 and share their v, every
// pixel between reads texture row v at a pair between the ends' pairs. (Without the range a
// span could wrap once round the page and end on its first pair.)
struct SpanEnd16 {
    __m512i pair;
    __mmask16 in_range; // where u and v truncate into 0-255 (the mask leaves them as they are)
};

template <bool Bounded>
__attribute__((target(SW_AVX512), always_inline)) inline SpanEnd16 span_end16(__m512i k, __m512 den, __m512 lu, __m512 du,
                                                                             __m512 lv, __m512 dv)
{
    const __m512 s = _mm512_div_ps(_mm512_cvtepi32_ps(k), den);
    __m512 u = _mm512_add_ps(lu, _mm512_mul_ps(du, s));
    __m512 v = _mm512_add_ps(lv, _mm512_mul_ps(dv, s));
    if constexpr (!Bounded) {
        const __m512 hi = _mm512_set1_ps(1073741824.0f), lo = _mm512_set1_ps(-1073741824.0f);
        u = _mm512_min_ps(_mm512_max_ps(u, lo), hi);
        v = _mm512_min_ps(_mm512_max_ps(v, lo), hi);
    }
    const __m512i m255 = _mm512_set1_epi32(255);
    const __m512i iu = _mm512_cvttps_epi32(u), iv = _mm512_cvttps_epi32(v);
    return SpanEnd16{_mm512_add_epi32(_mm512_slli_epi32(_mm512_and_si512(iv, m255), 9),
                                      _mm512_srli_epi32(_mm512_and_si512(iu, m255), 3)),
                     _mm512_testn_epi32_mask(_mm512_or_si512(iu, iv), _mm512_set1_epi32(~255))};
}

// row_lanes8 for rows by .. by + 15 (the same operations lane by lane), and each span's
// window start and whole flag from its end pixels.
template <bool Bounded>
__attribute__((target(SW_AVX512), always_inline)) inline unsigned row_lanes16(TriLanes16& tl, int by, RowLanes16& rl,
                                                                             int window_limit)
{
    const __m512i y =
        _mm512_add_epi32(_mm512_set1_epi32(by), _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
    const __mmask16 above = _mm512_cmpgt_epi32_mask(tl.y_mid, y); // the short edge is the upper one
    const __m512i x_long = edge_x16(tl.long_x);
    const __m512i x_up = edge_x16(tl.up_x);
    const __m512i x_low = edge_x16(tl.low_x);
    const __m512i x_short = _mm512_mask_blend_epi32(above, x_low, x_up);
    const __m512 t_long = _mm512_div_ps(_mm512_cvtepi32_ps(_mm512_sub_epi32(y, tl.long_ya)), tl.long_fdy);
    const __m512 t_short =
        _mm512_div_ps(_mm512_cvtepi32_ps(_mm512_sub_epi32(y, _mm512_mask_blend_epi32(above, tl.low_ya, tl.up_ya))),
                      _mm512_mask_blend_ps(above, tl.low_fdy, tl.up_fdy));
    const __m512 u_long = _mm512_add_ps(tl.long_au, _mm512_mul_ps(tl.long_du, t_long));
    const __m512 v_long = _mm512_add_ps(tl.long_av, _mm512_mul_ps(tl.long_dv, t_long));
    const __m512 u_short = _mm512_add_ps(_mm512_mask_blend_ps(above, tl.low_au, tl.long_au),
                                         _mm512_mul_ps(_mm512_mask_blend_ps(above, tl.low_du, tl.up_du), t_short));
    const __m512 v_short = _mm512_add_ps(_mm512_mask_blend_ps(above, tl.low_av, tl.long_av),
                                         _mm512_mul_ps(_mm512_mask_blend_ps(above, tl.low_dv, tl.up_dv), t_short));
    const __mmask16 long_left = _mm512_cmpgt_epi32_mask(x_short, x_long);
    const __m512i xl = _mm512_min_epi32(x_long, x_short), xr = _mm512_max_epi32(x_long, x_short);
    const __m512 lu = _mm512_mask_blend_ps(long_left, u_short, u_long);
    const __m512 lv = _mm512_mask_blend_ps(long_left, v_short, v_long);
    const __m512 du = _mm512_sub_ps(_mm512_mask_blend_ps(long_left, u_long, u_short), lu);
    const __m512 dv = _mm512_sub_ps(_mm512_mask_blend_ps(long_left, v_long, v_short), lv);
    const __m512 den = _mm512_cvtepi32_ps(_mm512_max_epi32(_mm512_sub_epi32(xr, xl), _mm512_set1_epi32(1)));
    _mm512_store_ps(rl.lu, lu);
    _mm512_store_ps(rl.lv, lv);
    _mm512_store_ps(rl.du, du);
    _mm512_store_ps(rl.dv, dv);
    _mm512_store_ps(rl.den, den);
    const __m512i a = _mm512_max_epi32(xl, tl.clip_lo);
    const __m512i n = _mm512_sub_epi32(_mm512_min_epi32(xr, tl.clip_hi), a);
    // Pixels 0 and n - 1 of the span (lanes of rows not drawn give values never used).
    const __m512i k0 = _mm512_sub_epi32(a, xl);
    const __m512i k1 = _mm512_add_epi32(k0, _mm512_sub_epi32(n, _mm512_set1_epi32(1)));
    _mm512_store_ps(rl.k0, _mm512_cvtepi32_ps(k0));
    const SpanEnd16 e0 = span_end16<Bounded>(k0, den, lu, du, lv, dv);
    const SpanEnd16 e1 = span_end16<Bounded>(k1, den, lu, du, lv, dv);
    const __m512i first = _mm512_min_epi32(e0.pair, e1.pair);
    const __m512i spread = _mm512_sub_epi32(_mm512_max_epi32(e0.pair, e1.pair), first);
    // (Ends in range whose v differ lie at least 512 - 31 pairs apart: the spread test
    // leaves only spans along one texture row.)
    const __mmask16 whole = e0.in_range & e1.in_range & _mm512_cmpgt_epi32_mask(_mm512_set1_epi32(16), spread) &
                            _mm512_cmpgt_epi32_mask(_mm512_set1_epi32(window_limit + 1), first);
    _mm512_store_si512(rl.first, first);
    _mm512_store_si512(rl.whole, _mm512_maskz_mov_epi32(whole, _mm512_set1_epi32(-1)));
    _mm512_store_si512(rl.xl, xl);
    _mm512_store_si512(rl.a, a);
    _mm512_store_si512(rl.n, n);
    return unsigned(_mm512_cmpgt_epi32_mask(n, _mm512_setzero_si512()) & _mm512_cmpgt_epi32_mask(tl.y_end, y));
}

// With Known (the span's only group, g = 0) the window start is rl.first[i], set up with the
// row: the same value, known before the pixels' coordinates. With Bounded the pixels' k are
// float(a - xl) + {0 .. 15}: the same floats as float(a - xl + j), as every k of such a
// triangle (its x within 2^20) is far below 2^24.
template <bool Bounded, bool Known = false>
__attribute__((target(SW_AVX512), always_inline)) inline bool fused_group_avx512(uint16_t* p, const RowLanes16& rl, int i,
                                                                                int g, int n, const TexPairs& tex,
                                                                                __m512i pal, const Row16Consts& c)
{
    const __m512 lu = _mm512_set1_ps(rl.lu[i]), lv = _mm512_set1_ps(rl.lv[i]);
    const __m512 du = _mm512_set1_ps(rl.du[i]), dv = _mm512_set1_ps(rl.dv[i]);
    const __mmask16 span = __mmask16(_bzhi_u32(0xFFFFu, unsigned(n)));
    __m512 kf;
    if constexpr (Known && Bounded)
        kf = _mm512_add_ps(_mm512_set1_ps(rl.k0[i]), c.iota_f);
    else
        kf = _mm512_cvtepi32_ps(_mm512_add_epi32(_mm512_set1_epi32(rl.a[i] - rl.xl[i] + g), c.iota));
    const __m512 s = _mm512_div_ps(kf, _mm512_set1_ps(rl.den[i]));
    __m512 u = _mm512_add_ps(lu, _mm512_mul_ps(du, s));
    __m512 v = _mm512_add_ps(lv, _mm512_mul_ps(dv, s));
    if constexpr (!Bounded) {
        const __m512 hi = _mm512_set1_ps(1073741824.0f), lo = _mm512_set1_ps(-1073741824.0f);
        u = _mm512_min_ps(_mm512_max_ps(u, lo), hi);
        v = _mm512_min_ps(_mm512_max_ps(v, lo), hi);
    }
    const __m512i m255 = c.m255;
    const __m512i iu = _mm512_cvttps_epi32(u);
    const __m512i pair = _mm512_add_epi32(_mm512_slli_epi32(_mm512_and_si512(_mm512_cvttps_epi32(v), m255), 9),
                                          _mm512_srli_epi32(_mm512_and_si512(iu, m255), 3));
    // The window of sixteen starts at the lower of the span's end pixels' pairs.
    int first;
    __m512i first_v;
    if constexpr (Known) {
        first = rl.first[i];
        first_v = _mm512_set1_epi32(first);
    } else {
        first_v = _mm512_min_epi32(_mm512_broadcastd_epi32(_mm512_castsi512_si128(pair)),
                                   _mm512_permutexvar_epi32(_mm512_set1_epi32(n - 1), pair));
        first = _mm_cvtsi128_si32(_mm512_castsi512_si128(first_v));
    }
    const __m512i rel = _mm512_sub_epi32(pair, first_v);
    // (Known: a span known to lie in its window needs no look at each pixel's pair.)
    const __m512i words =
        (Known && rl.whole[i]) || (_mm512_mask_test_epi32_mask(span, rel, c.not15) == 0 && first <= tex.window_limit)
            ? _mm512_permutexvar_epi32(rel, _mm512_loadu_si512(tex.pairs + first))
            : _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), span, pair, tex.pairs, 4);
    const __m512i nibble = _mm512_srlv_epi32(words, _mm512_slli_epi32(_mm512_and_si512(iu, c.m7), 2));
    const __m512i entry = _mm512_permutexvar_epi32(nibble, pal);
    // The span's pixels whose texel is not transparent.
    const __mmask16 keep = _mm512_mask_testn_epi32_mask(span, entry, c.high16);
    _mm256_mask_storeu_epi16(p, keep, _mm512_cvtepi32_epi16(entry));
    return keep != 0;
}

// A whole span, sixteen pixels to a group (as many groups as it takes: s = k / den, and so
// each pixel's u and v, is the same whatever group the pixel falls in).
template <bool Bounded>
__attribute__((target(SW_AVX512), always_inline)) inline bool fused_row_avx512(uint16_t* p, const RowLanes16& rl, int i,
                                                                              const TexPairs& tex, __m512i pal,
                                                                              const Row16Consts& c)
{
    const int n = rl.n[i];
    if (n <= 16) [[likely]]
        return fused_group_avx512<Bounded, true>(p, rl, i, 0, n, tex, pal, c);
    bool wrote = false;
    for (int g = 0; g < n; g += 16)
        wrote |= fused_group_avx512<Bounded>(p + g, rl, i, g, std::min(16, n - g), tex, pal, c);
    return wrote;
}

template <bool Bounded, bool Mark, class Tri>
__attribute__((target(SW_AVX512))) void flat_affine4_triangle_avx512(const SwRasterTarget& t, const Tri& tri,
                                                                      const TexSource& src, uint16_t set)
{
    TriLanes tl;
    if (!tri_lanes(t, tri, tl))
        return;
    const Palette4Lanes halves = palette4_lanes<true>(src.clut_row + src.clut_x, set);
    const __m512i pal = _mm512_inserti64x4(_mm512_castsi256_si512(halves.low), halves.high, 1);
    const TexPairs tex = tex_pairs(src, 16);
    const Row16Consts c = row16_consts();
    // In locals: the vector stores might alias the target record, as far as GCC knows.
    uint16_t* const pixels = t.pixels;
    const size_t width = size_t(t.width);
    TriLanes16 tl16 = tri_lanes16(tl);
    RowLanes16 rl;
    for (int by = tl.y0; by < tl.y1; by += 16) {
        for (unsigned rows = row_lanes16<Bounded>(tl16, by, rl, tex.window_limit); rows; rows &= rows - 1) {
            const int i = __builtin_ctz(rows);
            const int row_y = by + i;
            uint16_t* row = pixels + size_t(row_y) * width;
            const bool wrote = fused_row_avx512<Bounded>(row + rl.a[i], rl, i, tex, pal, c);
            if (Mark && wrote)
                gpu_vram_dirty_note_row(row_y);
        }
    }
}

#pragma GCC diagnostic pop
#undef SW_AVX512

// Vertices' u and v as far as the GPU's 8 bits (and much further) need no clamp; with
// their x as far, every span's k stays far below 2^24 (see nibbles8).
inline bool tex_bounded(const TexTriangle& tri)
{
    bool bounded = true;
    for (int i = 0; i < 3; ++i)
        bounded &= std::fabs(tri.attr[i][A_U]) <= 1048576.0f && std::fabs(tri.attr[i][A_V]) <= 1048576.0f &&
                   unsigned(tri.xs[i] + 1048576) <= 2097152u;
    return bounded;
}

template <int Depth, int B, bool C>
void raster_tex_triangle_impl(const SwRasterTarget& t, const TexTriangle& tri)
{
    const TexSource src = tex_source(tri.tpage, tri.clut_x, tri.clut_y);
    const TexFootprint foot = tex_footprint(t, tri.tpage, tri.clut_x, tri.clut_y);
    const bool may_read_itself = triangle_may_read_itself(foot, tri.xs);
    const uint16_t set = set_bit();
    const bool mark = is_vram(t);
    const bool filtered = g_state.texture_filter != 0;
    const bool shaded = tri.shaded && !tri.modulation.raw;
    const bool plain = tex_plain(src, Depth);
    // (Opaque, unchecked, raw ones never come here: raster_tex_triangle_store took them.)
    if (Depth == 0 && !may_read_itself && !filtered && !tri.perspective && !shaded && plain && has_avx2()) {
        if (tex_bounded(tri))
            flat_affine4_triangle<B, C, false, true>(t, tri, src, set, mark);
        else
            flat_affine4_triangle<B, C, false, false>(t, tri, src, set, mark);
        return;
    }
    const float offset = filter_offset(t.scale);
    const int count = tri.shaded ? A_COUNT : (tri.perspective ? A_R : A_Q);
    const SpanCoordsFn coords = span_coords_for(tri.perspective, shaded, filtered);
    const bool palette4 = Depth == 0 && has_ssse3();
    SpanBatch batch;
    alignas(16) uint16_t texels[kSpanBatch];
    walk_triangle(t, tri.xs, tri.ys, [&](const TriRow& r) {
        if (r.x_long == r.x_short)
            return;
        float at_long[A_COUNT], at_short[A_COUNT];
        for (int k = 0; k < count; ++k) {
            at_long[k] = edge_lerp(tri.attr[r.long_a][k], tri.attr[r.long_b][k], r.t_long());
            at_short[k] = edge_lerp(tri.attr[r.short_a][k], tri.attr[r.short_b][k], r.t_short());
        }
        const bool long_left = r.x_long < r.x_short;
        const int xl = long_left ? r.x_long : r.x_short;
        const int xr = long_left ? r.x_short : r.x_long;
        const float* left = long_left ? at_long : at_short;
        const float* right = long_left ? at_short : at_long;
        float diff[A_COUNT] = {};
        for (int k = 0; k < count; ++k)
            diff[k] = right[k] - left[k];
        int a, b;
        clip_cols(t, xl, xr, a, b);
        if (a >= b)
            return;
        const float den = float(std::max(1, xr - xl));
        uint16_t* row = target_row(t, r.y);
        const bool live = may_read_itself && span_reads_itself(foot, r.y, a, b);
        bool wrote = false;
        if (!live && !filtered && !tri.perspective && !shaded && plain) {
            // An affine span along which v does not change (left + 0 * s is left) reads one
            // texture row.
            const bool const_v = diff[A_V] == 0.0f;
            const int v = const_v ? trunc_to_int(left[A_V]) & 255 : 0;
            for (int x = a; x < b; x += kSpanBatch) {
                const int n = std::min(kSpanBatch, b - x);
                if (Depth == 0 && palette4 && n >= 8) {
                    if (const_v)
                        affine_texels<Depth, true, true>(src, left, diff, xl, den, x, n, v, texels);
                    else
                        affine_texels<Depth, false, true>(src, left, diff, xl, den, x, n, 0, texels);
                } else if (const_v) {
                    affine_texels<Depth, true>(src, left, diff, xl, den, x, n, v, texels);
                } else {
                    affine_texels<Depth, false>(src, left, diff, xl, den, x, n, 0, texels);
                }
                wrote |= write_texels<B, C>(row + x, texels, n, tri.modulation, set);
            }
            if (mark && wrote)
                gpu_vram_dirty_note_row(r.y);
            return;
        }
        // The same along one texture row for the other sources and shaded spans.
        if (!live && !filtered && !tri.perspective && diff[A_V] == 0.0f) {
            const int v = trunc_to_int(left[A_V]) & 255;
            const SpanCoordsFn coords_u = span_coords_u_for(shaded);
            for (int x = a; x < b; x += kSpanBatch) {
                const int n = std::min(kSpanBatch, b - x);
                coords_u(batch, left, diff, xl, den, x, n, offset);
                fetch_span_row<Depth>(src, plain, v, batch.u, n, texels);
                wrote |= shaded ? write_texels_shaded<B, C>(row + x, texels, n, batch.mr, batch.mg, batch.mb, set)
                                : write_texels<B, C>(row + x, texels, n, tri.modulation, set);
            }
            if (mark && wrote)
                gpu_vram_dirty_note_row(r.y);
            return;
        }
        for (int x = a; x < b; x += kSpanBatch) {
            const int n = std::min(kSpanBatch, b - x);
            coords(batch, left, diff, xl, den, x, n, offset);
            if (!live && !filtered) {
                fetch_span<Depth>(src, plain, batch.u, batch.v, n, texels);
                wrote |= shaded ? write_texels_shaded<B, C>(row + x, texels, n, batch.mr, batch.mg, batch.mb, set)
                                : write_texels<B, C>(row + x, texels, n, tri.modulation, set);
                continue;
            }
            for (int i = 0; i < n; ++i) {
                const uint16_t texel =
                    filtered ? texel_fetch_bilinear(batch.fu[i], batch.fv[i], tri.tpage, tri.clut_x, tri.clut_y)
                             : fetch<Depth>(src, batch.u[i], batch.v[i]);
                if (!live) {
                    texels[i] = texel;
                    continue;
                }
                Modulation m = tri.modulation;
                if (shaded) {
                    m.r = batch.mr[i];
                    m.g = batch.mg[i];
                    m.b = batch.mb[i];
                }
                wrote |= put_texel<B, C>(row + x + i, texel, m, set);
            }
            if (live)
                continue;
            wrote |= shaded ? write_texels_shaded<B, C>(row + x, texels, n, batch.mr, batch.mg, batch.mb, set)
                            : write_texels<B, C>(row + x, texels, n, tri.modulation, set);
        }
        if (mark && wrote)
            gpu_vram_dirty_note_row(r.y);
    });
}

// The usual triangle, a flat-lit raw one of 4-bit texels drawn opaque and unchecked from a
// plain source into columns that its texture page and palette do not meet, straight to the
// vector path that stores its pixels: the drawing state is tested first and nothing of the
// general row is set up (that set-up costs as much as the rest of a small triangle's).
// False, having done nothing, for every other triangle; the vector path it takes is the one
// raster_tex_triangle_impl would take for it.
bool raster_tex_triangle_store(const SwRasterTarget& t, const TexTriangle& tri)
{
    if (tex_depth(tri.tpage) != 0 || g_state.semi_trans_enabled || g_state.mask_check_bit || !tri.modulation.raw ||
        tri.perspective || g_state.texture_filter || !has_avx2())
        return false;
    // tex_plain of the source, tested on the drawing state before the source is built (read
    // back from the built record, its fields would come through memory, slowly).
    if (!window_plain() || tri.clut_x + 16 > kGpuVramWidth ||
        triangle_may_read_itself(tex_footprint(t, tri.tpage, tri.clut_x, tri.clut_y), tri.xs))
        return false;
    const TexSource src = tex_source(tri.tpage, tri.clut_x, tri.clut_y);
    const bool bounded = tex_bounded(tri);
    const uint16_t set = set_bit();
    // Whether rows are noted as dirty at all, asked once: nothing in a draw changes it.
    const bool mark = is_vram(t) && g_psx_vram_dirty_tracking != 0;
    if (has_avx512()) {
        // Without dirty tracking (as in play) the rows need not even ask whether they wrote.
        if (bounded && !mark)
            flat_affine4_triangle_avx512<true, false>(t, tri, src, set);
        else if (bounded)
            flat_affine4_triangle_avx512<true, true>(t, tri, src, set);
        else if (!mark)
            flat_affine4_triangle_avx512<false, false>(t, tri, src, set);
        else
            flat_affine4_triangle_avx512<false, true>(t, tri, src, set);
    } else if (bounded) {
        flat_affine4_triangle<-1, false, true, true>(t, tri, src, set, mark);
    } else {
        flat_affine4_triangle<-1, false, true, false>(t, tri, src, set, mark);
    }
    return true;
}

// Every other triangle, out of line so that its state stays out of the usual one's way.
[[gnu::noinline]] void raster_tex_triangle_general(const SwRasterTarget& t, const TexTriangle& tri)
{
    const int depth = tex_depth(tri.tpage);
    with_pixel_mode([&]<int B, bool C>() {
        switch (depth) {
        case 0:
            raster_tex_triangle_impl<0, B, C>(t, tri);
            break;
        case 1:
            raster_tex_triangle_impl<1, B, C>(t, tri);
            break;
        default:
            raster_tex_triangle_impl<2, B, C>(t, tri);
            break;
        }
    });
}

void raster_tex_triangle(const SwRasterTarget& t, const TexTriangle& tri)
{
    if (!raster_tex_triangle_store(t, tri))
        raster_tex_triangle_general(t, tri);
}

// raster_tex_triangle_store for a VRAM draw straight from the draw's arguments, for the state
// nearly every game triangle is drawn in: it builds neither the general record nor a source
// with a window, and asks the drawing state in a few loads. False, having done nothing,
// where that state does not hold or the triangle is not one raster_tex_triangle_store would
// take with bounded coordinates; the caller then goes the general way. Where it draws, it
// draws what raster_tex_triangle_store would: the same vector path with the same values.
bool raster_tex_triangle_direct(int x0, int y0, int u0, int v0, int x1, int y1, int u1, int v1, int x2, int y2,
                                int u2, int v2, uint16_t clut_x, uint16_t clut_y, uint16_t tpage)
{
    // 4-bit texels (depth 0), opaque, unchecked, unfiltered, affine, no texture window (both
    // masks 0 leave u and v as they are), a palette that does not wrap past column 1023.
    if ((g_state.texture_filter | g_state.perspective_valid | g_state.semi_trans_enabled | g_state.mask_check_bit) != 0 ||
        (tpage & 0x180) != 0 || (g_state.tw_mask_x | g_state.tw_mask_y) != 0 || clut_x > kGpuVramWidth - 16)
        return false;
    // Raw, as state_modulation says.
    if (!g_state.raw_texture && (g_state.mod_r != 16 || g_state.mod_g != 16 || g_state.mod_b != 16))
        return false;
    // Bounded as raster_tex_triangle_store asks it (for integers, |float(c)| <= 2^20 is
    // |c| <= 2^20), in unsigned arithmetic.
    constexpr unsigned kBound = 1u << 20;
    const auto out = [](int c) -> unsigned { return unsigned(c) + kBound > 2 * kBound; };
    if (out(u0) | out(v0) | out(u1) | out(v1) | out(u2) | out(v2) | out(x0) | out(x1) | out(x2))
        return false;
    if (!has_avx2())
        return false;
    const SwRasterTarget t = vram_target();
    const int xs[3] = {x0, x1, x2};
    if (triangle_may_read_itself(tex_footprint(t, tpage, clut_x, clut_y), xs))
        return false;
    const TexVerts tri{{x0, x1, x2}, {y0, y1, y2}, {float(u0), float(u1), float(u2)}, {float(v0), float(v1), float(v2)}};
    // tex_source under a plain window.
    TexSource src;
    src.vram = g_state.vram;
    src.clut_row = g_state.vram + size_t(clut_y & kWrapY) * kGpuVramWidth;
    src.base_x = (tpage & 15) * 64;
    src.page_y = (tpage & 0x10) ? 256 : 0;
    src.clut_x = clut_x;
    src.and_u = src.and_v = 0xFF;
    src.or_u = src.or_v = 0;
    const uint16_t set = set_bit();
    const bool mark = g_psx_vram_dirty_tracking != 0;
    if (has_avx512()) {
        if (!mark)
            flat_affine4_triangle_avx512<true, false>(t, tri, src, set);
        else
            flat_affine4_triangle_avx512<true, true>(t, tri, src, set);
    } else {
        flat_affine4_triangle<-1, false, true, true>(t, tri, src, set, mark);
    }
    return true;
}

// Sets vertex i's position, u and v, and with with_q its q and the products u * q and v * q,
// so a TexTriangle needs no clearing first (clearing the whole of it costs more than the rest
// of a small triangle's set-up). The spans read the q attributes of perspective records (or
// all of a shaded one) and the colour channels of shaded ones only: the record's builder
// sets what its spans read.
void set_tex_vertex(TexTriangle& tri, int i, int x, int y, int u, int v, float q, bool with_q)
{
    tri.xs[i] = x;
    tri.ys[i] = y;
    tri.attr[i][A_U] = float(u);
    tri.attr[i][A_V] = float(v);
    if (with_q) {
        tri.attr[i][A_Q] = q;
        tri.attr[i][A_UQ] = float(u) * q;
        tri.attr[i][A_VQ] = float(v) * q;
    }
}

// The record of a flat-lit textured triangle under the drawing state's modulation.
inline void textured_triangle_record(TexTriangle& tri, int x0, int y0, int u0, int v0, int x1, int y1, int u1,
                                     int v1, int x2, int y2, int u2, int v2, uint16_t clut_x, uint16_t clut_y,
                                     uint16_t tpage, int perspective, float q0, float q1, float q2)
{
    // A flat-lit record: its spans read q and the products only with perspective, and never
    // the colour channels.
    set_tex_vertex(tri, 0, x0, y0, u0, v0, q0, perspective != 0);
    set_tex_vertex(tri, 1, x1, y1, u1, v1, q1, perspective != 0);
    set_tex_vertex(tri, 2, x2, y2, u2, v2, q2, perspective != 0);
    tri.perspective = perspective != 0;
    tri.shaded = false;
    tri.tpage = tpage;
    tri.clut_x = clut_x;
    tri.clut_y = clut_y;
    tri.modulation = state_modulation();
}

} // namespace

void sw::raster_textured_triangle(const SwRasterTarget& t, int x0, int y0, int u0, int v0, int x1,
                                  int y1, int u1, int v1, int x2, int y2, int u2, int v2,
                                  uint16_t clut_x, uint16_t clut_y, uint16_t tpage, int perspective,
                                  float q0, float q1, float q2)
{
    TexTriangle tri;
    textured_triangle_record(tri, x0, y0, u0, v0, x1, y1, u1, v1, x2, y2, u2, v2, clut_x, clut_y, tpage,
                             perspective, q0, q1, q2);
    raster_tex_triangle(t, tri);
}

void sw::raster_shaded_textured_triangle(const SwRasterTarget& t, int x0, int y0, int u0, int v0,
                                         int r0, int g0, int b0, int x1, int y1, int u1, int v1,
                                         int r1, int g1, int b1, int x2, int y2, int u2, int v2,
                                         int r2, int g2, int b2, uint16_t clut_x, uint16_t clut_y,
                                         uint16_t tpage, int raw, int perspective, float q0,
                                         float q1, float q2)
{
    TexTriangle tri;
    set_tex_vertex(tri, 0, x0, y0, u0, v0, q0, true);
    set_tex_vertex(tri, 1, x1, y1, u1, v1, q1, true);
    set_tex_vertex(tri, 2, x2, y2, u2, v2, q2, true);
    const int rgb[3][3] = {{r0, g0, b0}, {r1, g1, b1}, {r2, g2, b2}};
    for (int i = 0; i < 3; ++i) {
        tri.attr[i][A_R] = float(rgb[i][0]);
        tri.attr[i][A_G] = float(rgb[i][1]);
        tri.attr[i][A_B] = float(rgb[i][2]);
    }
    tri.perspective = perspective != 0;
    tri.shaded = !raw;
    tri.tpage = tpage;
    tri.clut_x = clut_x;
    tri.clut_y = clut_y;
    tri.modulation = Modulation{raw != 0, 16, 16, 16};
    raster_tex_triangle(t, tri);
}

// ---------------------------------------------------------------------------------------
// Rectangles

void sw::raster_flat_rect(const SwRasterTarget& t, int x, int y, int w, int h, uint16_t color)
{
    int y0, y1, x0, x1;
    clip_rows(t, y, int64_t(y) + h, y0, y1);
    clip_cols(t, x, int64_t(x) + w, x0, x1);
    if (y0 >= y1 || x0 >= x1)
        return;
    const uint16_t set = set_bit();
    const bool mark = is_vram(t);
    with_pixel_mode([&]<int B, bool C>() {
        for (int yy = y0; yy < y1; ++yy) {
            uint16_t* row = target_row(t, yy);
            bool wrote = false;
            if constexpr (B < 0 && !C) {
                std::fill(row + x0, row + x1, uint16_t((color & 0x7FFF) | set));
                wrote = true;
            } else {
                for (int xx = x0; xx < x1; ++xx)
                    wrote |= put_px<B, C>(row + xx, color, set);
            }
            if (mark && wrote)
                gpu_vram_dirty_note_row(yy);
        }
    });
}

namespace {

// Texels of one rectangle row in the split form, kept while the following rows use the
// same texture row.
uint16_t s_row_texels[kMaxTargetWidth + 64];

// Texels u, u + 1, ... (wrapping at 256) of a texture row without a window on u, a word
// at a time: the same texels as fetch_in_row gives one by one.
template <int Depth>
void fetch_run_unwindowed(const TexSource& src, const uint16_t* trow, int u, int n, uint16_t* out)
{
    constexpr int per_word = Depth == 0 ? 4 : Depth == 1 ? 2 : 1;
    constexpr int bits = 16 / per_word;
    constexpr unsigned index_mask = (1u << bits) - 1;
    const int palette = Depth == 0 ? 16 : 256;
    // A palette that does not wrap past column 1023 is read straight from its row.
    const bool flat_palette = src.clut_x + palette <= kGpuVramWidth;
    const uint16_t* clut = src.clut_row + (flat_palette ? src.clut_x : 0);
    for (int i = 0; i < n;) {
        const int uu = (u + i) & 255;
        const uint16_t word = trow[(src.base_x + uu / per_word) & kWrapX];
        if constexpr (Depth == 2) {
            out[i++] = word;
            continue;
        } else {
            const int first = uu % per_word;
            const int count = std::min(per_word - first, n - i);
            for (int j = 0; j < count; ++j) {
                const unsigned index = (word >> ((first + j) * bits)) & index_mask;
                out[i + j] = flat_palette ? clut[index] : src.clut_row[(src.clut_x + int(index)) & kWrapX];
            }
            i += count;
        }
    }
}

// A 4-bit palette's sixteen colours as their low and high bytes.
struct Palette4 {
    __m128i lo, hi;
};

__attribute__((target("ssse3"))) inline Palette4 palette4_of(const uint16_t* clut)
{
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(clut));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(clut + 8));
    const __m128i low_bytes = _mm_setr_epi8(0, 2, 4, 6, 8, 10, 12, 14, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i high_bytes = _mm_setr_epi8(1, 3, 5, 7, 9, 11, 13, 15, -1, -1, -1, -1, -1, -1, -1, -1);
    Palette4 p;
    p.lo = _mm_unpacklo_epi64(_mm_shuffle_epi8(a, low_bytes), _mm_shuffle_epi8(b, low_bytes));
    p.hi = _mm_unpacklo_epi64(_mm_shuffle_epi8(a, high_bytes), _mm_shuffle_epi8(b, high_bytes));
    return p;
}

// The sixteen 4-bit indices of four texture words, texel by texel: byte j of the words holds
// texel 2j in its low nibble and 2j + 1 in its high one.
__attribute__((target("ssse3"), always_inline)) inline __m128i nibble_indices(__m128i words)
{
    const __m128i nibble = _mm_set1_epi8(0x0F);
    return _mm_unpacklo_epi8(_mm_and_si128(words, nibble), _mm_and_si128(_mm_srli_epi16(words, 4), nibble));
}

// Sixteen 4-bit texels from four consecutive texture words, each index looked up in the
// 16-entry palette given as its low and high bytes: two byte shuffles do sixteen lookups.
// Integer work only, so the texels are exactly those of the scalar path.
__attribute__((target("ssse3"))) void decode4_ssse3(const uint16_t* words, int groups, const uint16_t* clut,
                                                     uint16_t* out)
{
    const Palette4 pal = palette4_of(clut);
    for (int g = 0; g < groups; ++g) {
        const __m128i index = nibble_indices(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(words + 4 * g)));
        const __m128i l = _mm_shuffle_epi8(pal.lo, index);
        const __m128i h = _mm_shuffle_epi8(pal.hi, index);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * g), _mm_unpacklo_epi8(l, h));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * g + 8), _mm_unpackhi_epi8(l, h));
    }
}


// The unwindowed 4-bit run with a flat palette: scalar up to a word boundary, then groups
// of sixteen texels while neither u (at 256) nor the word column (at 1024) wraps inside a
// group, then scalar again.
[[gnu::always_inline]] inline void fetch_run4_fast(const TexSource& src, const uint16_t* trow, int u, int n,
                                                   uint16_t* out)
{
    const uint16_t* clut = src.clut_row + src.clut_x;
    int i = 0;
    while (i < n) {
        const int uu = (u + i) & 255;
        const int column = src.base_x + (uu >> 2);
        if ((uu & 3) == 0 && uu + 16 <= 256 && column + 4 <= kGpuVramWidth && n - i >= 16) {
            const int groups = std::min({(n - i) / 16, (256 - uu) / 16, (kGpuVramWidth - column) / 4});
            decode4_ssse3(trow + column, groups, clut, out + i);
            i += groups * 16;
            continue;
        }
        out[i++] = clut[(trow[column & kWrapX] >> ((uu & 3) * 4)) & 15];
    }
}

// Byte shuffles that widen eight texels to 8 s pixels, each texel repeated s times: entry
// [s][j] makes pixels 8 j .. 8 j + 7 of the group.
struct WidenMasks {
    alignas(16) uint8_t m[5][4][16];
    constexpr WidenMasks() : m()
    {
        for (int s = 1; s <= 4; ++s)
            for (int j = 0; j < s; ++j)
                for (int p = 0; p < 8; ++p) {
                    const int texel = (8 * j + p) / s;
                    m[s][j][2 * p] = uint8_t(2 * texel);
                    m[s][j][2 * p + 1] = uint8_t(2 * texel + 1);
                }
    }
};
constexpr WidenMasks kWidenMasks;

// out[i] = in[i / s] for i < count s, in groups of eight texels: in is read and out written
// up to count rounded up to eight (times s).
__attribute__((target("ssse3"))) void widen_texels_ssse3(const uint16_t* in, int count, int s, uint16_t* out)
{
    __m128i masks[4];
    for (int j = 0; j < s; ++j)
        masks[j] = _mm_load_si128(reinterpret_cast<const __m128i*>(kWidenMasks.m[s][j]));
    for (int g = 0; g < count; g += 8) {
        const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + g));
        for (int j = 0; j < s; ++j)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + g * s + 8 * j), _mm_shuffle_epi8(t, masks[j]));
    }
}

// The texels of one run of texture row trow from u, n of them, in out.
template <int Depth>
[[gnu::always_inline]] inline void fetch_rect_run(const TexSource& src, const uint16_t* trow, int u, int n, uint16_t* out)
{
    if (src.and_u == 0xFF && src.or_u == 0) {
        if (Depth == 0 && src.clut_x + 16 <= kGpuVramWidth && has_ssse3())
            fetch_run4_fast(src, trow, u, n, out);
        else
            fetch_run_unwindowed<Depth>(src, trow, u, n, out);
        return;
    }
    for (int i = 0; i < n; ++i)
        out[i] = fetch_in_row<Depth>(src, trow, (u + i) & 255);
}

// The texels of a row at scale s before they are widened: one texel for s pixels, at most
// a target row's pixels over 2 and two partly covered ones, padded to the next eight.
uint16_t s_run_texels[kMaxTargetWidth / 2 + 16];

// Pixel k (from k0, n of them) of a row takes texel u0 + k / s of texture row trow: the
// row's texels, from where out points. out has room for kMaxTargetWidth + 64.
template <int Depth>
const uint16_t* fetch_rect_row(const TexSource& src, const uint16_t* trow, int u0, int k0, int n, int s, uint16_t* out)
{
    if (s == 1) {
        fetch_rect_run<Depth>(src, trow, u0 + k0, n, out);
        return out;
    }
    // Each texel fetched once, then repeated s times.
    const int kq = k0 / s, kr = k0 % s;
    const int count = (kr + n + s - 1) / s;
    fetch_rect_run<Depth>(src, trow, u0 + kq, count, s_run_texels);
    if (s <= 4 && has_ssse3()) {
        widen_texels_ssse3(s_run_texels, count, s, out);
    } else {
        for (int i = 0; i < count * s; ++i)
            out[i] = s_run_texels[i / s];
    }
    return out + kr;
}

// ---- Rows of a rectangle at scale 1 in one pass ----
// A rectangle row whose texels read neither through a window on u nor a palette that wraps
// at column 1023 is fetched and written eight pixels at a time in registers: no row of
// texels goes through memory (where a few texels stored one by one and read back as a vector
// stall the load), and a 4-bit palette is split for the byte shuffles once per rectangle.
// Integer work only, lane by lane the operations of fetch_in_row and write_texel_select, so
// the pixels are exactly those of the per-texel path.

// Texels uu .. uu + 7 (uu 0-255, wrapping at 256) of texture row trow, unwindowed on u, with
// the palette clut read straight from its row.
template <int Depth>
__attribute__((target("ssse3"), always_inline)) inline __m128i
texels8(const TexSource& src, const uint16_t* trow, const uint16_t* clut, const Palette4& pal, int uu)
{
    if constexpr (Depth == 0) {
        // Four words hold texels uu & ~3 .. + 15; the eight wanted start at byte uu & 3 of the
        // index bytes.
        const int column = src.base_x + (uu >> 2);
        if (uu + 8 <= 256 && column + 4 <= kGpuVramWidth) {
            const __m128i index = nibble_indices(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(trow + column)));
            const __m128i pick = _mm_add_epi8(_mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
                                              _mm_set1_epi8(char(uu & 3)));
            const __m128i own = _mm_shuffle_epi8(index, pick);
            return _mm_unpacklo_epi8(_mm_shuffle_epi8(pal.lo, own), _mm_shuffle_epi8(pal.hi, own));
        }
    } else if constexpr (Depth == 1) {
        const int column = src.base_x + (uu >> 1);
        if (uu + 8 <= 256 && column + 5 <= kGpuVramWidth) {
            uint64_t lo;
            uint16_t hi;
            std::memcpy(&lo, trow + column, sizeof lo);
            std::memcpy(&hi, trow + column + 4, sizeof hi);
            const unsigned __int128 bytes = ((unsigned __int128)hi << 64 | lo) >> ((uu & 1) * 8);
            const uint64_t b = uint64_t(bytes);
            return _mm_setr_epi16(int16_t(clut[b & 255]), int16_t(clut[(b >> 8) & 255]), int16_t(clut[(b >> 16) & 255]),
                                  int16_t(clut[(b >> 24) & 255]), int16_t(clut[(b >> 32) & 255]),
                                  int16_t(clut[(b >> 40) & 255]), int16_t(clut[(b >> 48) & 255]),
                                  int16_t(clut[(b >> 56) & 255]));
        }
    } else {
        const int column = src.base_x + uu;
        if (uu + 8 <= 256 && column + 8 <= kGpuVramWidth)
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(trow + column));
    }
    // Runs that wrap at 256 texels or at column 1023, one texel at a time.
    alignas(16) uint16_t t[8];
    for (int j = 0; j < 8; ++j)
        t[j] = fetch_in_row<Depth>(src, trow, (uu + j) & 255);
    return _mm_load_si128(reinterpret_cast<const __m128i*>(t));
}

// write_texel_select of eight pixels: destination d, texels t; keep gets the lanes left as
// they were.
template <int B, bool C, bool Raw>
__attribute__((target("ssse3"), always_inline)) inline __m128i put8(__m128i d, __m128i t, __m128i mr, __m128i mg,
                                                                    __m128i mb, __m128i set, __m128i& keep)
{
    const __m128i c31 = _mm_set1_epi16(31);
    __m128i c;
    if constexpr (Raw) {
        c = _mm_and_si128(t, _mm_set1_epi16(0x7FFF));
    } else {
        // Products of at most 31 x 31, shifted, stay far below the signed 16-bit limit.
        const __m128i r = _mm_min_epi16(_mm_srli_epi16(_mm_mullo_epi16(_mm_and_si128(t, c31), mr), 4), c31);
        const __m128i g =
            _mm_min_epi16(_mm_srli_epi16(_mm_mullo_epi16(_mm_and_si128(_mm_srli_epi16(t, 5), c31), mg), 4), c31);
        const __m128i b =
            _mm_min_epi16(_mm_srli_epi16(_mm_mullo_epi16(_mm_and_si128(_mm_srli_epi16(t, 10), c31), mb), 4), c31);
        c = _mm_or_si128(r, _mm_or_si128(_mm_slli_epi16(g, 5), _mm_slli_epi16(b, 10)));
    }
    if constexpr (B >= 0) {
        __m128i blended;
        if constexpr (B == 0) {
            const __m128i a = _mm_and_si128(d, _mm_set1_epi16(0x7FFF));
            blended = _mm_add_epi16(_mm_and_si128(a, c),
                                    _mm_srli_epi16(_mm_and_si128(_mm_xor_si128(a, c), _mm_set1_epi16(0x7BDE)), 1));
        } else {
            blended = _mm_setzero_si128();
            for (int shift = 0; shift <= 10; shift += 5) {
                const __m128i dc = _mm_and_si128(_mm_srli_epi16(d, shift), c31);
                const __m128i fc = _mm_and_si128(_mm_srli_epi16(c, shift), c31);
                __m128i o;
                if constexpr (B == 1)
                    o = _mm_min_epi16(_mm_add_epi16(dc, fc), c31);
                else if constexpr (B == 2)
                    o = _mm_subs_epu16(dc, fc);
                else
                    o = _mm_min_epi16(_mm_add_epi16(dc, _mm_srli_epi16(fc, 2)), c31);
                blended = _mm_or_si128(blended, _mm_slli_epi16(o, shift));
            }
        }
        const __m128i semi = _mm_srai_epi16(t, 15);
        c = _mm_or_si128(_mm_and_si128(semi, blended), _mm_andnot_si128(semi, c));
    }
    keep = _mm_cmpeq_epi16(t, _mm_setzero_si128());
    if constexpr (C)
        keep = _mm_or_si128(keep, _mm_srai_epi16(d, 15));
    return _mm_or_si128(_mm_and_si128(keep, d), _mm_andnot_si128(keep, _mm_or_si128(c, set)));
}

// Pixels row[0 .. n) from texels u, u + 1, ... (wrapping at 256) of texture row trow; true
// when any pixel was written.
template <int Depth, int B, bool C, bool Raw>
__attribute__((target("ssse3"), always_inline)) inline bool
rect_row_ssse3(uint16_t* row, const TexSource& src, const uint16_t* trow, const uint16_t* clut, const Palette4& pal,
               int u, int n, const Modulation& m, uint16_t set)
{
    const __m128i mr = _mm_set1_epi16(int16_t(m.r)), mg = _mm_set1_epi16(int16_t(m.g)),
                  mb = _mm_set1_epi16(int16_t(m.b)), set8 = _mm_set1_epi16(int16_t(set));
    __m128i kept_all = _mm_cmpeq_epi16(mr, mr);
    int i = 0;
    if constexpr (Depth == 0) {
        // Sixteen at a time from four whole words while neither u nor the column wraps: one
        // decode of the indices serves both halves.
        const int uu = u & 255;
        if ((uu & 3) == 0) {
            const int last = std::min({n, 256 - uu, (kGpuVramWidth - (src.base_x + (uu >> 2))) * 4});
            for (; i + 16 <= last; i += 16) {
                const __m128i index = nibble_indices(
                    _mm_loadl_epi64(reinterpret_cast<const __m128i*>(trow + src.base_x + ((uu + i) >> 2))));
                const __m128i l = _mm_shuffle_epi8(pal.lo, index), h = _mm_shuffle_epi8(pal.hi, index);
                __m128i* p = reinterpret_cast<__m128i*>(row + i);
                __m128i keep0, keep1;
                const __m128i out0 =
                    put8<B, C, Raw>(_mm_loadu_si128(p), _mm_unpacklo_epi8(l, h), mr, mg, mb, set8, keep0);
                const __m128i out1 =
                    put8<B, C, Raw>(_mm_loadu_si128(p + 1), _mm_unpackhi_epi8(l, h), mr, mg, mb, set8, keep1);
                kept_all = _mm_and_si128(kept_all, _mm_and_si128(keep0, keep1));
                _mm_storeu_si128(p, out0);
                _mm_storeu_si128(p + 1, out1);
            }
        }
    }
    for (; i + 8 <= n; i += 8) {
        __m128i* p = reinterpret_cast<__m128i*>(row + i);
        const __m128i t = texels8<Depth>(src, trow, clut, pal, (u + i) & 255);
        __m128i keep;
        const __m128i out = put8<B, C, Raw>(_mm_loadu_si128(p), t, mr, mg, mb, set8, keep);
        kept_all = _mm_and_si128(kept_all, keep);
        _mm_storeu_si128(p, out);
    }
    int wrote = _mm_movemask_epi8(kept_all) != 0xFFFF;
    if (i < n) {
        alignas(16) uint16_t t[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(t), texels8<Depth>(src, trow, clut, pal, (u + i) & 255));
        for (int j = 0; i + j < n; ++j)
            wrote |= write_texel_select<B, C, Raw>(row + i + j, t[j], m, set);
    }
    return wrote != 0;
}

// The same, called from a row loop that does not run on SSSE3 code itself.
template <int Depth, int B, bool C, bool Raw>
__attribute__((target("ssse3"), noinline)) bool
rect_row_ssse3_call(uint16_t* row, const TexSource& src, const uint16_t* trow, const uint16_t* clut,
                    const Palette4& pal, int u, int n, const Modulation& m, uint16_t set)
{
    return rect_row_ssse3<Depth, B, C, Raw>(row, src, trow, clut, pal, u, n, m, set);
}

// Rows y0 .. y1 - 1 of a rectangle at scale 1 whose rows all take rect_row_ssse3: row yy
// reads texture row v0 + yy - y and writes columns [x0, x0 + n) from texel u.
template <int Depth, int B, bool C, bool Raw>
__attribute__((target("ssse3"))) void rect_rows_ssse3(const SwRasterTarget& t, int y, int y0, int y1, int x0, int n,
                                                      int u, int v0, const TexSource& src, const Modulation& m,
                                                      uint16_t set)
{
    // Local copies: the vector stores may alias anything, and would otherwise make every row
    // read the source and the modulation from memory again.
    const TexSource s = src;
    const Modulation mod = m;
    const uint16_t* clut = s.clut_row + s.clut_x;
    Palette4 pal{};
    if constexpr (Depth == 0)
        pal = palette4_of(clut);
    const bool mark = is_vram(t);
    uint16_t* row = target_row(t, y0) + x0;
    const size_t pitch = size_t(t.width);
    for (int yy = y0; yy < y1; ++yy, row += pitch) {
        const uint16_t* trow = tex_row_of(s, (v0 + yy - y) & 255);
        if (rect_row_ssse3<Depth, B, C, Raw>(row, s, trow, clut, pal, u, n, mod, set) && mark)
            gpu_vram_dirty_note_row(yy);
    }
}

// ---- Tile rows ----
// The title's and the menu's tile layers are thousands of 8- and 16-wide rectangles of raw
// 4-bit texels drawn opaque, each row starting on a texture word. Such a row is one load of
// its two or four texture words and three byte shuffles of its indices (the texel's low
// byte, its stored high byte, whether it is transparent), then one blend with the row as it
// was: the operations of rect_row_ssse3 for that row with nothing of its general loop.

// The 4-bit palette as the bytes the tile rows store: the low byte of each entry; its high
// byte without bit 15 and with the set bit; all ones where the entry is 0 (transparent).
struct TilePalette {
    __m128i lo, hi, opaque;
};

__attribute__((target("avx2"), always_inline)) inline TilePalette tile_palette(const uint16_t* clut, uint16_t set)
{
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(clut));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(clut + 8));
    const __m128i low_bytes = _mm_setr_epi8(0, 2, 4, 6, 8, 10, 12, 14, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i high_bytes = _mm_setr_epi8(1, 3, 5, 7, 9, 11, 13, 15, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i lo = _mm_unpacklo_epi64(_mm_shuffle_epi8(a, low_bytes), _mm_shuffle_epi8(b, low_bytes));
    const __m128i hi = _mm_unpacklo_epi64(_mm_shuffle_epi8(a, high_bytes), _mm_shuffle_epi8(b, high_bytes));
    const __m128i zero = _mm_setzero_si128();
    // Entry j is 0 where both its bytes are: the words compared as they are, packed to bytes.
    const __m128i clear = _mm_packs_epi16(_mm_cmpeq_epi16(a, zero), _mm_cmpeq_epi16(b, zero));
    return TilePalette{lo, _mm_or_si128(_mm_and_si128(hi, _mm_set1_epi8(0x7F)), _mm_set1_epi8(char(set >> 8))),
                       _mm_xor_si128(clear, _mm_cmpeq_epi8(zero, zero))};
}

// Rows y0 .. y1 - 1 of N (8 or 16) pixels from row on, pitch apart: row y0 + k takes the
// texels of texture row (v + k) & 255 from its word column on. Check: the mask check keeps
// pixels whose bit 15 is set. Mark: rows written are noted as dirty.
template <bool Check, int N, bool Mark>
__attribute__((target("avx2"), always_inline)) inline void tile4_rows_of(uint16_t* row, size_t pitch, int y0, int y1,
                                                                        int v, int column, const TexSource& s,
                                                                        const TilePalette& pal)
{
    const __m128i nibble = _mm_set1_epi8(0x0F);
    for (int yy = y0; yy < y1; ++yy, row += pitch, v = (v + 1) & 255) {
        const uint16_t* words = tex_row_of(s, v) + column;
        // Texel 2j in the low nibble of byte j, 2j + 1 in its high one.
        const __m128i w = N == 16 ? _mm_loadl_epi64(reinterpret_cast<const __m128i*>(words))
                                  : _mm_cvtsi32_si128(int(uint32_t(words[0]) | uint32_t(words[1]) << 16));
        const __m128i index = _mm_unpacklo_epi8(_mm_and_si128(w, nibble), _mm_and_si128(_mm_srli_epi16(w, 4), nibble));
        const __m128i lo = _mm_shuffle_epi8(pal.lo, index), hi = _mm_shuffle_epi8(pal.hi, index);
        const __m128i opaque = _mm_shuffle_epi8(pal.opaque, index);
        bool wrote;
        if constexpr (N == 16) {
            __m256i* p = reinterpret_cast<__m256i*>(row);
            const __m256i d = _mm256_loadu_si256(p);
            const __m256i value = _mm256_set_m128i(_mm_unpackhi_epi8(lo, hi), _mm_unpacklo_epi8(lo, hi));
            __m256i put = _mm256_cvtepi8_epi16(opaque);
            if constexpr (Check)
                put = _mm256_andnot_si256(_mm256_srai_epi16(d, 15), put);
            _mm256_storeu_si256(p, _mm256_blendv_epi8(d, value, put));
            wrote = Mark && !_mm256_testz_si256(put, put);
        } else {
            __m128i* p = reinterpret_cast<__m128i*>(row);
            const __m128i d = _mm_loadu_si128(p);
            __m128i put = _mm_cvtepi8_epi16(opaque);
            if constexpr (Check)
                put = _mm_andnot_si128(_mm_srai_epi16(d, 15), put);
            _mm_storeu_si128(p, _mm_blendv_epi8(d, _mm_unpacklo_epi8(lo, hi), put));
            wrote = Mark && !_mm_testz_si128(put, put);
        }
        if (wrote)
            gpu_vram_dirty_mark_row_impl(yy);
    }
}

// Rows y0 .. y1 - 1 of a rectangle of N columns from x0: row yy takes the texels of texture
// row v0 + yy - y from its word column on.
template <bool Check, int N>
__attribute__((target("avx2"))) void tile4_rows_avx2(const SwRasterTarget& t, int y, int y0, int y1, int x0,
                                                      int column, int v0, const TexSource& src, uint16_t set)
{
    const TexSource s = src;
    const TilePalette pal = tile_palette(s.clut_row + s.clut_x, set);
    uint16_t* row = target_row(t, y0) + x0;
    const size_t pitch = size_t(t.width);
    const int v = (v0 + y0 - y) & 255;
    // Whether rows are noted as dirty, asked once: nothing in a draw changes it.
    if (is_vram(t) && g_psx_vram_dirty_tracking != 0)
        tile4_rows_of<Check, N, true>(row, pitch, y0, y1, v, column, s, pal);
    else
        tile4_rows_of<Check, N, false>(row, pitch, y0, y1, v, column, s, pal);
}

// The tile rows straight from a rectangle clipped to columns [x0, x1) and rows [y0, y1): the
// drawing state is tested first and nothing of the general set-up is made (it costs as much
// as a tile's rows). They draw the rectangles whose rows textured_rect_impl would all hand to
// rect_row_ssse3 as raw and opaque, of 4-bit texels, 8 or 16 wide, starting on a texture word
// without wrapping at u 256; false, having done nothing, for every other.
bool tile4_rect(const SwRasterTarget& t, int x, int y, int y0, int y1, int x0, int x1, int u0, int v0,
                uint16_t clut_x, uint16_t clut_y, uint16_t tpage)
{
    const int n = x1 - x0;
    const int uu = (u0 + x0 - x) & 255;
    if (!g_sw_tile_rows_enabled || (n != 16 && n != 8) || (uu & 3) != 0 || uu + n > 256 || tex_depth(tpage) != 0 ||
        g_state.semi_trans_enabled || t.scale > 1 || g_state.texture_filter || !has_avx2())
        return false;
    // The source's and_u 0xFF and or_u 0 (no window on u), a palette that does not wrap.
    if (((g_state.tw_mask_x * 8) & 0xFF) != 0 || (g_state.tw_off_x & g_state.tw_mask_x) != 0 ||
        clut_x + 16 > kGpuVramWidth || !state_modulation().raw)
        return false;
    // No row may read what it writes. Columns that meet the texture page or the palette are
    // asked row by row, as textured_rect_impl asks them: where no row does, its rows all take
    // rect_row_ssse3 with the palette as the draw found it, and the texels and palette entries
    // no row writes are the same read before any row or as each row is drawn.
    const TexFootprint foot = tex_footprint(t, tpage, clut_x, clut_y);
    if (foot.vram && (columns_meet(x0, x1, foot.page_x, foot.page_cols) || columns_meet(x0, x1, foot.clut_x, foot.clut_cols)))
        for (int yy = y0; yy < y1; ++yy)
            if (span_reads_itself(foot, yy, x0, x1))
                return false;
    const TexSource src = tex_source(tpage, clut_x, clut_y);
    const uint16_t set = set_bit();
    // (The page's last word column is at most 960 + 63: the row's words stay inside VRAM.)
    const int column = src.base_x + (uu >> 2);
    const bool check = g_state.mask_check_bit != 0;
    if (n == 16) {
        if (check)
            tile4_rows_avx2<true, 16>(t, y, y0, y1, x0, column, v0, src, set);
        else
            tile4_rows_avx2<false, 16>(t, y, y0, y1, x0, column, v0, src, set);
    } else {
        if (check)
            tile4_rows_avx2<true, 8>(t, y, y0, y1, x0, column, v0, src, set);
        else
            tile4_rows_avx2<false, 8>(t, y, y0, y1, x0, column, v0, src, set);
    }
    ++g_sw_tile_rows;
    return true;
}

// Whether the rows of a rectangle at scale 1 may take rect_row_ssse3.
template <int Depth>
inline bool rect_rows_fast(const TexSource& src, int s)
{
    const int palette = Depth == 0 ? 16 : Depth == 1 ? 256 : 0;
    return s == 1 && has_ssse3() && src.and_u == 0xFF && src.or_u == 0 && src.clut_x + palette <= kGpuVramWidth;
}

// Pixel (x + k, y + i) takes texel (u0 + k / s, v0 + i / s): each texel covers an s x s
// block of the target.
template <int Depth, int B, bool C>
void textured_rect_impl(const SwRasterTarget& t, int x, int y, int y0, int y1, int x0, int x1,
                        int u0, int v0, const TexSource& src, uint16_t tpage, uint16_t clut_x,
                        uint16_t clut_y)
{
    const int s = std::max(t.scale, 1);
    const uint16_t set = set_bit();
    const bool mark = is_vram(t);
    const Modulation m = state_modulation();
    const bool filtered = g_state.texture_filter != 0;
    const float offset = filter_offset(s);
    const TexFootprint foot = tex_footprint(t, tpage, clut_x, clut_y);
    const int k0 = x0 - x, n = x1 - x0;
    int cached_v = -1; // the texture row whose texels `texels` holds
    const uint16_t* texels = s_row_texels;
    const bool fast = !filtered && rect_rows_fast<Depth>(src, s);
    // Columns that meet neither the texture page nor the palette: no row reads itself.
    if (fast && !(foot.vram && (columns_meet(x0, x1, foot.page_x, foot.page_cols) ||
                                columns_meet(x0, x1, foot.clut_x, foot.clut_cols)))) {
        if (m.raw)
            rect_rows_ssse3<Depth, B, C, true>(t, y, y0, y1, x0, n, u0 + k0, v0, src, m, set);
        else
            rect_rows_ssse3<Depth, B, C, false>(t, y, y0, y1, x0, n, u0 + k0, v0, src, m, set);
        return;
    }
    const uint16_t* clut = src.clut_row + src.clut_x;
    Palette4 pal{};
    if (Depth == 0 && fast)
        pal = palette4_of(clut);
    for (int yy = y0; yy < y1; ++yy) {
        const int i = yy - y;
        uint16_t* row = target_row(t, yy);
        bool wrote = false;
        const bool live = span_reads_itself(foot, yy, x0, x1);
        if (filtered) {
            const float fv = float(v0) + float(i) / float(s) + offset;
            for (int xx = x0; xx < x1; ++xx) {
                const float fu = float(u0) + float(xx - x) / float(s) + offset;
                const uint16_t texel = texel_fetch_bilinear(fu, fv, tpage, clut_x, clut_y);
                if (live)
                    wrote |= put_texel<B, C>(row + xx, texel, m, set);
                else
                    s_row_texels[xx - x0] = texel;
            }
            if (!live)
                wrote = write_texels<B, C>(row + x0, s_row_texels, n, m, set);
            cached_v = -1;
        } else if (live) {
            const int v = (v0 + i / s) & 255;
            const uint16_t* trow = tex_row_of(src, v);
            int kq = k0 / s, kr = k0 % s;
            for (int xx = x0; xx < x1; ++xx) {
                wrote |= put_texel<B, C>(row + xx, fetch_in_row<Depth>(src, trow, (u0 + kq) & 255), m, set);
                if (++kr == s) {
                    kr = 0;
                    ++kq;
                }
            }
            cached_v = -1; // this row may have changed the texture
            if (Depth == 0 && fast)
                pal = palette4_of(clut); // or the palette
        } else if (fast) {
            const uint16_t* trow = tex_row_of(src, (v0 + i) & 255);
            wrote = m.raw ? rect_row_ssse3_call<Depth, B, C, true>(row + x0, src, trow, clut, pal, u0 + k0, n, m, set)
                          : rect_row_ssse3_call<Depth, B, C, false>(row + x0, src, trow, clut, pal, u0 + k0, n, m, set);
        } else {
            const int v = (v0 + i / s) & 255;
            if (v != cached_v) {
                texels = fetch_rect_row<Depth>(src, tex_row_of(src, v), u0, k0, n, s, s_row_texels);
                cached_v = v;
            }
            wrote = write_texels<B, C>(row + x0, texels, n, m, set);
        }
        if (mark && wrote)
            gpu_vram_dirty_note_row(yy);
    }
}

template <int Depth, int B, bool C>
void textured_rect_scaled_impl(const SwRasterTarget& t, int x, int y, int w, int h, int y0, int y1,
                               int x0, int x1, int u0, int v0, int u1, int v1,
                               const TexSource& src, uint16_t tpage, uint16_t clut_x,
                               uint16_t clut_y)
{
    const uint16_t set = set_bit();
    const bool mark = is_vram(t);
    const Modulation m = state_modulation();
    const bool filtered = g_state.texture_filter != 0;
    const float offset = filter_offset(t.scale);
    const TexFootprint foot = tex_footprint(t, tpage, clut_x, clut_y);
    const int du = u1 - u0, dv = v1 - v0, n = x1 - x0;
    RatioStep vs(dv, h, y0 - y);
    const RatioStep u_start(du, w, x0 - x);
    int cached_v = -1;
    for (int yy = y0; yy < y1; ++yy, vs.next()) {
        uint16_t* row = target_row(t, yy);
        bool wrote = false;
        const bool live = span_reads_itself(foot, yy, x0, x1);
        if (filtered) {
            const float fv = float(v0) + float(dv) * float(yy - y) / float(h) + offset;
            for (int xx = x0; xx < x1; ++xx) {
                const float fu = float(u0) + float(du) * float(xx - x) / float(w) + offset;
                const uint16_t texel = texel_fetch_bilinear(fu, fv, tpage, clut_x, clut_y);
                if (live)
                    wrote |= put_texel<B, C>(row + xx, texel, m, set);
                else
                    s_row_texels[xx - x0] = texel;
            }
            if (!live)
                wrote = write_texels<B, C>(row + x0, s_row_texels, n, m, set);
            cached_v = -1;
            if (mark && wrote)
                gpu_vram_dirty_note_row(yy);
            continue;
        }
        const int v = int((v0 + vs.value()) & 255);
        const uint16_t* trow = tex_row_of(src, v);
        RatioStep us = u_start;
        if (live) {
            for (int xx = x0; xx < x1; ++xx, us.next())
                wrote |= put_texel<B, C>(row + xx, fetch_in_row<Depth>(src, trow, int((u0 + us.value()) & 255)), m, set);
            cached_v = -1;
        } else {
            if (v != cached_v) {
                for (int k = 0; k < n; ++k, us.next())
                    s_row_texels[k] = fetch_in_row<Depth>(src, trow, int((u0 + us.value()) & 255));
                cached_v = v;
            }
            wrote = write_texels<B, C>(row + x0, s_row_texels, n, m, set);
        }
        if (mark && wrote)
            gpu_vram_dirty_note_row(yy);
    }
}

} // namespace

void sw::raster_textured_rect(const SwRasterTarget& t, int x, int y, int w, int h, int u0, int v0,
                              uint16_t clut_x, uint16_t clut_y, uint16_t tpage)
{
    int y0, y1, x0, x1;
    clip_rows(t, y, int64_t(y) + h, y0, y1);
    clip_cols(t, x, int64_t(x) + w, x0, x1);
    if (y0 >= y1 || x0 >= x1)
        return;
    if (tile4_rect(t, x, y, y0, y1, x0, x1, u0, v0, clut_x, clut_y, tpage))
        return;
    const TexSource src = tex_source(tpage, clut_x, clut_y);
    const int depth = tex_depth(tpage);
    with_pixel_mode([&]<int B, bool C>() {
        switch (depth) {
        case 0:
            textured_rect_impl<0, B, C>(t, x, y, y0, y1, x0, x1, u0, v0, src, tpage, clut_x, clut_y);
            break;
        case 1:
            textured_rect_impl<1, B, C>(t, x, y, y0, y1, x0, x1, u0, v0, src, tpage, clut_x, clut_y);
            break;
        default:
            textured_rect_impl<2, B, C>(t, x, y, y0, y1, x0, x1, u0, v0, src, tpage, clut_x, clut_y);
            break;
        }
    });
}

void sw::raster_textured_rect_scaled(const SwRasterTarget& t, int x, int y, int w, int h, int u0,
                                     int v0, int u1, int v1, uint16_t clut_x, uint16_t clut_y,
                                     uint16_t tpage)
{
    if (w <= 0 || h <= 0)
        return;
    int y0, y1, x0, x1;
    clip_rows(t, y, int64_t(y) + h, y0, y1);
    clip_cols(t, x, int64_t(x) + w, x0, x1);
    if (y0 >= y1 || x0 >= x1)
        return;
    const TexSource src = tex_source(tpage, clut_x, clut_y);
    const int depth = tex_depth(tpage);
    with_pixel_mode([&]<int B, bool C>() {
        switch (depth) {
        case 0:
            textured_rect_scaled_impl<0, B, C>(t, x, y, w, h, y0, y1, x0, x1, u0, v0, u1, v1, src, tpage, clut_x, clut_y);
            break;
        case 1:
            textured_rect_scaled_impl<1, B, C>(t, x, y, w, h, y0, y1, x0, x1, u0, v0, u1, v1, src, tpage, clut_x, clut_y);
            break;
        default:
            textured_rect_scaled_impl<2, B, C>(t, x, y, w, h, y0, y1, x0, x1, u0, v0, u1, v1, src, tpage, clut_x, clut_y);
            break;
        }
    });
}

// ---------------------------------------------------------------------------------------
// The passes

namespace {

SwRasterTarget hires_target()
{
    const int s = g_state.scale;
    return SwRasterTarget{g_state.hr,           g_state.hr_w,         g_state.hr_h,
                          s,              s * g_state.clip_x1,  s * g_state.clip_y1,
                          s * (g_state.clip_x2 + 1) - 1, s * (g_state.clip_y2 + 1) - 1};
}

// The wide pass ignores the drawing area horizontally, so primitives drawn into the
// display buffer reach the margins beside it.
SwRasterTarget wide_target()
{
    const int s = g_state.scale;
    return SwRasterTarget{g_state.wide_cur, g_state.wide_w * s, kGpuVramHeight * s, s, 0, s * g_state.clip_y1,
                          g_state.wide_w * s - 1, s * (g_state.clip_y2 + 1) - 1};
}

inline bool hires_pass()
{
    return g_state.scale > 1 && g_state.hr;
}

inline bool wide_pass()
{
    return g_state.wide_cur != nullptr;
}

// S * p / 65536 of a 16.16 value, rounded half away from zero.
inline int scale_precise(int s, int32_t p)
{
    const int64_t n = int64_t(s) * p;
    return n >= 0 ? int((n + 32768) >> 16) : -int((32768 - n) >> 16);
}

// The backdrop stretch of the wide pass: x -> R(c + (x - c) * f) about the display
// buffer's centre. Asks the widescreen engine only while stretching is allowed.
struct Stretch {
    bool on = false;
    float centre = 0.0f;
    float factor = 1.0f;

    int apply(int x) const { return round_half_away(centre + (float(x) - centre) * factor); }
};

Stretch backdrop_stretch()
{
    Stretch st;
    if (!g_ws_bd_stretch_on || g_state.wide_w <= 0)
        return st;
    if (g_ws_hooks.prim_in_backdrop() == 0)
        return st;
    const int display = g_state.wide_w - 2 * g_state.wide_off;
    if (display <= 0)
        return st;
    st.on = true;
    st.centre = float(g_state.wide_cur_base) + float(display) / 2.0f;
    st.factor = g_ws_bd_stretch_pct > 0 ? float(g_ws_bd_stretch_pct) / 100.0f
                                        : float(g_state.wide_w) / float(display);
    return st;
}

// Target vertices of a triangle in the high-resolution and wide passes.
struct PassVerts {
    int x[3], y[3];
};

PassVerts hires_verts(const int xs[3], const int ys[3])
{
    PassVerts p;
    const int s = g_state.scale;
    for (int i = 0; i < 3; ++i) {
        p.x[i] = g_state.precise_valid ? scale_precise(s, g_state.precise_x16[i]) : s * xs[i];
        p.y[i] = g_state.precise_valid ? scale_precise(s, g_state.precise_y16[i]) : s * ys[i];
    }
    return p;
}

PassVerts wide_verts(const int xs[3], const int ys[3])
{
    PassVerts p = hires_verts(xs, ys);
    const int s = g_state.scale;
    const int shift = g_state.wide_off - g_state.wide_cur_base;
    const Stretch st = backdrop_stretch();
    for (int i = 0; i < 3; ++i) {
        if (g_state.precise_valid)
            p.x[i] = s * shift + scale_precise(s, g_state.precise_x16[i]);
        else if (st.on)
            p.x[i] = s * (shift + st.apply(xs[i]));
        else
            p.x[i] = s * (xs[i] + shift);
    }
    return p;
}

void clear_triangle_extras()
{
    g_state.precise_valid = 0;
    g_state.perspective_valid = 0;
}

bool collinear(int x0, int y0, int x1, int y1, int x2, int y2)
{
    return (int64_t(y2) - y0) * (int64_t(x1) - x0) == (int64_t(y1) - y0) * (int64_t(x2) - x0);
}

// Limits of one axis from (lo, hi): the same 256-texel block keeps them, otherwise the
// whole 0-255 range.
void store_limits(int axis, int lo, int hi)
{
    if ((lo >> 8) == (hi >> 8)) {
        g_state.uv_lim[axis] = lo & 255;
        g_state.uv_lim[axis + 2] = hi & 255;
    } else {
        g_state.uv_lim[axis] = 0;
        g_state.uv_lim[axis + 2] = 255;
    }
}

void rect_limits_axis(int axis, int a, int b)
{
    int lo = std::min(a, b), hi = std::max(a, b);
    if (b > a && lo < hi)
        --hi;
    else if (b < a && lo < hi)
        ++lo;
    store_limits(axis, lo, hi);
}

void set_rect_limits(int ua, int ub, int va, int vb)
{
    if (!g_state.texture_filter)
        return;
    rect_limits_axis(0, ua, ub);
    rect_limits_axis(1, va, vb);
}

[[gnu::noinline]] void triangle_limits(const int xs[3], const int ys[3], const int us[3], const int vs[3])
{
    const int64_t area = (int64_t(xs[1]) - xs[0]) * (int64_t(ys[2]) - ys[0]) -
                         (int64_t(xs[2]) - xs[0]) * (int64_t(ys[1]) - ys[0]);
    const int* coords[2] = {us, vs};
    for (int axis = 0; axis < 2; ++axis) {
        const int* c = coords[axis];
        int lo = std::min({c[0], c[1], c[2]}), hi = std::max({c[0], c[1], c[2]});
        const int64_t gx = int64_t(c[0]) * (ys[1] - ys[2]) + int64_t(c[1]) * (ys[2] - ys[0]) +
                           int64_t(c[2]) * (ys[0] - ys[1]);
        const int64_t gy = int64_t(c[0]) * (xs[2] - xs[1]) + int64_t(c[1]) * (xs[0] - xs[2]) +
                           int64_t(c[2]) * (xs[1] - xs[0]);
        if ((gx != 0) != (gy != 0)) {
            int64_t g = gx != 0 ? gx : gy;
            if (area < 0)
                g = -g;
            if (lo < hi) {
                if (g > 0)
                    --hi;
                else if (g < 0)
                    ++lo;
            }
        }
        store_limits(axis, lo, hi);
    }
}

// Tested here, so that the unfiltered draw does not even build the arrays.
inline void set_triangle_limits(const int xs[3], const int ys[3], const int us[3], const int vs[3])
{
    if (g_state.texture_filter)
        triangle_limits(xs, ys, us, vs);
}

} // namespace

void sw_draw_flat_triangle(int x0, int y0, int x1, int y1, int x2, int y2, uint16_t color)
{
    if (!g_state.vram)
        return;
    const int xs[3] = {x0, x1, x2}, ys[3] = {y0, y1, y2};
    raster_flat_triangle(vram_target(), x0, y0, x1, y1, x2, y2, color);
    if (hires_pass()) {
        const PassVerts p = hires_verts(xs, ys);
        raster_flat_triangle(hires_target(), p.x[0], p.y[0], p.x[1], p.y[1], p.x[2], p.y[2], color);
    }
    if (wide_pass()) {
        const PassVerts p = wide_verts(xs, ys);
        raster_flat_triangle(wide_target(), p.x[0], p.y[0], p.x[1], p.y[1], p.x[2], p.y[2], color);
    }
    clear_triangle_extras();
}

void sw_draw_gouraud_triangle(int x0, int y0, uint16_t c0, int x1, int y1, uint16_t c1, int x2,
                              int y2, uint16_t c2)
{
    if (!g_state.vram)
        return;
    const int xs[3] = {x0, x1, x2}, ys[3] = {y0, y1, y2};
    raster_gouraud_triangle(vram_target(), x0, y0, c0, x1, y1, c1, x2, y2, c2);
    if (hires_pass()) {
        const PassVerts p = hires_verts(xs, ys);
        raster_gouraud_triangle(hires_target(), p.x[0], p.y[0], c0, p.x[1], p.y[1], c1, p.x[2], p.y[2], c2);
    }
    if (wide_pass()) {
        const PassVerts p = wide_verts(xs, ys);
        raster_gouraud_triangle(wide_target(), p.x[0], p.y[0], c0, p.x[1], p.y[1], c1, p.x[2], p.y[2], c2);
    }
    clear_triangle_extras();
}

void sw_draw_textured_triangle(int x0, int y0, int u0, int v0, int x1, int y1, int u1, int v1,
                               int x2, int y2, int u2, int v2, uint16_t clut_x, uint16_t clut_y,
                               uint16_t tpage)
{
    if (!g_state.vram)
        return;
    if (collinear(x0, y0, x1, y1, x2, y2)) {
        clear_triangle_extras();
        return;
    }
    // The usual draw: VRAM only, in the usual state.
    if (!hires_pass() && !wide_pass() &&
        raster_tex_triangle_direct(x0, y0, u0, v0, x1, y1, u1, v1, x2, y2, u2, v2, clut_x, clut_y, tpage)) {
        clear_triangle_extras();
        return;
    }
    const int xs[3] = {x0, x1, x2}, ys[3] = {y0, y1, y2};
    const int us[3] = {u0, u1, u2}, vs[3] = {v0, v1, v2};
    set_triangle_limits(xs, ys, us, vs);
    // One record for every pass; the passes differ only in their vertices' positions.
    const float* q = g_state.perspective_q;
    TexTriangle tri;
    textured_triangle_record(tri, x0, y0, u0, v0, x1, y1, u1, v1, x2, y2, u2, v2, clut_x, clut_y, tpage,
                             g_state.perspective_valid, q[0], q[1], q[2]);
    raster_tex_triangle(vram_target(), tri);
    const auto place = [&](const PassVerts& p) {
        for (int i = 0; i < 3; ++i) {
            tri.xs[i] = p.x[i];
            tri.ys[i] = p.y[i];
        }
    };
    if (hires_pass()) {
        place(hires_verts(xs, ys));
        raster_tex_triangle(hires_target(), tri);
    }
    if (wide_pass()) {
        place(wide_verts(xs, ys));
        raster_tex_triangle(wide_target(), tri);
    }
    clear_triangle_extras();
}

void sw_draw_shaded_textured_triangle(int x0, int y0, int u0, int v0, uint32_t rgb0, int x1,
                                      int y1, int u1, int v1, uint32_t rgb1, int x2, int y2,
                                      int u2, int v2, uint32_t rgb2, uint16_t clut_x,
                                      uint16_t clut_y, uint16_t tpage, int raw)
{
    if (!g_state.vram)
        return;
    if (collinear(x0, y0, x1, y1, x2, y2)) {
        clear_triangle_extras();
        return;
    }
    const int xs[3] = {x0, x1, x2}, ys[3] = {y0, y1, y2};
    const int us[3] = {u0, u1, u2}, vs[3] = {v0, v1, v2};
    set_triangle_limits(xs, ys, us, vs);
    const uint32_t rgb[3] = {rgb0, rgb1, rgb2};
    int c[3][3];
    for (int i = 0; i < 3; ++i) {
        c[i][0] = int((rgb[i] >> 3) & 31);
        c[i][1] = int((rgb[i] >> 11) & 31);
        c[i][2] = int((rgb[i] >> 19) & 31);
    }
    const int persp = g_state.perspective_valid;
    const float* q = g_state.perspective_q;
    auto draw = [&](const SwRasterTarget& t, const int* px, const int* py) {
        raster_shaded_textured_triangle(t, px[0], py[0], u0, v0, c[0][0], c[0][1], c[0][2], px[1],
                                        py[1], u1, v1, c[1][0], c[1][1], c[1][2], px[2], py[2], u2,
                                        v2, c[2][0], c[2][1], c[2][2], clut_x, clut_y, tpage, raw,
                                        persp, q[0], q[1], q[2]);
    };
    draw(vram_target(), xs, ys);
    if (hires_pass()) {
        const PassVerts p = hires_verts(xs, ys);
        draw(hires_target(), p.x, p.y);
    }
    if (wide_pass()) {
        const PassVerts p = wide_verts(xs, ys);
        draw(wide_target(), p.x, p.y);
    }
    clear_triangle_extras();
}

namespace {

// The stretched span [x0', x1') of a rectangle from x of width w, in native columns.
void stretched_span(const Stretch& st, int x, int w, int& sx0, int& sx1)
{
    sx0 = st.apply(x);
    sx1 = st.apply(x + w);
}

} // namespace

void sw_draw_flat_rect(int x, int y, int w, int h, uint16_t color)
{
    if (!g_state.vram)
        return;
    raster_flat_rect(vram_target(), x, y, w, h, color);
    const int s = g_state.scale;
    if (hires_pass())
        raster_flat_rect(hires_target(), s * x, s * y, s * w, s * h, color);
    if (wide_pass()) {
        const SwRasterTarget t = wide_target();
        const int base = g_state.wide_cur_base, margin = g_state.wide_off;
        const int display = g_state.wide_w - 2 * margin;
        if (x <= base && display >= 1 && int64_t(x) + w - base >= display) {
            raster_flat_rect(t, 0, s * y, s * g_state.wide_w, s * h, color);
        } else {
            const Stretch st = backdrop_stretch();
            if (st.on) {
                int sx0, sx1;
                stretched_span(st, x, w, sx0, sx1);
                raster_flat_rect(t, s * (margin - base + sx0), s * y, s * (sx1 - sx0), s * h, color);
            } else {
                raster_flat_rect(t, s * (x + margin - base), s * y, s * w, s * h, color);
            }
        }
    }
}

void sw_draw_textured_rect(int x, int y, int w, int h, int u0, int v0, uint16_t clut_x,
                           uint16_t clut_y, uint16_t tpage)
{
    if (!g_state.vram)
        return;
    set_rect_limits(u0, u0 + w, v0, v0 + h);
    raster_textured_rect(vram_target(), x, y, w, h, u0, v0, clut_x, clut_y, tpage);
    const int s = g_state.scale;
    if (hires_pass())
        raster_textured_rect(hires_target(), s * x, s * y, s * w, s * h, u0, v0, clut_x, clut_y, tpage);
    if (wide_pass()) {
        const SwRasterTarget t = wide_target();
        const int shift = g_state.wide_off - g_state.wide_cur_base;
        const Stretch st = backdrop_stretch();
        if (st.on) {
            int sx0, sx1;
            stretched_span(st, x, w, sx0, sx1);
            if (s * (sx1 - sx0) > 0 && s * h > 0)
                raster_textured_rect_scaled(t, s * (shift + sx0), s * y, s * (sx1 - sx0), s * h, u0,
                                            v0, u0 + w, v0 + h, clut_x, clut_y, tpage);
        } else {
            raster_textured_rect(t, s * (x + shift), s * y, s * w, s * h, u0, v0, clut_x, clut_y, tpage);
        }
    }
}

void sw_draw_textured_rect_scaled(int x, int y, int w, int h, int u0, int v0, int u1, int v1,
                                  uint16_t clut_x, uint16_t clut_y, uint16_t tpage)
{
    if (!g_state.vram)
        return;
    set_rect_limits(u0, u1, v0, v1);
    raster_textured_rect_scaled(vram_target(), x, y, w, h, u0, v0, u1, v1, clut_x, clut_y, tpage);
    const int s = g_state.scale;
    if (hires_pass() && s * w >= 1 && s * h >= 1)
        raster_textured_rect_scaled(hires_target(), s * x, s * y, s * w, s * h, u0, v0, u1, v1,
                                    clut_x, clut_y, tpage);
    if (wide_pass()) {
        const SwRasterTarget t = wide_target();
        const int shift = g_state.wide_off - g_state.wide_cur_base;
        const Stretch st = backdrop_stretch();
        if (st.on) {
            int sx0, sx1;
            stretched_span(st, x, w, sx0, sx1);
            if (s * (sx1 - sx0) > 0 && s * h > 0)
                raster_textured_rect_scaled(t, s * (shift + sx0), s * y, s * (sx1 - sx0), s * h, u0,
                                            v0, u1, v1, clut_x, clut_y, tpage);
        } else {
            raster_textured_rect_scaled(t, s * (x + shift), s * y, s * w, s * h, u0, v0, u1, v1,
                                        clut_x, clut_y, tpage);
        }
    }
}

// ---------------------------------------------------------------------------------------
// Lines

namespace {

// Longer than any line the GPU sends (it drops lines wider than 1023 or taller than 511);
// a longer one is not drawn rather than stepped for billions of points.
constexpr int64_t kMaxLineExtent = 4096;

template <int B, bool C>
void line_point(int x, int y, uint16_t color, uint16_t set, bool hires, bool wide)
{
    if (x >= g_state.clip_x1 && x <= g_state.clip_x2 && y >= g_state.clip_y1 && y <= g_state.clip_y2 && x >= 0 &&
        x < kGpuVramWidth && y >= 0 && y < kGpuVramHeight) {
        if (put_px<B, C>(g_state.vram + size_t(y) * kGpuVramWidth + x, color, set))
            gpu_vram_dirty_note_row(y);
    }
    const int s = g_state.scale;
    if (hires) {
        const SwRasterTarget t = hires_target();
        for (int j = 0; j < s; ++j) {
            const int64_t py = int64_t(s) * y + j;
            if (py < 0 || py >= t.height || py < t.clip_y1 || py > t.clip_y2)
                continue;
            for (int l = 0; l < s; ++l) {
                const int64_t px = int64_t(s) * x + l;
                if (px < 0 || px >= t.width || px < t.clip_x1 || px > t.clip_x2)
                    continue;
                put_px<B, C>(target_row(t, int(py)) + px, color, set);
            }
        }
    }
    if (wide) {
        const SwRasterTarget t = wide_target();
        const int64_t wx = int64_t(s) * (int64_t(x) + g_state.wide_off - g_state.wide_cur_base);
        for (int j = 0; j < s; ++j) {
            const int64_t py = int64_t(s) * y + j;
            if (py < 0 || py >= t.height || py < t.clip_y1 || py > t.clip_y2)
                continue;
            for (int l = 0; l < s; ++l) {
                const int64_t px = wx + l;
                if (px < 0 || px >= t.width)
                    continue;
                put_px<B, C>(target_row(t, int(py)) + px, color, set);
            }
        }
    }
}

// Bresenham from (x0, y0) to (x1, y1), both ends drawn; colour_at(k, n) gives the colour of
// step k of n.
template <class ColourAt>
void draw_line_points(int x0, int y0, int x1, int y1, ColourAt&& colour_at)
{
    if (!g_state.vram)
        return;
    const int64_t dx = x1 > x0 ? int64_t(x1) - x0 : int64_t(x0) - x1;
    const int64_t dy = y1 > y0 ? int64_t(y1) - y0 : int64_t(y0) - y1;
    if (dx > kMaxLineExtent || dy > kMaxLineExtent)
        return;
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    const int n = int(std::max<int64_t>({dx, dy, 1}));
    const uint16_t set = set_bit();
    const bool hires = hires_pass(), wide = wide_pass();
    with_pixel_mode([&]<int B, bool C>() {
        int64_t err = dx - dy;
        int x = x0, y = y0;
        for (int k = 0;; ++k) {
            line_point<B, C>(x, y, colour_at(k, n), set, hires, wide);
            if (x == x1 && y == y1)
                break;
            const int64_t e2 = 2 * err;
            if (e2 >= -dy) {
                err -= dy;
                x += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y += sy;
            }
        }
    });
}

} // namespace

void sw_draw_line(int x0, int y0, int x1, int y1, uint16_t color)
{
    draw_line_points(x0, y0, x1, y1, [color](int, int) { return color; });
}

void sw_draw_shaded_line(int x0, int y0, uint16_t c0, int x1, int y1, uint16_t c1)
{
    const int a[3] = {c0 & 31, (c0 >> 5) & 31, (c0 >> 10) & 31};
    const int d[3] = {(c1 & 31) - a[0], ((c1 >> 5) & 31) - a[1], ((c1 >> 10) & 31) - a[2]};
    draw_line_points(x0, y0, x1, y1, [&](int k, int n) {
        const int r = a[0] + (k * d[0]) / n;
        const int g = a[1] + (k * d[1]) / n;
        const int b = a[2] + (k * d[2]) / n;
        return uint16_t(r | (g << 5) | (b << 10));
    });
}

// ---------------------------------------------------------------------------------------
// Wide tile

void sw_wide_emit_tile(int band_y, int x, int y, int u0, int v0, uint16_t clut_x, uint16_t clut_y,
                       uint16_t tpage, uint32_t rgb, int semi, int mode, int raw)
{
    if (!g_state.wide_cur)
        return;
    g_state.mod_r = uint8_t((rgb >> 3) & 31);
    g_state.mod_g = uint8_t((rgb >> 11) & 31);
    g_state.mod_b = uint8_t((rgb >> 19) & 31);
    g_state.raw_texture = raw != 0;
    g_state.semi_trans_enabled = semi != 0;
    g_state.semi_trans_mode = mode & 3;
    const int s = g_state.scale;
    const SwRasterTarget t{g_state.wide_cur, g_state.wide_w * s, kGpuVramHeight * s, s, 0, s * band_y,
                           g_state.wide_w * s - 1, s * (band_y + 240) - 1};
    raster_textured_rect(t, s * (x + g_state.wide_off - g_state.wide_cur_base), s * y, 16 * s, 16 * s, u0, v0,
                         clut_x, clut_y, tpage);
}
