// Software rasteriser: textured triangles, flat-lit or shaded, affine or perspective,
// plain or filtered, their span coordinates and texel rows in SSSE3, AVX2 and AVX-512, and
// the two drawing operations that draw them into every pass.
//
// This file is compiled without FP contraction: the float interpolation of texture
// coordinates and colours must give the same bits in every build, because VRAM drawn
// here is what savestates, screenshots and machines in lockstep compare. Vectorised loops are fine
// (the same IEEE operations lane by lane); fused or reassociated arithmetic is not.

#include "runtime/gpu/gpu_sw_passes.h"
#include "runtime/gpu/gpu_sw_triangle_edges.h"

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
// The drawing operations of textured triangles

namespace {

bool collinear(int x0, int y0, int x1, int y1, int x2, int y2)
{
    return (int64_t(y2) - y0) * (int64_t(x1) - x0) == (int64_t(y1) - y0) * (int64_t(x2) - x0);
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
