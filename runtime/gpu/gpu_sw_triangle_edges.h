// The software rasteriser's triangle set-up shared by its flat, Gouraud and textured
// triangles: edges, the row walk, the eight-row edge lanes and the partial-row stores.
#pragma once

#include "runtime/gpu/gpu_sw_raster_steps.h"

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
} // namespace
