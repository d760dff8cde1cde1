// The intro shell's convex hull over point sets with collinear and duplicate points,
// against a hull worked out here (monotone chain, strict turns, started at the lowest then
// leftmost point, counter-clockwise with y up), and its orientation test, angle
// comparator and sort on their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "tests/translated_bios/bios_machine.h"
#include "translated_bios/shell_addresses.h"

namespace {

using namespace biostest;
using namespace virezazi::shell;

// Places fixed-point points in guest memory, runs the hull routine or one of its parts, and
// compares integer coordinates and returned counts with answers worked out in C++. The hull
// routine brings a pivot to slot 0, sorts the rest by angle round it and writes the hull 64 bytes
// above the input, which leaves room for eight input points. kHullPivot holds the pivot's address
// and is shared state: the comparator takes only two point addresses, so tests that call it or the
// sort directly set that word first.
constexpr u32 kV0 = 2;
constexpr u32 kSp = 29;
constexpr u32 kPoints = 0x80100000;

using Point = std::pair<i32, i32>;  // integer parts (the words carry 17 fraction bits)

// Converted to unsigned before the shift so that negative values shift cleanly; the integer part
// has 15 bits, -16384 to 16383. word_of(-1) is 0xFFFE0000.
u32 word_of(i32 v, u32 fraction = 0)
{
    return (static_cast<u32>(v) << 17) | fraction;
}

void put_points(BiosMachine& m, u32 at, const std::vector<Point>& pts, u32 fraction = 0)
{
    for (size_t i = 0; i < pts.size(); ++i) {
        m.put_word(at + 8 * static_cast<u32>(i), word_of(pts[i].first, fraction));
        m.put_word(at + 8 * static_cast<u32>(i) + 4, word_of(pts[i].second, fraction));
    }
}

Point point_at(const BiosMachine& m, u32 at)
{
    return {static_cast<i32>(m.word(at)) >> 17, static_cast<i32>(m.word(at + 4)) >> 17};
}

i64 cross(Point o, Point a, Point b)
{
    // Positive for a left turn with y up: (0,0), (10,0), (10,10) gives 100. kOrient answers the
    // same turn with -1, the opposite sign.
    return static_cast<i64>(a.first - o.first) * (b.second - o.second) -
           static_cast<i64>(a.second - o.second) * (b.first - o.first);
}

// The strict hull, counter-clockwise, from the lowest (then leftmost) point.
std::vector<Point> reference_hull(std::vector<Point> p)
{
    std::sort(p.begin(), p.end());
    p.erase(std::unique(p.begin(), p.end()), p.end());
    if (p.size() < 3)
        return p;
    std::vector<Point> h(2 * p.size());
    size_t k = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        // Popping at 0 as well as below drops points in the middle of an edge, which makes the
        // hull strict.
        while (k >= 2 && cross(h[k - 2], h[k - 1], p[i]) <= 0)
            --k;
        h[k++] = p[i];
    }
    // t keeps the upper chain from popping into the finished lower one, and starting at p[size -
    // 2] avoids adding the shared rightmost point twice.
    for (size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && cross(h[k - 2], h[k - 1], p[i - 1]) <= 0)
            --k;
        h[k++] = p[i - 1];
    }
    // The last entry repeats the first point and is cut off.
    h.resize(k - 1);
    auto lowest = std::min_element(h.begin(), h.end(), [](Point a, Point b) {
        return a.second != b.second ? a.second < b.second : a.first < b.first;
    });
    // The chain starts at the leftmost point and the guest at the lowest; a rotation changes the
    // start and keeps the cyclic order.
    std::rotate(h.begin(), lowest, h.end());
    return h;
}

TEST(ShellHull, HullsOfPointSets)
{
    struct Case {
        const char* what;
        std::vector<Point> points;
        u32 count;
    };
    // In the last case three points share y = -10: the leftmost, (-5,-10), is the pivot, (0,-10)
    // lies inside an edge and drops out, and the two inner points go too, leaving five.
    const Case cases[] = {
        {"square and its centre", {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {5, 5}}, 4},
        {"octagon in shuffled order", {{3, -7}, {-7, 3}, {7, 3}, {-3, -7}, {3, 7}, {-7, -3}, {7, -3}, {-3, 7}}, 8},
        {"square with edge midpoints and a repeated corner",
         {{20, 20}, {30, 20}, {40, 20}, {40, 30}, {40, 40}, {20, 40}, {20, 30}, {20, 20}},
         4},
        {"cube corners in perspective",
         {{-60, -45}, {70, -50}, {80, 60}, {-55, 65}, {-30, -20}, {40, -25}, {45, 35}, {-25, 40}},
         4},
        {"triangle with inner points", {{0, -50}, {60, 40}, {-60, 40}, {0, 0}, {5, 10}, {-5, 10}, {0, 30}, {1, -40}}, 3},
        {"lowest points tied in y", {{5, -10}, {-5, -10}, {0, 10}, {8, 0}, {-8, 0}, {0, -10}, {1, 1}, {-1, 1}}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BiosMachine m;
        m.fill(kPoints, 256, 0xCC);
        put_points(m, kPoints, c.points);
        for (u32 s = 16; s < 24; ++s)
            m.r[s] = 0x5A000000 + s;
        ASSERT_EQ(m.call(kConvexHull, {kPoints, static_cast<u32>(c.points.size())}, 300), End::Returned);
        ASSERT_EQ(m.r[kV0], c.count);
        const std::vector<Point> want = reference_hull(c.points);
        ASSERT_EQ(want.size(), c.count) << "the case's own count";
        std::vector<Point> got;
        for (u32 i = 0; i < c.count; ++i)
            got.push_back(point_at(m, kPoints + 64 + 8 * i));
        // Start point and direction must agree too, not just the set of corners.
        EXPECT_EQ(got, want);
        EXPECT_EQ(m.word(kHullPivot), kPoints);
        EXPECT_EQ(m.r[kSp], kStack);
        for (u32 s = 16; s < 24; ++s)
            EXPECT_EQ(m.r[s], 0x5A000000 + s);
        // The input slots still hold the same points, reordered.
        std::vector<Point> in;
        for (u32 i = 0; i < c.points.size(); ++i)
            in.push_back(point_at(m, kPoints + 8 * i));
        EXPECT_EQ(in[0], want[0]) << "the pivot in slot 0";
    }
}

TEST(ShellHull, DegenerateSetsWriteNoHull)
{
    struct Case {
        const char* what;
        std::vector<Point> points;
        u32 count;
    };
    // With fewer than three points left after those in line with the pivot are thinned out, the
    // count is returned and no hull written; four copies of one point still count as 2.
    const Case cases[] = {
        {"eight points on one line", {{7, 7}, {1, 1}, {3, 3}, {0, 0}, {5, 5}, {2, 2}, {6, 6}, {4, 4}}, 2},
        {"one point", {{4, 9}}, 1},
        {"two points", {{4, 9}, {3, 1}}, 2},
        {"all the same point", {{2, 2}, {2, 2}, {2, 2}, {2, 2}}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BiosMachine m;
        m.fill(kPoints, 256, 0xCC);
        put_points(m, kPoints, c.points);
        ASSERT_EQ(m.call(kConvexHull, {kPoints, static_cast<u32>(c.points.size())}, 300), End::Returned);
        EXPECT_EQ(m.r[kV0], c.count);
        EXPECT_EQ(m.bytes(kPoints + 64, 64), std::string(64, '\xCC')) << "nothing at base + 64";
    }
    // The line: the lowest point first and the farthest one kept.
    BiosMachine m;
    put_points(m, kPoints, cases[0].points);
    ASSERT_EQ(m.call(kConvexHull, {kPoints, 8}, 300), End::Returned);
    EXPECT_EQ(point_at(m, kPoints), Point(0, 0));
    EXPECT_EQ(point_at(m, kPoints + 8), Point(7, 7));
    // n = 0: slot 0 is read and written back, the answer is 1.
    m.put_word(kPoints, 0x11111111);
    m.put_word(kPoints + 4, 0x22222222);
    ASSERT_EQ(m.call(kConvexHull, {kPoints, 0}), End::Returned);
    EXPECT_EQ(m.r[kV0], 1u);
    EXPECT_EQ(m.word(kPoints), 0x11111111u);
}

TEST(ShellHull, OrientationAndAngleComparison)
{
    BiosMachine m;
    struct Case {
        Point p0, p1, p2;
        u32 result;
    };
    const Case cases[] = {
        {{0, 0}, {10, 0}, {10, 10}, 0xFFFFFFFF},  // counter-clockwise, y up
        {{0, 0}, {10, 10}, {10, 0}, 1},
        {{0, 0}, {5, 5}, {9, 9}, 0},
        {{-3, 4}, {-3, 8}, {-3, -100}, 0},
    };
    for (const Case& c : cases) {
        // Four arguments travel in registers; the fifth and sixth, p2 here, go at sp + 16 and sp +
        // 20 in the MIPS calling convention.
        m.put_word(kStack + 16, word_of(c.p2.first));
        m.put_word(kStack + 20, word_of(c.p2.second));
        ASSERT_EQ(m.call(kOrient, {word_of(c.p0.first), word_of(c.p0.second), word_of(c.p1.first),
                                   word_of(c.p1.second)}),
                  End::Returned);
        EXPECT_EQ(m.r[kV0], c.result);
    }
    // Fraction bits below bit 17 do not count: a tiny turn is still a line.
    m.put_word(kStack + 16, word_of(9, 0x1FFFF));
    m.put_word(kStack + 20, word_of(9));
    // With fractions the cross product would be about 5.5 * 9 - 5 * 10 = -0.5, a turn; on the
    // integer parts it is 5 * 9 - 5 * 9 = 0.
    ASSERT_EQ(m.call(kOrient, {0, 0, word_of(5, 0x10000), word_of(5)}), End::Returned);
    EXPECT_EQ(m.r[kV0], 0u);

    // The comparator around the pivot at kPoints.
    put_points(m, kPoints, {{0, 0}, {4, 4}, {4, 4}, {8, 8}, {8, 0}});
    m.put_word(kHullPivot, kPoints);
    struct Pair {
        u32 a, b, result;
    };
    // Equal points in different slots do not give 0 but put A first, so 0 is left for a slot
    // compared with itself. The answer for points in line rests on distance from the pivot.
    const Pair pairs[] = {
        {kPoints + 8, kPoints + 8, 0},             // the same address
        {kPoints + 8, kPoints + 16, 0xFFFFFFFF},   // equal values, other addresses
        {kPoints + 24, kPoints + 8, 1},            // in line: B nearer
        {kPoints + 8, kPoints + 24, 0xFFFFFFFF},   // in line: A nearer
        {kPoints + 32, kPoints + 8, 0xFFFFFFFF},   // (8,0) then (4,4) turns left
        {kPoints + 8, kPoints + 32, 1},
    };
    for (const Pair& p : pairs) {
        ASSERT_EQ(m.call(kCmpAngle, {p.a, p.b}), End::Returned);
        EXPECT_EQ(m.r[kV0], p.result) << std::hex << p.a << " " << p.b;
        EXPECT_EQ(m.r[kSp], kStack);
    }
}

TEST(ShellHull, SortOrdersByAngleRoundThePivotNearerFirst)
{
    BiosMachine m;
    // The pivot at slot 0, the others from slot 1: a fan of directions, several in line.
    const std::vector<Point> pts = {{0, 0},  {-5, 5}, {6, 1}, {3, 3},  {0, 9},  {9, 0},  {1, 6},
                                    {6, 6},  {-9, 1}, {2, 0}, {-1, 1}, {4, 4},  {5, 0}};
    put_points(m, kPoints, pts);
    m.put_word(kHullPivot, kPoints);
    ASSERT_EQ(m.call(kSortPoints, {kPoints + 8, static_cast<u32>(pts.size() - 1)}, 300), End::Returned);
    std::vector<Point> got;
    for (u32 i = 1; i < pts.size(); ++i)
        got.push_back(point_at(m, kPoints + 8 * i));
    std::vector<Point> want(pts.begin() + 1, pts.end());
    // Ordering by the cross product's sign holds only while the directions span less than a half
    // turn; here y is never negative and points with y = 0 have x above 0. No two points are
    // equal, so the expected order is unique: (2,0), (5,0), (9,0), (6,1) and on to (-9,1).
    std::stable_sort(want.begin(), want.end(), [](Point a, Point b) {
        const i64 c = cross({0, 0}, a, b);
        if (c != 0)
            return c > 0;
        return a.first * a.first + a.second * a.second < b.first * b.first + b.second * b.second;
    });
    EXPECT_EQ(got, want);
    EXPECT_EQ(point_at(m, kPoints), Point(0, 0)) << "the pivot is left alone";
    EXPECT_EQ(m.r[kSp], kStack);
}

} // namespace
