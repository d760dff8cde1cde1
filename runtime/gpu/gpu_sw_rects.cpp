// Software rasteriser: flat, textured and scaled rectangles, with their rows of texels at
// scale 1 in one pass and the 4-bit tile rows.
//
// This file is compiled without FP contraction: the float interpolation of texture
// coordinates and colours must give the same bits in every build, because VRAM drawn
// here is what savestates, screenshots and machines in lockstep compare. Vectorised loops are fine
// (the same IEEE operations lane by lane); fused or reassociated arithmetic is not.

#include "runtime/gpu/gpu_sw_raster_steps.h"

int32_t g_sw_tile_rows_enabled = 1;
uint64_t g_sw_tile_rows = 0;
int32_t g_sw_whole_tiles_enabled = 1;
uint64_t g_sw_whole_tiles = 0;
int32_t g_sw_whole_tiles_blended_enabled = 1;
uint64_t g_sw_whole_tiles_blended = 0;


namespace {

// One row of n pixels (at least 16) from p in vector stores, the last overlapping the ones
// before it.
__attribute__((target("avx2"), always_inline)) inline void fill_row_avx2(uint16_t* p, int n, __m256i c)
{
    int i = 0;
    for (; i + 64 <= n; i += 64) {
        __m256i* q = reinterpret_cast<__m256i*>(p + i);
        _mm256_storeu_si256(q, c);
        _mm256_storeu_si256(q + 1, c);
        _mm256_storeu_si256(q + 2, c);
        _mm256_storeu_si256(q + 3, c);
    }
    for (; i + 16 <= n; i += 16)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + i), c);
    if (i < n)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + n - 16), c);
}

// The runs of rows rows from p, pitch pixels apart (n is at least 16).
__attribute__((target("avx2"))) void fill_runs_avx2(uint16_t* p, size_t pitch, int rows, int n, uint16_t color)
{
    const __m256i c = _mm256_set1_epi16(int16_t(color));
    for (int r = 0; r < rows; ++r, p += pitch)
        fill_row_avx2(p, n, c);
}

// One run of n pixels (at least 1) from p, as a triangle's row or a fill's wrapped row is:
// with none of the rows' loop to set up, and a run shorter than a vector in two stores that
// overlap in its middle rather than a store per pixel.
__attribute__((target("avx2"))) void fill_run_avx2(uint16_t* p, int n, uint16_t color)
{
    if (n >= 16) {
        fill_row_avx2(p, n, _mm256_set1_epi16(int16_t(color)));
    } else if (n >= 8) {
        const __m128i c = _mm_set1_epi16(int16_t(color));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), c);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + n - 8), c);
    } else if (n >= 4) {
        const uint64_t c = 0x0001000100010001ull * color;
        std::memcpy(p, &c, 8);
        std::memcpy(p + n - 4, &c, 8);
    } else if (n >= 2) {
        const uint32_t c = 0x00010001u * color;
        std::memcpy(p, &c, 4);
        std::memcpy(p + n - 2, &c, 4);
    } else {
        *p = color;
    }
}

} // namespace

void sw::fill_runs(uint16_t* p, size_t pitch, int rows, int n, uint16_t color)
{
    if (n <= 0 || rows <= 0)
        return;
    if (rows == 1 && has_avx2()) {
        fill_run_avx2(p, n, color);
        return;
    }
    if (n >= 16 && has_avx2()) {
        fill_runs_avx2(p, pitch, rows, n, color);
        return;
    }
    for (int r = 0; r < rows; ++r, p += pitch)
        std::fill_n(p, n, color);
}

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
                fill_runs(row + x0, 0, 1, x1 - x0, uint16_t((color & 0x7FFF) | set));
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

// One row of N (8 or 16) pixels at row from the texture words at words; Check: the mask
// check keeps pixels whose bit 15 is set. Mark: a row written is noted as dirty.
template <bool Check, int N, bool Mark>
__attribute__((target("avx2"), always_inline)) inline void tile4_row(uint16_t* row, const uint16_t* words, int yy,
                                                                    const TilePalette& pal)
{
    const __m128i nibble = _mm_set1_epi8(0x0F);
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

// The tile palette in both lanes, for two 16-wide rows at once.
struct TilePalette2 {
    __m256i lo, hi, opaque;
};

// Two 16-pixel rows, a at row and b pitch after it, from the texture words at wa and wb. The
// eight texture bytes of each row are spread so that each lane's first eight bytes hold
// four bytes of row a and then four of row b: the first lane for pixels 0-7, the second for
// 8-15. One nibble split and three byte shuffles then serve both rows, and the byte
// interleaves give each row's sixteen pixels in order, with no lane crossing after the
// spread. The same lookups as tile4_row's, so the same pixels.
template <bool Check, bool Mark>
__attribute__((target("avx2"), always_inline)) inline void tile4_row_pair(uint16_t* row, size_t pitch,
                                                                         const uint16_t* wa, const uint16_t* wb,
                                                                         int yy, const TilePalette2& pal,
                                                                         __m256i spread)
{
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m128i both = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(wa)),
                                            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(wb)));
    const __m256i w = _mm256_permutevar8x32_epi32(_mm256_castsi128_si256(both), spread);
    const __m256i index =
        _mm256_unpacklo_epi8(_mm256_and_si256(w, nibble), _mm256_and_si256(_mm256_srli_epi16(w, 4), nibble));
    const __m256i lo = _mm256_shuffle_epi8(pal.lo, index), hi = _mm256_shuffle_epi8(pal.hi, index);
    const __m256i opaque = _mm256_shuffle_epi8(pal.opaque, index);
    __m256i* pa = reinterpret_cast<__m256i*>(row);
    __m256i* pb = reinterpret_cast<__m256i*>(row + pitch);
    const __m256i da = _mm256_loadu_si256(pa), db = _mm256_loadu_si256(pb);
    __m256i put_a = _mm256_unpacklo_epi8(opaque, opaque), put_b = _mm256_unpackhi_epi8(opaque, opaque);
    if constexpr (Check) {
        put_a = _mm256_andnot_si256(_mm256_srai_epi16(da, 15), put_a);
        put_b = _mm256_andnot_si256(_mm256_srai_epi16(db, 15), put_b);
    }
    _mm256_storeu_si256(pa, _mm256_blendv_epi8(da, _mm256_unpacklo_epi8(lo, hi), put_a));
    _mm256_storeu_si256(pb, _mm256_blendv_epi8(db, _mm256_unpackhi_epi8(lo, hi), put_b));
    if constexpr (Mark) {
        if (!_mm256_testz_si256(put_a, put_a))
            gpu_vram_dirty_mark_row_impl(yy);
        if (!_mm256_testz_si256(put_b, put_b))
            gpu_vram_dirty_mark_row_impl(yy + 1);
    }
}

// Rows y0 .. y1 - 1 of N (8 or 16) pixels from row on, pitch apart: row y0 + k takes the
// texels of texture row (v + k) & 255 from its word column on.
template <bool Check, int N, bool Mark>
__attribute__((target("avx2"), always_inline)) inline void tile4_rows_of(uint16_t* row, size_t pitch, int y0, int y1,
                                                                        int v, int column, const TexSource& s,
                                                                        const TilePalette& pal)
{
    if constexpr (N == 16) {
        const TilePalette2 pal2{_mm256_broadcastsi128_si256(pal.lo), _mm256_broadcastsi128_si256(pal.hi),
                                _mm256_broadcastsi128_si256(pal.opaque)};
        const __m256i spread = _mm256_setr_epi32(0, 2, 0, 2, 1, 3, 1, 3);
        int yy = y0;
        if (s.and_v == 0xFF && s.or_v == 0) {
            // No window on v: the texture rows follow one another in VRAM up to v 255 (the
            // page's last row: a page starts at row 0 or 256), then start again at v 0.
            while (yy < y1) {
                const int end = yy + std::min(y1 - yy, 256 - v);
                const uint16_t* words = s.vram + size_t(s.page_y + v) * kGpuVramWidth + column;
                for (; yy + 2 <= end; yy += 2, row += 2 * pitch, words += 2 * kGpuVramWidth)
                    tile4_row_pair<Check, Mark>(row, pitch, words, words + kGpuVramWidth, yy, pal2, spread);
                if (yy < end) {
                    tile4_row<Check, N, Mark>(row, words, yy, pal);
                    ++yy;
                    row += pitch;
                }
                v = 0;
            }
            return;
        }
        for (; yy + 2 <= y1; yy += 2, row += 2 * pitch, v = (v + 2) & 255)
            tile4_row_pair<Check, Mark>(row, pitch, tex_row_of(s, v) + column, tex_row_of(s, (v + 1) & 255) + column,
                                        yy, pal2, spread);
        if (yy < y1)
            tile4_row<Check, N, Mark>(row, tex_row_of(s, v) + column, yy, pal);
        return;
    }
    for (int yy = y0; yy < y1; ++yy, row += pitch, v = (v + 1) & 255)
        tile4_row<Check, N, Mark>(row, tex_row_of(s, v) + column, yy, pal);
}

// Rows y0 .. y1 - 1 of a rectangle of N columns from x0: row yy takes the texels of texture
// row v0 + yy - y from its word column on.
template <bool Check, int N>
__attribute__((target("avx2"), always_inline)) inline void tile4_rows_avx2(const SwRasterTarget& t, int y, int y0, int y1, int x0,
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
// Asked only where AVX2 may run and the tile rows are on.
__attribute__((target("avx2"), always_inline)) inline bool tile4_rect(const SwRasterTarget& t, int x, int y, int y0,
                                                                      int y1, int x0, int x1, int u0, int v0,
                                                                      uint16_t clut_x, uint16_t clut_y, uint16_t tpage)
{
    const int n = x1 - x0;
    const int uu = (u0 + x0 - x) & 255;
    if ((n != 16 && n != 8) || (uu & 3) != 0 || uu + n > 256 || tex_depth(tpage) != 0 || g_state.semi_trans_enabled ||
        t.scale > 1 || g_state.texture_filter)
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

namespace {

// The rectangle clipped and handed to the tile rows: true when they drew it or nothing of it
// lies inside the target, false (having done nothing) when it takes the general rows.
__attribute__((target("avx2"), always_inline)) inline bool tile4_clipped(const SwRasterTarget& t, int x, int y, int w,
                                                                         int h, int u0, int v0, uint16_t clut_x,
                                                                         uint16_t clut_y, uint16_t tpage)
{
    int y0, y1, x0, x1;
    clip_rows(t, y, int64_t(y) + h, y0, y1);
    clip_cols(t, x, int64_t(x) + w, x0, x1);
    return y0 >= y1 || x0 >= x1 || tile4_rect(t, x, y, y0, y1, x0, x1, u0, v0, clut_x, clut_y, tpage);
}

// The rows of every rectangle the tile rows do not draw.
[[gnu::noinline]] void textured_rect_rows(const SwRasterTarget& t, int x, int y, int w, int h, int u0, int v0,
                                          uint16_t clut_x, uint16_t clut_y, uint16_t tpage)
{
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

// The tile rows asked first, the general rows where they do not draw the rectangle: one
// call that the callers jump to, so that none of them keeps its arguments across the tile
// rows for the general rows' sake.
[[gnu::noinline]] __attribute__((target("avx2"))) void tile4_or_rows(const SwRasterTarget& t, int x, int y, int w,
                                                                     int h, int u0, int v0, uint16_t clut_x,
                                                                     uint16_t clut_y, uint16_t tpage)
{
    if (!tile4_clipped(t, x, y, w, h, u0, v0, clut_x, clut_y, tpage))
        textured_rect_rows(t, x, y, w, h, u0, v0, clut_x, clut_y, tpage);
}

// The same into VRAM, its target made here: its width, height and scale are then known to
// the tile rows' tests and row addresses.
[[gnu::noinline]] __attribute__((target("avx2"))) void vram_tile4_or_rows(int x, int y, int w, int h, int u0,
                                                                          int v0, uint16_t clut_x, uint16_t clut_y,
                                                                          uint16_t tpage)
{
    const SwRasterTarget t = vram_target();
    if (!tile4_clipped(t, x, y, w, h, u0, v0, clut_x, clut_y, tpage))
        textured_rect_rows(t, x, y, w, h, u0, v0, clut_x, clut_y, tpage);
}

// ---- Whole tiles ----
// Nearly every tile of the title's and the menu's layers is a whole 16 x 16 rectangle inside
// the drawing area, from 16 texture rows that follow one another in VRAM, with no mask bits,
// window or dirty rows, and most of its row pairs have no transparent texel. Such a tile is
// tested in one go and drawn in eight straight row pairs, with none of the clipped tile rows'
// set-up. Each pair makes tile4_row_pair's lookups, so the same pixels. Its blend keeps the
// row as it was where a texel is transparent (tile4_row_pair's puts the texel where it is
// not: the same choice), and a pair with no transparent texel is stored without reading its
// rows, since the blend would take every pixel from the texels.

// The 4-bit palette in both lanes as tile_palette makes it with no set bit, and where its
// entries are 0 (transparent) in place of where they are not.
struct WholeTilePalette {
    __m256i lo, hi, clear;
};

__attribute__((target("avx2"), always_inline)) inline WholeTilePalette whole_tile_palette(const uint16_t* clut)
{
    // Entries 0-7 in the first lane, 8-15 in the second.
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(clut));
    // Each lane's low bytes, then its high ones: quadwords lo 0-7, hi 0-7, lo 8-15, hi 8-15.
    const __m256i split = _mm256_shuffle_epi8(
        a, _mm256_setr_epi8(0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15, 0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5,
                            7, 9, 11, 13, 15));
    // The zero entries' words packed to bytes: quadwords 0 and 2 hold entries 0-7 and 8-15.
    const __m256i zero = _mm256_cmpeq_epi16(a, _mm256_setzero_si256());
    const __m256i clear = _mm256_packs_epi16(zero, zero);
    return WholeTilePalette{_mm256_permute4x64_epi64(split, 0x88),
                            _mm256_and_si256(_mm256_permute4x64_epi64(split, 0xDD), _mm256_set1_epi8(0x7F)),
                            _mm256_permute4x64_epi64(clear, 0x88)};
}

// Rows row and row + 1024 from the texture words at words and words + 1024; spread and
// nibble as tile4_row_pair's.
__attribute__((target("avx2"), always_inline)) inline void whole_tile_pair(uint16_t* row, const uint16_t* words,
                                                                          const WholeTilePalette& pal, __m256i spread,
                                                                          __m256i nibble)
{
    const __m128i both = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(words)),
                                            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(words + kGpuVramWidth)));
    const __m256i w = _mm256_permutevar8x32_epi32(_mm256_castsi128_si256(both), spread);
    // Byte j's low nibble and then its high one, as tile4_row_pair splits them.
    const __m256i index = _mm256_and_si256(_mm256_unpacklo_epi8(w, _mm256_srli_epi16(w, 4)), nibble);
    const __m256i lo = _mm256_shuffle_epi8(pal.lo, index), hi = _mm256_shuffle_epi8(pal.hi, index);
    const __m256i clear = _mm256_shuffle_epi8(pal.clear, index);
    const __m256i value_a = _mm256_unpacklo_epi8(lo, hi), value_b = _mm256_unpackhi_epi8(lo, hi);
    __m256i* pa = reinterpret_cast<__m256i*>(row);
    __m256i* pb = reinterpret_cast<__m256i*>(row + kGpuVramWidth);
    if (_mm256_testz_si256(clear, clear)) {
        _mm256_storeu_si256(pa, value_a);
        _mm256_storeu_si256(pb, value_b);
        return;
    }
    const __m256i da = _mm256_loadu_si256(pa), db = _mm256_loadu_si256(pb);
    _mm256_storeu_si256(pa, _mm256_blendv_epi8(value_a, da, _mm256_unpacklo_epi8(clear, clear)));
    _mm256_storeu_si256(pb, _mm256_blendv_epi8(value_b, db, _mm256_unpackhi_epi8(clear, clear)));
}

// The same pair where no palette entry is 0x8000, so that a texel is transparent exactly
// where the pixel it makes is 0: each row's pixels stored blended with the row as it was
// where they are 0, with no test for a pair that has none (most pairs have some), and no
// lookup of the transparent entries.
__attribute__((target("avx2"), always_inline)) inline void whole_tile_pair_blended(uint16_t* row,
                                                                                  const uint16_t* words,
                                                                                  const WholeTilePalette& pal,
                                                                                  __m256i spread, __m256i nibble)
{
    const __m128i both = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(words)),
                                            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(words + kGpuVramWidth)));
    const __m256i w = _mm256_permutevar8x32_epi32(_mm256_castsi128_si256(both), spread);
    const __m256i index = _mm256_and_si256(_mm256_unpacklo_epi8(w, _mm256_srli_epi16(w, 4)), nibble);
    const __m256i lo = _mm256_shuffle_epi8(pal.lo, index), hi = _mm256_shuffle_epi8(pal.hi, index);
    const __m256i value_a = _mm256_unpacklo_epi8(lo, hi), value_b = _mm256_unpackhi_epi8(lo, hi);
    const __m256i zero = _mm256_setzero_si256();
    __m256i* pa = reinterpret_cast<__m256i*>(row);
    __m256i* pb = reinterpret_cast<__m256i*>(row + kGpuVramWidth);
    _mm256_storeu_si256(pa, _mm256_blendv_epi8(value_a, _mm256_loadu_si256(pa), _mm256_cmpeq_epi16(value_a, zero)));
    _mm256_storeu_si256(pb, _mm256_blendv_epi8(value_b, _mm256_loadu_si256(pb), _mm256_cmpeq_epi16(value_b, zero)));
}

// The sixteen rows from VRAM offset row on, from the texture words at offset words and the
// palette at offset clut. A call of its own: its vectors would make its callers align their
// stack.
[[gnu::noinline]] __attribute__((target("avx2"))) void whole_tile_rows(uint32_t row, uint32_t words, uint32_t clut)
{
    uint16_t* const vram = g_state.vram;
    const __m256i entries = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(vram + clut));
    const WholeTilePalette pal = whole_tile_palette(vram + clut);
    uint16_t* const rows = vram + row;
    const uint16_t* const texels = vram + words;
    __m256i spread = _mm256_setr_epi32(0, 2, 0, 2, 1, 3, 1, 3), nibble = _mm256_set1_epi8(0x0F);
    // Held in registers: the compiler would otherwise make the constants again in each pair.
    asm("" : "+x"(spread), "+x"(nibble));
    // An entry 0x8000 draws a 0 that is not transparent: such a palette's pairs look the
    // transparent entries up.
    const __m256i black = _mm256_cmpeq_epi16(entries, _mm256_set1_epi16(int16_t(0x8000)));
    if (g_sw_whole_tiles_blended_enabled && _mm256_testz_si256(black, black)) [[likely]] {
        ++g_sw_whole_tiles_blended;
#pragma GCC unroll 8
        for (size_t pair = 0; pair < 8; ++pair)
            whole_tile_pair_blended(rows + pair * 2 * kGpuVramWidth, texels + pair * 2 * kGpuVramWidth, pal, spread,
                                    nibble);
    } else {
#pragma GCC unroll 8
        for (size_t pair = 0; pair < 8; ++pair)
            whole_tile_pair(rows + pair * 2 * kGpuVramWidth, texels + pair * 2 * kGpuVramWidth, pal, spread, nibble);
    }
    ++g_sw_whole_tiles;
    ++g_sw_tile_rows;
}

// The tile at (x, y) drawn whole, or false (having done nothing) where it is not such a tile:
// then the tile rows or the general rows take it as before.
[[gnu::always_inline]] inline bool whole_tile(int x, int y, int u0, int v0, uint16_t clut_x, uint16_t clut_y,
                                              uint16_t tpage)
{
    const RasterState& s = g_state;
    // Inside VRAM and the drawing area: the clipped rows would be all sixteen, whole.
    if (unsigned(x) > unsigned(kGpuVramWidth - 16) || unsigned(y) > unsigned(kGpuVramHeight - 16) ||
        x < s.clip_x1 || x + 15 > s.clip_x2 || y < s.clip_y1 || y + 15 > s.clip_y2)
        return false;
    // Raw, opaque, unfiltered, no mask bit set or checked, no window, no rows noted.
    if ((s.texture_filter | s.semi_trans_enabled | s.mask_set_bit | s.mask_check_bit | g_psx_vram_dirty_tracking |
         s.tw_mask_x | s.tw_mask_y) != 0 ||
        (s.raw_texture == 0 && !(s.mod_r == 16 && s.mod_g == 16 && s.mod_b == 16)))
        return false;
    // 4-bit texels from a texture word on, neither u nor v wrapping at 256, a palette
    // inside its row.
    // (u or v above 256 - 16 carries into bit 8 with 15 added, neither past bit 8: one test.)
    const int u = u0 & 255, v = v0 & 255;
    if (((((u + 15) | (v + 15)) & 0x100) | (u & 3) | (tpage & 0x180)) != 0 || clut_x > kGpuVramWidth - 16)
        return false;
    // No row may read what it writes: columns that meet the page or the palette are left
    // to the tile rows, which ask row by row. (x meets the page's 64 columns from page_x
    // where -16 < x - page_x < 64, the palette's 16 where -16 < x - clut_x < 16; no term
    // wraps, all being inside VRAM.)
    const int page_x = (tpage & 15) * 64;
    if (unsigned(x - page_x + 15) < 64 + 15 || unsigned(x - int(clut_x) + 15) < 16 + 15)
        return false;
    // (Offsets in VRAM: every part is in range by the tests above.)
    whole_tile_rows(uint32_t(y) * kGpuVramWidth + uint32_t(x),
                    uint32_t(((tpage & 0x10) << 4) + v) * kGpuVramWidth + uint32_t(page_x + (u >> 2)),
                    uint32_t(clut_y & kWrapY) * kGpuVramWidth + clut_x);
    return true;
}

// The general rows into VRAM, their target made here: out of line, so that the whole tiles'
// caller makes no frame for it.
[[gnu::noinline]] void vram_textured_rect_rows(int x, int y, int w, int h, int u0, int v0, uint16_t clut_x,
                                               uint16_t clut_y, uint16_t tpage)
{
    textured_rect_rows(vram_target(), x, y, w, h, u0, v0, clut_x, clut_y, tpage);
}

// A 16 x 16 rectangle the whole tile's tests turned down, to the tile rows: out of line, so
// that the tests' caller makes no frame for its nine arguments.
[[gnu::noinline]] void vram_tile16_or_rows(int x, int y, int u0, int v0, uint32_t clut, uint16_t tpage)
{
    vram_tile4_or_rows(x, y, 16, 16, u0, v0, uint16_t(clut), uint16_t(clut >> 16), tpage);
}

} // namespace

// The tile rows asked first, on their own: the general set-up (and its stack) only where
// they do not draw the rectangle.
void sw::raster_textured_rect(const SwRasterTarget& t, int x, int y, int w, int h, int u0, int v0,
                              uint16_t clut_x, uint16_t clut_y, uint16_t tpage)
{
    if (g_sw_tile_rows_enabled && has_avx2())
        tile4_or_rows(t, x, y, w, h, u0, v0, clut_x, clut_y, tpage);
    else
        textured_rect_rows(t, x, y, w, h, u0, v0, clut_x, clut_y, tpage);
}

namespace {

// A 16 x 16 rectangle by the general rows, into VRAM.
[[gnu::noinline]] void vram_rect16_rows(int x, int y, int u0, int v0, uint32_t clut, uint16_t tpage)
{
    vram_textured_rect_rows(x, y, 16, 16, u0, v0, uint16_t(clut), uint16_t(clut >> 16), tpage);
}

} // namespace

// Its palette's x and y packed in clut (x low), so that every argument comes in a register:
// the whole tile's tests then find registers enough without saving any, and every way out
// is a jump.
void sw::raster_vram_rect16(int x, int y, int u0, int v0, uint32_t clut, uint16_t tpage)
{
    if (!g_sw_tile_rows_enabled || !has_avx2())
        vram_rect16_rows(x, y, u0, v0, clut, tpage);
    else if (!g_sw_whole_tiles_enabled || !whole_tile(x, y, u0, v0, uint16_t(clut), uint16_t(clut >> 16), tpage))
        vram_tile16_or_rows(x, y, u0, v0, clut, tpage);
}

void sw::raster_vram_textured_rect(int x, int y, int w, int h, int u0, int v0, uint16_t clut_x, uint16_t clut_y,
                                   uint16_t tpage)
{
    // A 16 x 16 rectangle jumps to its own tests, every other one to the tile rows or the
    // general rows with its arguments as they came.
    if (w == 16 && h == 16)
        raster_vram_rect16(x, y, u0, v0, uint32_t(clut_x) | uint32_t(clut_y) << 16, tpage);
    else if (g_sw_tile_rows_enabled && has_avx2())
        vram_tile4_or_rows(x, y, w, h, u0, v0, clut_x, clut_y, tpage);
    else
        vram_textured_rect_rows(x, y, w, h, u0, v0, clut_x, clut_y, tpage);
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
