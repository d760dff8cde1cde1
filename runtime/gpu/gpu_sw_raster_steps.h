// The software rasteriser's shared steps: the vector paths the CPU may run, the pixel
// steps every primitive takes (blend, mask check, store, clip) and the texel fetch with its
// modulation and vector stores, plus the exact ratio walk of spans and rectangles. Only for
// the rasteriser's sources (gpu_sw_*.cpp): everything here is theirs, inline or file-local
// in each of them so the per-pixel paths inline where they are used.
#pragma once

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

namespace sw {

// The vector texel paths the CPU has: 0 none, 1 SSSE3, 2 AVX2 as well, 3 AVX-512 (F, BW,
// VL, with BMI2) as well (gpu_sw_texel_fetch.cpp).
int cpu_texel_level();

struct TexelLevel {
    int cpu = cpu_texel_level();
    bool ssse3 = true, avx2 = true, avx512 = true; // allowed
    int level = cpu;                             // the paths that run, asked on every row

    void update() { level = !ssse3 ? 0 : !avx2 ? std::min(cpu, 1) : !avx512 ? std::min(cpu, 2) : cpu; }
};
// What the rows ask (gpu_sw_texel_fetch.cpp).
extern TexelLevel g_texel;

} // namespace sw

using namespace sw;

namespace {
inline bool has_ssse3()
{
    return g_texel.level >= 1;
}

inline bool has_avx2()
{
    return g_texel.level >= 2;
}

inline bool has_avx512()
{
    return g_texel.level >= 3;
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

} // namespace
