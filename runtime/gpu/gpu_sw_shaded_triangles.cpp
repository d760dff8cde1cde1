// Software rasteriser: flat and Gouraud triangles, the Gouraud spans in SSE, AVX2 and
// AVX-512 lanes and their exact per-channel ratios.
//
// This file is compiled without FP contraction: the float interpolation of texture
// coordinates and colours must give the same bits in every build, because VRAM drawn
// here is what savestates, screenshots and machines in lockstep compare. Vectorised loops are fine
// (the same IEEE operations lane by lane); fused or reassociated arithmetic is not.

#include "runtime/gpu/gpu_sw_triangle_edges.h"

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
                fill_runs(row + a, 0, 1, b - a, uint16_t((color & 0x7FFF) | set));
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
