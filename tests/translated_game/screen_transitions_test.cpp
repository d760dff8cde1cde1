// The screen transitions run frame by frame from their first call to the one that ends them,
// as the effect task calls them (the record's phase and counters cleared first, the draw
// buffer flipping between calls): every packet linked into entry 9 of the frame's ordering
// table, in its half of the primitive area, against the test's own geometry worked out from
// each transition's description; the result and the record's counters after every call; and
// the picture the software renderer draws over a scene at the first, the middle and the last
// frame against the test's own coverage of those shapes. Then the quad builders on their own
// and the long cores taking an interrupt at each block start.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "runtime/gpu/gpu.h"
#include "tests/translated_game/game_records.h"
#include "tests/translated_game/gpu_machine.h"
#include "tests/translated_game/gpu_oracle.h"
#include "tests/translated_game/gte_oracle.h"
#include "tests/translated_game/object_fixtures.h"
#include "translated_game/screen_transition_addresses.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u32 kV0 = 2;
constexpr u8 kRed = 0x30, kGreen = 0x68, kBlue = 0xA0; // the transition's colour
constexpr u8 kKept[3] = {0x18, 0xE0, 0x40};            // what the shutter's bands find in their packets
constexpr u32 kEnd = 0x00FFFFFF;                       // the table entry's end marker

// ---- The test's own geometry ----

enum class Paint { Record, Black, Kept };

// A packet as the transition should build it: its byte offset in the frame's half, 3 or 4
// corners (x, y pairs) and where its colour comes from.
struct Poly {
    u32 offset;
    u32 corners;
    std::array<i32, 8> v;
    Paint paint = Paint::Record;
};

Poly quad(u32 index, std::array<i32, 8> v)
{
    return {kFlatQuadBytes * index, 4, v};
}

Poly triangle(u32 offset, std::array<i32, 6> v, Paint paint = Paint::Record)
{
    return {offset, 3, {v[0], v[1], v[2], v[3], v[4], v[5], 0, 0}, paint};
}

using Polys = std::vector<Poly>; // in the order they are linked

// The strips' front and widths: S = (p >> 1) 16, strip i 2i + (p & 1) wide.
i32 front_of(u32 p)
{
    return static_cast<i32>(p / 2 * 16);
}

i32 width_of(u32 p, i32 i)
{
    return 2 * i + static_cast<i32>(p % 2);
}

Polys pinwheel(bool open, u32 f)
{
    const bool second = f >= 32;
    const i32 c = static_cast<i32>(f % 32) + 1, a = 4 * c, b = 5 * c;
    std::array<std::array<i32, 8>, 4> q;
    if (open && !second)
        q = {{{0, 0, 160 - b, 0, 0, 128, 160, 128},
              {160, 0, 320, 0, 160, 128, 320, 128 - a},
              {0, 128 + a, 160, 128, 0, 256, 160, 256},
              {160, 128, 320, 128, 160 + b, 256, 320, 256}}};
    else if (open)
        q = {{{0, a, 0, a, 0, 128, 160, 128},
              {160, 0, 320 - b, 0, 160, 128, 320 - b, 0},
              {b, 256, 160, 128, b, 256, 160, 256},
              {160, 128, 320, 128, 320, 256 - a, 320, 256 - a}}};
    else if (!second)
        q = {{{160 - b, 0, 160, 0, 160 - b, 0, 160, 128},
              {320, 128 - a, 320, 128 - a, 160, 128, 320, 128},
              {0, 128, 160, 128, 0, 128 + a, 0, 128 + a},
              {160, 128, 160 + b, 256, 160, 256, 160 + b, 256}}};
    else
        q = {{{0, 0, 160, 0, 0, a, 160, 128},
              {320 - b, 0, 320, 0, 160, 128, 320, 128},
              {0, 128, 160, 128, 0, 256, b, 256},
              {160, 128, 320, 256 - a, 160, 256, 320, 256}}};
    return {quad(0, q[0]), quad(1, q[1]), quad(2, q[2]), quad(3, q[3])};
}

Polys box(i32 p)
{
    const i32 h = 3 * p, w = 4 * p;
    return {quad(0, {0, 0, 320, 0, 0, h, 320, h}), quad(1, {0, 240 - h, 320, 240 - h, 0, 240, 320, 240}),
            quad(2, {0, h, w, h, 0, 240 - h, w, 240 - h}),
            quad(3, {320 - w, h, 320, h, 320 - w, 240 - h, 320, 240 - h})};
}

Polys wipe_bottom(u32 p)
{
    Polys out;
    for (i32 i = 0; i < 9; ++i) {
        const i32 top = 240 + 16 * i - front_of(p);
        const i32 bottom = i < 8 ? top + width_of(p, i) : 240;
        out.push_back(quad(static_cast<u32>(i), {0, top, 320, top, 0, bottom, 320, bottom}));
    }
    return out;
}

Polys wipe_side(u32 p, bool from_right)
{
    Polys out;
    const auto x = [&](i32 v) { return from_right ? 320 - v : v; };
    for (i32 i = 0; i < 9; ++i) {
        const i32 right = front_of(p) - 16 * i;
        const i32 left = i < 8 ? right - width_of(p, i) : 0;
        out.push_back(quad(static_cast<u32>(i), {x(right), 0, x(right), 240, x(left), 0, x(left), 240}));
    }
    return out;
}

// The centre splits about x = 160 (columns) or y = 120 (rows): (p >> 1) + 1 pairs at most 8,
// the far strip first, then from p = 16 on the band between the strips 7.
Polys split(u32 p, bool rows)
{
    const auto at = [&](u32 index, i32 a, i32 b) {
        return rows ? quad(index, {0, 120 + a, 320, 120 + a, 0, 120 + b, 320, 120 + b})
                    : quad(index, {160 + a, 0, 160 + a, 240, 160 + b, 0, 160 + b, 240});
    };
    Polys out;
    const u32 pairs = p / 2 + 1;
    for (u32 i = 0; i < std::min(pairs, 8u); ++i) {
        const i32 d = front_of(p) - 16 * static_cast<i32>(i), w = width_of(p, static_cast<i32>(i));
        out.push_back(at(2 * i, d, d + w));
        out.push_back(at(2 * i + 1, -d, -d - w));
    }
    if (pairs > 8) {
        const i32 d = front_of(p) - 112;
        out.push_back(at(16, d, -d));
    }
    return out;
}

// The hand's end from the rotation about z: (160 + (M01 226 >> 12), 120 - (M11 226 >> 12)).
Polys clock(u32 p, const std::vector<u32>& table)
{
    const gte::Rotation m = gte::rotation_from_angles({0, 0, static_cast<i16>(p)}, table);
    const gte::Triple hand = gte::apply_mac(m, GteShortVector{0, kClockHandLength, 0});
    const i32 hx = static_cast<i16>(hand[0]), hy = static_cast<i16>(hand[1]);
    struct Sector {
        u32 below;
        i32 cx, cy;
        u32 first;
    };
    const Sector sectors[] = {
        {512, 0, 0, 1}, {1536, 0, 240, 2}, {2560, 320, 240, 3}, {3584, 320, 0, 4}, {~0u, 160, 0, 5}};
    const Sector* s = sectors;
    while (p >= s->below)
        ++s;
    Polys out{triangle(0, {160, 120, s->cx, s->cy, 160 + hx, 120 - hy})};
    const std::array<i32, 6> fixed[4] = {{160, 120, 0, 240, 0, 0},
                                         {160, 120, 320, 240, 0, 240},
                                         {160, 120, 320, 0, 320, 240},
                                         {160, 120, 160, 0, 320, 0}};
    for (u32 j = s->first; j <= 4; ++j)
        out.push_back(triangle(kFlatTriangleBytes * static_cast<u32>(out.size()), fixed[j - 1]));
    return out;
}

// The tile (-40..40, -30..30) turned by 64s about each axis and scaled by s / 32, laid on the
// 16 cells' centres, the right-hand corners a pixel further right.
Polys tiles(u32 s, const std::vector<u32>& table)
{
    const i16 angle = static_cast<i16>(64 * s);
    const i32 scale = static_cast<i32>(128 * s);
    const gte::Rotation r =
        gte::stored(gte::scale_columns(gte::rotation_from_angles({angle, angle, angle}, table), {scale, scale, scale}));
    const GteShortVector corners[4] = {{-40, -30, 0}, {40, -30, 0}, {-40, 30, 0}, {40, 30, 0}};
    std::array<i32, 8> turned{};
    for (u32 k = 0; k < 4; ++k) {
        const std::array<i16, 3> t = gte::apply_saturated(r, corners[k]);
        turned[2 * k] = t[0] + (k % 2);
        turned[2 * k + 1] = t[1];
    }
    Polys out;
    for (u32 i = 0; i < 16; ++i) {
        std::array<i32, 8> v = turned;
        for (u32 k = 0; k < 4; ++k) {
            v[2 * k] += 80 * static_cast<i32>(i % 4) + 40;
            v[2 * k + 1] += 60 * static_cast<i32>(i / 4) + 30;
        }
        out.push_back(quad(i, v));
    }
    return out;
}

// The spiral's segments as the table lays them: start, full length; direction i mod 4.
struct Segment {
    i32 x, y, len;
};
constexpr Segment kSegments[19] = {{288, 0, 240},   {288, 216, 288}, {32, 216, 216}, {32, 24, 256},  {256, 24, 192},
                                   {256, 192, 224}, {64, 192, 168},  {64, 48, 192},  {224, 48, 144}, {224, 168, 160},
                                   {96, 168, 120},  {96, 72, 128},   {192, 72, 96},  {192, 144, 96}, {128, 144, 72},
                                   {128, 96, 64},   {160, 96, 48},   {160, 120, 32}, {160, 120, 24}};

std::string spiral_table_bytes()
{
    std::string out;
    for (const Segment& s : kSegments)
        out += le16(static_cast<u16>(s.x)) + le16(static_cast<u16>(s.y)) + le16(static_cast<u16>(s.len));
    return out;
}

// Segment 0 always, segment k from s = 4k + 1 on: a full one (4 quarters) from s = 4k + 5.
Polys spiral(u32 s)
{
    Polys out;
    for (u32 k = 0; k < 19; ++k) {
        if (k > 0 && s < 4 * k + 1)
            break;
        const i32 quarters = s >= 4 * k + 5 ? 4 : static_cast<i32>(s - 4 * k);
        const Segment& g = kSegments[k];
        const i32 l = g.len / 4 * quarters, x = g.x, y = g.y;
        const std::array<i32, 8> by_direction[4] = {{x, y, x + 32, y, x, y + l, x + 32, y + l},
                                                    {x, y, x, y + 24, x - l, y, x - l, y + 24},
                                                    {x, y, x - 32, y, x, y - l, x - 32, y - l},
                                                    {x, y, x, y - 24, x + l, y, x + l, y - 24}};
        out.push_back(quad(k, by_direction[k % 4]));
    }
    return out;
}

Polys shutter(u32 k)
{
    const i32 n = 32 * static_cast<i32>(k / 16), s = 40 * static_cast<i32>(k % 8);
    Polys out{{0, 4, {0, 0, 320, 0, 0, n - 16, 320, n}, Paint::Kept},
              {kFlatQuadBytes, 4, {0, 240 - n, 320, 256 - n, 0, 256, 320, 256}, Paint::Kept}};
    if (k & 8) {
        const std::array<i32, 6> wedges[4] = {{s, n, s - 320, n - 16, s - 320, n + 16},
                                              {320 - s, n + 16, 640 - s, n, 640 - s, n + 32},
                                              {s, 224 - n, s - 320, 208 - n, s - 320, 240 - n},
                                              {320 - s, 240 - n, 640 - s, 224 - n, 640 - s, 256 - n}};
        for (u32 w = 0; w < 4; ++w)
            out.push_back(triangle(2 * kFlatQuadBytes + kFlatTriangleBytes * w, wedges[w], Paint::Black));
    }
    return out;
}

// The record after call f: phase byte, second counter, frame counter.
struct Counters {
    u8 phase;
    u16 second, frame;
};

struct Transition {
    const char* name;
    u32 entry;
    u32 frames; // calls up to the one that returns 1
    std::function<Polys(u32 f)> packets;
    std::function<Counters(u32 f)> after;
};

Counters counting(u32 f)
{
    return {0, 0, static_cast<u16>(f + 1)};
}

// ---- Running a transition ----

struct Linked {
    u32 address;
    u32 words[7];
};

// The packets linked after entry 9 of the record, in drawing order (the last linked first).
std::vector<Linked> chain(const GameMachine& g, u32 record)
{
    std::vector<Linked> out;
    u32 next = g.word(record + kEffectLinkEntry) & kEnd;
    while (next != kEnd && out.size() < 64) {
        Linked l{0x80000000 | next, {}};
        for (u32 w = 0; w < 7; ++w)
            l.words[w] = g.word(l.address + 4 * w);
        out.push_back(l);
        next = l.words[0] & kEnd;
    }
    return out;
}

std::string describe(const Poly& p)
{
    std::string s = "packet +" + std::to_string(p.offset) + ":";
    for (u32 k = 0; k < p.corners; ++k)
        s += " (" + std::to_string(p.v[2 * k]) + ", " + std::to_string(p.v[2 * k + 1]) + ")";
    return s;
}

void expect_packets(const std::vector<Linked>& drawn, const Polys& expected, u32 half)
{
    ASSERT_EQ(drawn.size(), expected.size()) << "packets linked";
    for (size_t i = 0; i < expected.size(); ++i) {
        const Poly& p = expected[expected.size() - 1 - i]; // the last linked is drawn first
        const Linked& l = drawn[i];
        SCOPED_TRACE(describe(p));
        EXPECT_EQ(l.address, half + p.offset);
        EXPECT_EQ(l.words[0] >> 24, p.corners + 1) << "the length";
        EXPECT_EQ(l.words[1] >> 24, p.corners == 4 ? 0x28u : 0x20u) << "the command";
        const u32 colour = p.paint == Paint::Record  ? (kBlue << 16 | kGreen << 8 | kRed)
                           : p.paint == Paint::Black ? 0u
                                                     : (u32{kKept[2]} << 16 | u32{kKept[1]} << 8 | kKept[0]);
        EXPECT_EQ(l.words[1] & 0xFFFFFF, colour);
        for (u32 k = 0; k < p.corners; ++k) {
            EXPECT_EQ(static_cast<i16>(l.words[2 + k] & 0xFFFF), static_cast<i16>(p.v[2 * k])) << "x" << k;
            EXPECT_EQ(static_cast<i16>(l.words[2 + k] >> 16), static_cast<i16>(p.v[2 * k + 1])) << "y" << k;
        }
    }
}

// ---- The picture ----

constexpr u16 kScene = gpu::rgb15(0x80, 0x40, 0x20);

struct Point {
    i64 x, y;
};

i64 edge(Point a, Point b, Point p)
{
    return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
}

// Where the pixel square at (x, y) lies against a triangle: 1 wholly inside, -1 wholly out (or
// the triangle has no area), 0 on an edge (the fill rule decides; the test does not).
int against(const Point t[3], i32 x, i32 y)
{
    const i64 area = edge(t[0], t[1], t[2]);
    if (area == 0)
        return -1;
    const Point corners[4] = {{x, y}, {x + 1, y}, {x, y + 1}, {x + 1, y + 1}};
    bool inside = true;
    for (int e = 0; e < 3; ++e) {
        const Point a = t[e], b = t[(e + 1) % 3];
        bool all_out = true;
        for (const Point& c : corners) {
            const i64 side = area > 0 ? edge(a, b, c) : -edge(a, b, c);
            inside = inside && side > 0;
            all_out = all_out && side < 0;
        }
        if (all_out)
            return -1;
    }
    return inside ? 1 : 0;
}

u16 paint_of(const Poly& p)
{
    return p.paint == Paint::Record  ? gpu::rgb15(kRed, kGreen, kBlue)
           : p.paint == Paint::Black ? 0
                                     : gpu::rgb15(kKept[0], kKept[1], kKept[2]);
}

// The packets in the table's drawing order sent to the GPU over a scene filling the screen.
void draw_over_scene(const std::vector<Linked>& drawn)
{
    gpu_write_gp0(0xE3000000);
    gpu_write_gp0(0xE4000000 | 239 << 10 | 319);
    gpu_write_gp0(0xE5000000);
    gpu_write_gp0(0x02000000 | 0x20 << 16 | 0x40 << 8 | 0x80);
    gpu_write_gp0(0);
    gpu_write_gp0(240 << 16 | 320);
    for (const Linked& l : drawn)
        for (u32 w = 1; w <= (l.words[0] >> 24); ++w)
            gpu_write_gp0(l.words[w]);
}

// VRAM's screen against the test's own coverage: pixels the shapes leave clear show the scene,
// the ones they cover (the last drawn on top) their colour; pixels on an edge are not judged.
void expect_picture(const Polys& expected, const char* when)
{
    SCOPED_TRACE(when);
    u32 judged = 0, wrong = 0;
    std::string first;
    for (i32 y = 0; y < kScreenHeight; ++y)
        for (i32 x = 0; x < kScreenWidth; ++x) {
            u16 colour = kScene;
            bool known = true;
            // In drawing order: the last linked first, the first linked on top.
            for (auto it = expected.rbegin(); it != expected.rend(); ++it) {
                const Poly& p = *it;
                const Point v[4] = {{p.v[0], p.v[1]}, {p.v[2], p.v[3]}, {p.v[4], p.v[5]}, {p.v[6], p.v[7]}};
                const Point first_half[3] = {v[0], v[1], v[2]}, second_half[3] = {v[1], v[2], v[3]};
                const int a = against(first_half, x, y), b = p.corners == 4 ? against(second_half, x, y) : -1;
                if (a == 1 || b == 1) {
                    colour = paint_of(p);
                    known = true;
                } else if ((a == 0 || b == 0) && colour != paint_of(p)) {
                    known = false;
                }
            }
            if (!known)
                continue;
            ++judged;
            const u16 got = gpu_vram_peek(static_cast<u32>(x), static_cast<u32>(y)) & 0x7FFF;
            if (got != colour && wrong++ == 0)
                first = std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(got) + " instead of " +
                        std::to_string(colour);
        }
    EXPECT_EQ(wrong, 0u) << "first at " << first;
    EXPECT_GT(judged, 50000u) << "pixels judged";
}

// ---- The machine ----

GameImage transition_image()
{
    GameImage image = GameImage::standard();
    std::string vertices;
    for (const GteShortVector& v : {GteShortVector{-40, -30, 0}, {40, -30, 0}, {-40, 30, 0}, {40, 30, 0}})
        vertices += gte_vector_bytes(v);
    image.bytes(kTileVertexTable, vertices);
    image.bytes(kSpiralBarTable, spiral_table_bytes());
    return image;
}

// The record as the effect task leaves it at its start, with the colour the game set.
void start_record(GameMachine& g, u32 number)
{
    std::string record(12, '\0');
    record[kEffectNumber] = static_cast<char>(number);
    record[kEffectRunning] = 1;
    record[kEffectRed] = static_cast<char>(kRed);
    record[kEffectGreen] = static_cast<char>(kGreen);
    record[kEffectBlue] = static_cast<char>(kBlue);
    g.put_bytes(kEffectState, record);
}

// Frame f: the buffer index and the current record as the buffer switch leaves them, its
// table entry 9 empty; the call; back the packets it linked.
u32 run_frame(GameMachine& g, u32 entry, u32 f, u32& v0)
{
    const u32 index = f & 1;
    const u32 record = kFrameRecord0 + kFrameRecordBytes * index;
    put_byte(g, kFrameIndex, static_cast<u8>(index));
    g.put_word(kFrameCurrent, record);
    g.put_word(record + kEffectLinkEntry, kEnd);
    EXPECT_EQ(g.call(entry, {kEffectState}), End::Returned);
    v0 = g.r[kV0];
    return record;
}

// The twenty transitions of the effect table, in its order, then the shutter.
std::vector<Transition> all_transitions(const std::vector<u32>& sine)
{
    const auto plain = [](auto f) { return std::function<Counters(u32)>(f); };
    return {
        {"pinwheel_open", kPinwheelOpen, 64, [](u32 f) { return pinwheel(true, f); }, plain([](u32 f) {
             return Counters{static_cast<u8>(f >= 31), 0, static_cast<u16>(f == 31 ? 0 : f % 32 + 1)};
         })},
        {"pinwheel_close", kPinwheelClose, 64, [](u32 f) { return pinwheel(false, f); }, plain([](u32 f) {
             return Counters{static_cast<u8>(f >= 31), 0, static_cast<u16>(f == 31 ? 0 : f % 32 + 1)};
         })},
        {"box_open", kBoxOpen, 42, [](u32 t) { return box(39 - static_cast<i32>(t)); }, counting},
        {"box_close", kBoxClose, 42, [](u32 t) { return box(static_cast<i32>(t)); }, counting},
        {"spiral_open", kSpiralOpen, 77, [](u32 t) { return spiral(77 - t); }, plain([](u32 t) {
             return Counters{1, 0, static_cast<u16>(t + 1)};
         })},
        {"spiral_close", kSpiralClose, 78, [](u32 t) { return spiral(t); }, plain([](u32 t) {
             return Counters{static_cast<u8>(t >= 77), 0, static_cast<u16>(t + 1)};
         })},
        {"wipe_bottom_open", kWipeBottomOpen, 48, [](u32 t) { return wipe_bottom(48 - t); }, counting},
        {"wipe_bottom_close", kWipeBottomClose, 48, [](u32 t) { return wipe_bottom(t); }, counting},
        {"wipe_left_open", kWipeLeftOpen, 64, [](u32 t) { return wipe_side(64 - t, false); }, counting},
        {"wipe_left_close", kWipeLeftClose, 64, [](u32 t) { return wipe_side(t, false); }, counting},
        {"split_cols_open", kSplitColsOpen, 72, [](u32 t) { return split((72 - t) / 2, false); }, counting},
        {"split_cols_close", kSplitColsClose, 72, [](u32 t) { return split(t / 2, false); }, counting},
        {"split_rows_open", kSplitRowsOpen, 60, [](u32 t) { return split((60 - t) / 2, true); }, counting},
        {"split_rows_close", kSplitRowsClose, 60, [](u32 t) { return split(t / 2, true); }, counting},
        {"clock_wipe_open", kClockWipeOpen, 65, [&](u32 f) { return clock(64 * f, sine); }, plain([](u32 f) {
             return Counters{0, 0, static_cast<u16>(64 * (f + 1))};
         })},
        {"clock_wipe_close", kClockWipeClose, 65, [&](u32 f) { return clock(4096 - 64 * f, sine); }, plain([](u32 f) {
             return Counters{0, 0, static_cast<u16>(64 * (f + 1))};
         })},
        {"tile_spin_open", kTileSpinOpen, 33, [&](u32 t) { return tiles(32 - t, sine); }, counting},
        {"tile_spin_close", kTileSpinClose, 33, [&](u32 t) { return tiles(t, sine); }, counting},
        {"wipe_right_open", kWipeRightOpen, 64, [](u32 t) { return wipe_side(64 - t, true); }, counting},
        {"wipe_right_close", kWipeRightClose, 64, [](u32 t) { return wipe_side(t, true); }, counting},
        {"shutter_close", kShutterClose, 91, [](u32 k) { return shutter(k); }, plain([](u32 k) {
             return Counters{0, static_cast<u16>(k + 1), 0};
         })},
    };
}

TEST(ScreenTransitions, EachRunsFromStartToEndOverAScene)
{
    const std::vector<u32> sine = gte::sin_cos_table();
    const std::vector<Transition> transitions = all_transitions(sine);
    GpuMachine g(transition_image());
    for (u32 number = 0; number < transitions.size(); ++number) {
        const Transition& t = transitions[number];
        SCOPED_TRACE(t.name);
        start_record(g, number);
        // What the shutter's bands find in their packets: another transition's colour.
        for (u32 half = 0; half < 2; ++half)
            for (u32 q = 0; q < 2; ++q)
                g.put_bytes(kEffectPrimArea + kEffectPrimHalf * half + kFlatQuadBytes * q + kPacketColour,
                            std::string(reinterpret_cast<const char*>(kKept), 3));
        for (u32 f = 0; f < t.frames; ++f) {
            SCOPED_TRACE("call " + std::to_string(f + 1));
            u32 v0 = 0;
            const u32 record = run_frame(g, t.entry, f, v0);
            const Polys expected = t.packets(f);
            const std::vector<Linked> drawn = chain(g, record);
            expect_packets(drawn, expected, kEffectPrimArea + kEffectPrimHalf * (f & 1));
            EXPECT_EQ(v0, f + 1 == t.frames ? 1u : 0u);
            EXPECT_TRUE(g.device_writes().empty()) << "the packets wait in RAM for the buffer switch";
            const Counters c = t.after(f);
            EXPECT_EQ(byte_at(g, kEffectState + kEffectPhase), c.phase);
            EXPECT_EQ(g.half(kEffectState + kEffectWorkA), c.second);
            EXPECT_EQ(g.half(kEffectState + kEffectFrame), c.frame);
            EXPECT_EQ(byte_at(g, kEffectState + kEffectRunning), 1) << "left to the task";
            if (f == 0 || f == t.frames / 2 || f + 1 == t.frames) {
                draw_over_scene(drawn);
                expect_picture(expected, f == 0 ? "first frame" : f + 1 == t.frames ? "last frame" : "middle frame");
            }
            if (testing::Test::HasFailure())
                return;
        }
    }
}

// The same transitions started the game's way: the effect task reads the routine from the
// effect table by the record's number and calls it once a frame, sleeping between calls (the
// sleep stands in for a frame: the buffer switch flips the draw buffer), until it reports the
// end; every frame's packets as above, the running byte down at the end.
TEST(ScreenTransitions, TheEffectTaskRunsEachFromTheTable)
{
    const std::vector<u32> sine = gte::sin_cos_table();
    const std::vector<Transition> transitions = all_transitions(sine);
    GameImage image = transition_image();
    std::string table;
    for (u32 n = 0; n < kEffectCount; ++n)
        table += le32(transitions[n].entry);
    image.bytes(kEffectTable, table);
    GameMachine g(image);
    u32 frame = 0;
    std::vector<std::vector<Linked>> frames;
    const auto start_frame = [&] {
        const u32 index = frame & 1;
        put_byte(g, kFrameIndex, static_cast<u8>(index));
        g.put_word(kFrameCurrent, kFrameRecord0 + kFrameRecordBytes * index);
        g.put_word(kFrameRecord0 + kFrameRecordBytes * index + kEffectLinkEntry, kEnd);
    };
    const auto end_frame = [&](CPUState*) {
        frames.push_back(chain(g, kFrameRecord0 + kFrameRecordBytes * (frame & 1)));
        ++frame;
        start_frame();
    };
    g.record_calls(kTaskSleep, 0, 0, end_frame);
    g.record_calls(kTaskExit, 0, 0, end_frame);
    for (u32 number = 0; number < kEffectCount; ++number) {
        const Transition& t = transitions[number];
        SCOPED_TRACE(t.name);
        start_record(g, number);
        g.put_bytes(kEffectState + kEffectFrame, std::string("\x55\x55", 2)); // cleared by the task
        frame = 0;
        frames.clear();
        start_frame();
        g.forget_calls();
        ASSERT_EQ(g.call(kEffectTask, {}, {}, 40), End::Returned);
        EXPECT_EQ(g.calls_of(kTaskSleep).size(), t.frames - 1);
        EXPECT_EQ(g.calls_of(kTaskExit).size(), 1u);
        ASSERT_EQ(frames.size(), t.frames);
        for (u32 f = 0; f < t.frames; ++f) {
            SCOPED_TRACE("frame " + std::to_string(f + 1));
            expect_packets(frames[f], t.packets(f), kEffectPrimArea + kEffectPrimHalf * (f & 1));
            if (testing::Test::HasFailure())
                return;
        }
        EXPECT_EQ(byte_at(g, kEffectState + kEffectRunning), 0);
        EXPECT_EQ(g.half(kEffectState + kEffectFrame), t.after(t.frames - 1).frame);
    }
}

// ---- The quad builders ----

TEST(ScreenTransitions, QuadBuildersWriteHeadersAndColoursOnlyAndQuartersLinkedAtOnce)
{
    GameMachine g;
    start_record(g, 0);
    const u32 area = kEffectPrimArea + kEffectPrimHalf;
    struct Case {
        u32 count;
    };
    for (const Case c : {Case{0}, Case{1}, Case{4}}) {
        SCOPED_TRACE(c.count);
        const std::string before(6 * kFlatQuadBytes, '\xEE');
        g.put_bytes(area, before);
        ASSERT_EQ(g.call(kEffectQuadsInit, {area, kEffectState, c.count}), End::Returned);
        const std::string after = g.bytes(area, 6 * kFlatQuadBytes);
        for (u32 i = 0; i < 6 * kFlatQuadBytes; ++i) {
            const u32 q = i / kFlatQuadBytes, at = i % kFlatQuadBytes;
            u8 want = 0xEE;
            if (q < c.count && at == 3)
                want = 5;
            else if (q < c.count && at == 7)
                want = 0x28;
            else if (q < c.count && at >= 4 && at <= 6)
                want = at == 4 ? kRed : at == 5 ? kGreen : kBlue;
            EXPECT_EQ(static_cast<u8>(after[i]), want) << "byte " << at << " of packet " << q;
        }
    }

    // The quarters: each built and linked before the next, with the colour of the call's time.
    g.put_bytes(area, std::string(4 * kFlatQuadBytes, '\xEE'));
    g.put_word(kFrameCurrent, kFrameRecord1);
    g.put_word(kFrameRecord1 + kEffectLinkEntry, kEnd);
    ASSERT_EQ(g.call(kEffectQuartersDraw, {area, kEffectState}), End::Returned);
    const std::vector<Linked> drawn = chain(g, kFrameRecord1);
    const Polys quarters = {quad(0, {0, 0, 160, 0, 0, 128, 160, 128}), quad(1, {160, 0, 320, 0, 160, 128, 320, 128}),
                            quad(2, {0, 128, 160, 128, 0, 256, 160, 256}),
                            quad(3, {160, 128, 320, 128, 160, 256, 320, 256})};
    expect_packets(drawn, quarters, area);
}

// ---- The builders' and the strip cores' loops in guest cycles ----

// The quad builder, the header's call stood in (at no cost) and loads untimed: the frame and
// the count's test, a pass (the call, three colour bytes, the steps and the test), the end
// (five loads); a count of 0 goes straight to the end. The quarters: four passes of the call,
// the colour (three loads), the vertices and the link (the frame's record read afresh: one
// load), then the step and the test.
TEST(ScreenTransitions, TheQuadBuildersPassesCostTheirBlocks)
{
    GameMachine g;
    start_record(g, 0);
    g.time_loads(false);
    g.record_calls(kGpuSetFlatQuad);
    g.record_calls(kGpuLinkPacket);
    const u32 area = kEffectPrimArea + kEffectPrimHalf;
    const u64 init_end = kEffectQuadsInit + 4 * 36;
    for (u32 count : {0u, 1u, 2u, 9u}) {
        SCOPED_TRACE(count);
        for (int warm = 0; warm < 2; ++warm) {
            g.forget_calls();
            ASSERT_EQ(g.call(kEffectQuadsInit, {area, kEffectState, count}), End::Returned);
        }
        const u64 pass = instructions_of({{kQuadsInitLoop, kQuadsInitDone}}) - 3;
        EXPECT_EQ(g.cycles(), instructions_of({{kEffectQuadsInit, kQuadsInitLoop}}) + count * pass +
                                  (init_end - kQuadsInitDone) / 4 - 5);
        ASSERT_EQ(g.calls_of(kGpuSetFlatQuad).size(), count);
        for (u32 i = 0; i < count; ++i)
            EXPECT_EQ(g.calls_of(kGpuSetFlatQuad)[i].a[0], area + kFlatQuadBytes * i) << i;
        EXPECT_TRUE(g.calls_of(kGpuLinkPacket).empty());
    }

    g.put_word(kFrameCurrent, kFrameRecord1);
    for (int warm = 0; warm < 2; ++warm) {
        g.forget_calls();
        ASSERT_EQ(g.call(kEffectQuartersDraw, {area, kEffectState}), End::Returned);
    }
    const u64 quarters_end = kEffectQuartersDraw + 4 * 57;
    EXPECT_EQ(g.cycles(), instructions_of({{kEffectQuartersDraw, kQuartersLoop}}) +
                              4 * (instructions_of({{kQuartersLoop, kQuartersDone}}) - 3 - 1) +
                              (quarters_end - kQuartersDone) / 4 - 5);
    ASSERT_EQ(g.calls_of(kGpuLinkPacket).size(), 4u);
    for (u32 i = 0; i < 4; ++i) {
        EXPECT_EQ(g.calls_of(kGpuSetFlatQuad)[i].a[0], area + kFlatQuadBytes * i) << i;
        EXPECT_EQ(g.calls_of(kGpuLinkPacket)[i].a[0], kFrameRecord1 + kEffectLinkEntry) << i;
        EXPECT_EQ(g.calls_of(kGpuLinkPacket)[i].a[1], area + kFlatQuadBytes * i) << i;
    }
}

// The strip cores in guest cycles, the quad builder and the link stood in (at no cost) and
// loads untimed: what comes before the body (the bottom wipe's frame, 7; the left wipe's
// reserving word, 1, and the word in front of it, 1 more), the frame and the draw-buffer index
// (one load) up to the builder's call, the set-up after it, nine passes of the vertices and
// the link (the frame's record: one load) and the step and test, the end (five loads). Every
// quad's vertices as the wipe's geometry has them, each linked in turn into entry 9.
TEST(ScreenTransitions, TheStripCoresNinePassesCostTheirBlocks)
{
    struct Case {
        const char* what;
        u32 entry;
        u64 before; // the instructions ahead of the body
        u32 body, after_init, loop, after, done, end;
        u32 p;
        std::function<Polys(u32)> geometry;
    };
    const Case cases[] = {
        {"bottom wipe", kWipeBottomDraw, 7, kWipeBottomBody, 0x8010A74C, 0x8010A754, 0x8010A7F4, 0x8010A808,
         kWipeBottomBody + 4 * 60, 21, wipe_bottom},
        {"left wipe", kWipeLeftDraw, 1, kWipeLeftBody, 0x8010A8FC, 0x8010A904, 0x8010A998, 0x8010A9AC,
         kWipeLeftBody + 4 * 63, 37, [](u32 p) { return wipe_side(p, false); }},
        {"left wipe from the word in front", kWipeLeftLead, 2, kWipeLeftBody, 0x8010A8FC, 0x8010A904, 0x8010A998,
         0x8010A9AC, kWipeLeftBody + 4 * 63, 6, [](u32 p) { return wipe_side(p, false); }},
        {"right wipe", kWipeRightDraw, 0, kWipeRightDraw, 0x8010AAA0, 0x8010AAA8, 0x8010AB60, 0x8010AB74,
         kWipeRightDraw + 4 * 73, 50, [](u32 p) { return wipe_side(p, true); }},
    };
    GameMachine g;
    start_record(g, 0);
    g.time_loads(false);
    g.record_calls(kEffectQuadsInit);
    g.record_calls(kGpuLinkPacket);
    put_byte(g, kFrameIndex, 1);
    g.put_word(kFrameCurrent, kFrameRecord1);
    const u32 area = kEffectPrimArea + kEffectPrimHalf;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int warm = 0; warm < 2; ++warm) {
            g.forget_calls();
            g.put_bytes(area, std::string(kEffectPrimHalf, '\0'));
            ASSERT_EQ(g.call(c.entry, {kEffectState, c.p}), End::Returned);
        }
        const u64 pass = instructions_of({{c.loop, c.after}}) - 1 + instructions_of({{c.after, c.done}});
        EXPECT_EQ(g.cycles(), c.before + instructions_of({{c.body, c.after_init}}) - 1 +
                                  instructions_of({{c.after_init, c.loop}}) + kStripQuads * pass +
                                  instructions_of({{c.done, c.end}}) - 5);
        EXPECT_EQ(g.r[29], kStack);
        ASSERT_EQ(g.calls_of(kEffectQuadsInit).size(), 1u);
        EXPECT_EQ(g.calls_of(kEffectQuadsInit)[0].a[0], area);
        EXPECT_EQ(g.calls_of(kEffectQuadsInit)[0].a[1], kEffectState);
        EXPECT_EQ(g.calls_of(kEffectQuadsInit)[0].a[2], kStripQuads);
        const Polys want = c.geometry(c.p);
        ASSERT_EQ(g.calls_of(kGpuLinkPacket).size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) {
            SCOPED_TRACE(describe(want[i]));
            EXPECT_EQ(g.calls_of(kGpuLinkPacket)[i].a[0], kFrameRecord1 + kEffectLinkEntry);
            EXPECT_EQ(g.calls_of(kGpuLinkPacket)[i].a[1], area + want[i].offset);
            for (u32 k = 0; k < 8; ++k)
                EXPECT_EQ(static_cast<i16>(g.half(area + want[i].offset + kPacketVertex + 2 * k)),
                          static_cast<i16>(want[i].v[k]))
                    << k;
        }
    }
}

// The centre splits in guest cycles, the quad builder and the link stood in (at no cost) and
// loads untimed: the frame and the draw-buffer index (one load) up to the builder's call, the
// pair count's set-up; a pair: the band's test, the right strip and its link, the left one and
// its link (the frame's record read afresh for each: two loads), the step and the test; past
// eight pairs the band's test once more, the band and its link (one load); the end (six
// loads). Every quad's vertices as the split's geometry has them, linked in turn.
TEST(ScreenTransitions, TheSplitCoresPairsCostTheirBlocks)
{
    struct Core {
        const char* what;
        u32 entry, after_init, loop, pair, after_right, after_left, done, band, after_band, end;
        bool rows;
    } const cores[] = {
        {"columns", kSplitColsDraw, 0x8010AC74, 0x8010AC80, 0x8010AC88, 0x8010ACE8, 0x8010AD40, 0x8010AD54, 0x8010AD74,
         0x8010ADD0, kSplitColsDraw + 4 * 103, false},
        {"rows", kSplitRowsDraw, 0x8010AEBC, 0x8010AEC8, 0x8010AED0, 0x8010AF30, 0x8010AF88, 0x8010AF9C, 0x8010AFBC,
         0x8010B018, kSplitRowsDraw + 4 * 103, true},
    };
    GameMachine g;
    start_record(g, 0);
    g.time_loads(false);
    g.record_calls(kEffectQuadsInit);
    g.record_calls(kGpuLinkPacket);
    put_byte(g, kFrameIndex, 1);
    g.put_word(kFrameCurrent, kFrameRecord1);
    const u32 area = kEffectPrimArea + kEffectPrimHalf;
    for (const Core& c : cores) {
        for (u32 p : {0u, 5u, 14u, 15u, 16u, 35u}) {
            SCOPED_TRACE(testing::Message() << c.what << " p " << p);
            for (int warm = 0; warm < 2; ++warm) {
                g.forget_calls();
                g.put_bytes(area, std::string(kEffectPrimHalf, '\0'));
                ASSERT_EQ(g.call(c.entry, {kEffectState, p}), End::Returned);
            }
            const u32 pairs = p / 2 + 1;
            const u64 test = instructions_of({{c.loop, c.pair}});
            const u64 pair = test + instructions_of({{c.pair, c.done}}) - 2;
            u64 want = instructions_of({{c.entry, c.loop}}) - 1 + std::min(pairs, 8u) * pair +
                       instructions_of({{c.done, c.band}}) - 6;
            if (pairs > 8)
                want += test + instructions_of({{c.band, c.end}}) - 1;
            EXPECT_EQ(g.cycles(), want);
            EXPECT_EQ(g.r[29], kStack);
            ASSERT_EQ(g.calls_of(kEffectQuadsInit).size(), 1u);
            EXPECT_EQ(g.calls_of(kEffectQuadsInit)[0].a[0], area);
            EXPECT_EQ(g.calls_of(kEffectQuadsInit)[0].a[2], kSplitQuads);
            const Polys quads = split(p, c.rows);
            ASSERT_EQ(g.calls_of(kGpuLinkPacket).size(), quads.size());
            for (size_t i = 0; i < quads.size(); ++i) {
                SCOPED_TRACE(describe(quads[i]));
                EXPECT_EQ(g.calls_of(kGpuLinkPacket)[i].a[0], kFrameRecord1 + kEffectLinkEntry);
                EXPECT_EQ(g.calls_of(kGpuLinkPacket)[i].a[1], area + quads[i].offset);
                for (u32 k = 0; k < 8; ++k)
                    EXPECT_EQ(static_cast<i16>(g.half(area + quads[i].offset + kPacketVertex + 2 * k)),
                              static_cast<i16>(quads[i].v[k]))
                        << k;
            }
        }
    }
}

// The clock wipe in guest cycles, the triangle header, the link and the two GTE routines stood
// in (at no cost; the rotation's stand-in leaves the hand's end (100, -50)) and loads untimed:
// the frame and the draw-buffer index (one load); five headers with their colours (three
// loads each); the hand: the angles and the rotation's call, the hand vector and its call, the
// corner triangle and its link (the hand's two words and the frame's record: three loads); a
// fixed triangle and its link (one load) from the sector's first up to 3, then the last one
// (its link: one load) unless the sector's first is 5; the exit (seven loads).
TEST(ScreenTransitions, TheClockWipesTrianglesCostTheirBlocks)
{
    GameMachine g;
    start_record(g, 0);
    g.time_loads(false);
    g.record_calls(kGpuSetFlatTriangle);
    g.record_calls(kGpuLinkPacket);
    g.record_calls(kGteRotationFromAngles);
    g.record_calls(kGteRotateMac, 0, 0, [&g](CPUState* c) {
        g.put_word(c->gpr[6], 100);
        g.put_word(c->gpr[6] + 4, static_cast<u32>(-50));
    });
    put_byte(g, kFrameIndex, 1);
    g.put_word(kFrameCurrent, kFrameRecord1);
    const u32 area = kEffectPrimArea + kEffectPrimHalf;
    const u32 sp = kStack - 104;
    const u64 draw = instructions_of({{kClockWipeDraw, 0x8010B100}}) - 1 +
                     5 * (instructions_of({{0x8010B100, 0x8010B154}}) - 3) + instructions_of({{0x8010B154, kClockWipeHand}});
    const u64 hand = instructions_of({{kClockWipeHand, 0x8010B2B8}}) - 3;
    const u64 fixed = instructions_of({{0x8010B2B8, 0x8010B338}}) - 1;
    const u64 after = instructions_of({{0x8010B338, 0x8010B344}});
    const u64 last = instructions_of({{0x8010B344, kClockWipeLast}}) + 10 - 1;
    const u64 exit = 10 - 7;
    struct Case {
        u32 p, first;
        i32 cx, cy;
    } const cases[] = {{0, 1, 0, 0}, {1000, 2, 0, 240}, {2000, 3, 320, 240}, {3000, 4, 320, 0}, {4000, 5, 160, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.p);
        for (int warm = 0; warm < 2; ++warm) {
            g.forget_calls();
            ASSERT_EQ(g.call(kClockWipeDraw, {kEffectState, c.p}), End::Returned);
        }
        const u32 passes = c.first < 4 ? 4 - c.first : 0;
        EXPECT_EQ(g.cycles(), draw + hand + passes * fixed + after + (c.first == 5 ? 0 : last) + exit);
        EXPECT_EQ(g.r[29], kStack);
        ASSERT_EQ(g.calls_of(kGpuSetFlatTriangle).size(), 5u);
        for (u32 i = 0; i < 5; ++i)
            EXPECT_EQ(g.calls_of(kGpuSetFlatTriangle)[i].a[0], area + kFlatTriangleBytes * i) << i;
        ASSERT_EQ(g.calls_of(kGteRotationFromAngles).size(), 1u);
        EXPECT_EQ(g.calls_of(kGteRotationFromAngles)[0].a[0], sp + 16);
        EXPECT_EQ(g.calls_of(kGteRotationFromAngles)[0].a[1], sp + 24);
        EXPECT_EQ(g.half(sp + 20), c.p) << "the angle about z";
        ASSERT_EQ(g.calls_of(kGteRotateMac).size(), 1u);
        EXPECT_EQ(std::vector<u32>(g.calls_of(kGteRotateMac)[0].a, g.calls_of(kGteRotateMac)[0].a + 3),
                  (std::vector<u32>{sp + 24, sp + 48, sp + 56}));
        EXPECT_EQ(g.half(sp + 50), static_cast<u16>(kClockHandLength));
        const auto& links = g.calls_of(kGpuLinkPacket);
        ASSERT_EQ(links.size(), 1 + (5 - c.first));
        for (u32 i = 0; i < links.size(); ++i) {
            EXPECT_EQ(links[i].a[0], kFrameRecord1 + kEffectLinkEntry) << i;
            EXPECT_EQ(links[i].a[1], area + kFlatTriangleBytes * i) << i;
        }
        const u32 hand_at = area + kPacketVertex;
        EXPECT_EQ(std::vector<u16>({g.half(hand_at), g.half(hand_at + 2), g.half(hand_at + 4), g.half(hand_at + 6),
                                    g.half(hand_at + 8), g.half(hand_at + 10)}),
                  std::vector<u16>({160, 120, static_cast<u16>(c.cx), static_cast<u16>(c.cy), 260, 170}));
    }
}

// The spinning tiles in guest cycles, the GTE routines, the quad builder and the link stood in
// (at no cost; the turn of tile vertex k leaves (10k + 1, -5k - 2)) and loads untimed: the
// frame and the draw-buffer index (one load) up to the builder, the angles, the scale and the
// load into the GTE; four vertices turned; then sixteen quads placed (five loads) and finished
// (three loads and the frame's record for the link); the end (six loads). Every quad at its
// cell's centre, the right-hand corners a pixel further right.
TEST(ScreenTransitions, TheSpinningTilesCostTheirBlocks)
{
    GameMachine g;
    start_record(g, 0);
    g.time_loads(false);
    for (u32 callee : {kEffectQuadsInit, kGpuLinkPacket, kGteRotationFromAngles, kGteScaleColumns, kGteLoadRotation})
        g.record_calls(callee);
    g.record_calls(kGteRotateShort, 0, 0, [&g](CPUState* c) {
        const u32 k = (c->gpr[4] - kTileVertexTable) / kTileVertexBytes;
        g.put_word(c->gpr[5], 10 * k + 1);
        g.put_word(c->gpr[5] + 4, static_cast<u32>(-5 * static_cast<i32>(k) - 2));
        g.put_word(c->gpr[5] + 8, 0);
    });
    put_byte(g, kFrameIndex, 1);
    g.put_word(kFrameCurrent, kFrameRecord1);
    const u32 area = kEffectPrimArea + kEffectPrimHalf;
    const u32 sp = kStack - 192;
    const u32 finish = kTileSpinPlace + 4 * 32;
    for (int warm = 0; warm < 2; ++warm) {
        g.forget_calls();
        ASSERT_EQ(g.call(kTileSpinDraw, {kEffectState, 9}), End::Returned);
    }
    const u64 head = instructions_of({{kTileSpinDraw, 0x8010B4C4}}) - 1 + 4 * instructions_of({{0x8010B4C4, 0x8010B4E8}}) +
                     instructions_of({{0x8010B4E8, kTileSpinPlace}});
    const u64 quad = 32 - 5 + instructions_of({{finish, 0x8010B5D8}}) - 4;
    EXPECT_EQ(g.cycles(), head + kTiles * quad + instructions_of({{0x8010B5D8, finish + 4 * 28}}) - 6);
    EXPECT_EQ(g.r[29], kStack);
    ASSERT_EQ(g.calls_of(kGteRotationFromAngles).size(), 1u);
    EXPECT_EQ(g.half(sp + 16), 64u * 9);
    EXPECT_EQ(g.word(sp + 48), 128u * 9);
    ASSERT_EQ(g.calls_of(kGteRotateShort).size(), 4u);
    for (u32 k = 0; k < 4; ++k) {
        EXPECT_EQ(g.calls_of(kGteRotateShort)[k].a[0], kTileVertexTable + kTileVertexBytes * k) << k;
        EXPECT_EQ(g.calls_of(kGteRotateShort)[k].a[1], sp + 64 + 12 * k) << k;
    }
    const auto& links = g.calls_of(kGpuLinkPacket);
    ASSERT_EQ(links.size(), kTiles);
    for (u32 i = 0; i < kTiles; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(links[i].a[0], kFrameRecord1 + kEffectLinkEntry);
        EXPECT_EQ(links[i].a[1], area + kFlatQuadBytes * i);
        const i32 cx = 80 * static_cast<i32>(i % 4) + 40, cy = 60 * static_cast<i32>(i / 4) + 30;
        for (u32 k = 0; k < 4; ++k) {
            const u32 at = area + kFlatQuadBytes * i + kPacketVertex + 4 * k;
            EXPECT_EQ(static_cast<i16>(g.half(at)), static_cast<i16>(10 * k + 1 + cx + k % 2)) << k;
            EXPECT_EQ(static_cast<i16>(g.half(at + 2)), static_cast<i16>(-5 * static_cast<i32>(k) - 2 + cy)) << k;
        }
    }
}

// The spiral in guest cycles, the quad builder and the link stood in (at no cost) and loads
// untimed: the frame and the draw-buffer index (one load) up to the builder, the set-up; a
// segment: its quarters, its table entry (three loads), its vertices and link (the frame's
// record: one load), the step and the test; the end's test, the phase byte counted up (one
// load) when the last segment had steps to spare, the end (nine loads). Each segment's quad as
// the spiral's geometry has it.
TEST(ScreenTransitions, TheSpiralsSegmentsCostAPassEach)
{
    GameMachine g(transition_image());
    start_record(g, 0);
    g.time_loads(false);
    g.record_calls(kEffectQuadsInit);
    g.record_calls(kGpuLinkPacket);
    put_byte(g, kFrameIndex, 1);
    g.put_word(kFrameCurrent, kFrameRecord1);
    const u32 area = kEffectPrimArea + kEffectPrimHalf;
    const u64 head = instructions_of({{kSpiralDraw, 0x8010B6F0}}) - 1;
    const u64 pass = instructions_of({{0x8010B6F0, 0x8010B900}}) - 4;
    for (u32 steps : {0u, 4u, 5u, 13u, 76u, 77u}) {
        SCOPED_TRACE(steps);
        for (int warm = 0; warm < 2; ++warm) {
            g.forget_calls();
            put_byte(g, kEffectState + kEffectPhase, 3);
            ASSERT_EQ(g.call(kSpiralDraw, {kEffectState, steps}), End::Returned);
        }
        const Polys quads = spiral(steps);
        const bool spare = steps >= 4 * 18 + 5;
        EXPECT_EQ(g.cycles(), head + quads.size() * pass + instructions_of({{0x8010B900, 0x8010B908}}) +
                                  (spare ? instructions_of({{0x8010B908, 0x8010B914}}) - 1 : 0) +
                                  instructions_of({{0x8010B914, kSpiralDraw + 4 * 169}}) - 9);
        EXPECT_EQ(byte_at(g, kEffectState + kEffectPhase), spare ? 4 : 3);
        const auto& links = g.calls_of(kGpuLinkPacket);
        ASSERT_EQ(links.size(), quads.size());
        for (size_t i = 0; i < quads.size(); ++i) {
            SCOPED_TRACE(describe(quads[i]));
            EXPECT_EQ(links[i].a[1], area + quads[i].offset);
            for (u32 k = 0; k < 8; ++k)
                EXPECT_EQ(static_cast<i16>(g.half(area + quads[i].offset + kPacketVertex + 2 * k)),
                          static_cast<i16>(quads[i].v[k]))
                    << k;
        }
    }
}

// The empty routine between the band builder and the shutter: no effect on any register or on
// the record, two instructions.
TEST(ScreenTransitions, TheEmptyRoutineChangesNothing)
{
    GameMachine g;
    start_record(g, 3);
    g.time_loads(false);
    const std::string record = g.bytes(kEffectState, 12);
    for (int warm = 0; warm < 2; ++warm) {
        for (u32 i = 1; i < 32; ++i)
            if (i != 29 && i != 31)
                g.r[i] = 0x1000 * i + 7;
        ASSERT_EQ(g.call(kShutterIdle, {0x11, 0x22, 0x33, 0x44}), End::Returned);
    }
    EXPECT_EQ(g.cycles(), 2u);
    for (u32 i = 1; i < 32; ++i) {
        if ((i < 4 || i > 7) && i != 29 && i != 31) {
            EXPECT_EQ(g.r[i], 0x1000 * i + 7) << "register " << i;
        }
    }
    EXPECT_EQ(g.r[4], 0x11u);
    EXPECT_EQ(g.r[7], 0x44u);
    EXPECT_EQ(g.r[29], kStack);
    EXPECT_EQ(g.bytes(kEffectState, 12), record);
}

// ---- The end tests at their edges ----

TEST(ScreenTransitions, EntriesEndOnTheirLastFrameOnly)
{
    struct Case {
        const char* what;
        u32 entry;
        u8 phase;
        u16 counter;
        u32 v0;
        u8 phase_after;
        u16 counter_after;
    };
    const Case cases[] = {
        {"box: t = 40 meets in the middle", kBoxClose, 0, 40, 0, 0, 41},
        {"box: t = 41 ends", kBoxClose, 0, 41, 1, 0, 42},
        {"box: the counter wrapped to 0 gives -1", kBoxOpen, 0, 0xFFFF, 0, 0, 0},
        {"bottom wipe: only 48 ends", kWipeBottomClose, 0, 49, 0, 0, 50},
        {"left wipe: t = 62", kWipeLeftClose, 0, 62, 0, 0, 63},
        {"left wipe: t = 63 ends", kWipeLeftClose, 0, 63, 1, 0, 64},
        {"column split: t = 71 ends", kSplitColsOpen, 0, 71, 1, 0, 72},
        {"row split: t = 59 ends", kSplitRowsClose, 0, 59, 1, 0, 60},
        {"clock: t = 4032", kClockWipeOpen, 0, 4032, 0, 0, 4096},
        {"clock: t = 4096 ends", kClockWipeClose, 0, 4096, 1, 0, 4160},
        {"tiles: t = 31", kTileSpinOpen, 0, 31, 0, 0, 32},
        {"tiles: t = 32 ends", kTileSpinClose, 0, 32, 1, 0, 33},
        {"spiral open: t = 76 ends", kSpiralOpen, 0, 76, 1, 0, 77},
        {"spiral open: s = 77 counts the byte up", kSpiralOpen, 0, 0, 0, 1, 1},
        {"spiral close: the byte set before ends it", kSpiralClose, 1, 10, 1, 1, 11},
        {"spiral close: s = 76 leaves the byte", kSpiralClose, 0, 76, 0, 0, 77},
        {"pinwheel: a counter past 32 runs on", kPinwheelOpen, 0, 40, 0, 0, 41},
        {"pinwheel: the second stage's 32nd frame ends", kPinwheelClose, 1, 31, 1, 1, 32},
    };
    GameMachine g(transition_image());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start_record(g, 0);
        put_byte(g, kEffectState + kEffectPhase, c.phase);
        g.put_half(kEffectState + kEffectFrame, c.counter);
        u32 v0 = 0;
        run_frame(g, c.entry, 0, v0);
        EXPECT_EQ(v0, c.v0);
        EXPECT_EQ(byte_at(g, kEffectState + kEffectPhase), c.phase_after);
        EXPECT_EQ(g.half(kEffectState + kEffectFrame), c.counter_after);
    }
}

// ---- Interrupts at the block starts ----

TEST(ScreenTransitions, AFrameInterruptedAtAnyBlockStartIsTheSame)
{
    GameMachine g(transition_image());
    struct Case {
        u32 entry;
        u16 counter; // +8, or +6 for the shutter
        u8 phase;
    };
    const Case cases[] = {
        {kPinwheelOpen, 5, 0},     {kPinwheelClose, 31, 1},  {kBoxClose, 20, 0},       {kWipeBottomClose, 30, 0},
        {kWipeLeftOpen, 10, 0},    {kWipeRightClose, 33, 0}, {kSplitColsClose, 40, 0}, {kSplitRowsOpen, 4, 0},
        {kClockWipeOpen, 1472, 0}, {kClockWipeClose, 64, 0}, {kTileSpinClose, 13, 0},  {kSpiralClose, 40, 0},
        {kSpiralOpen, 0, 0},       {kShutterClose, 88, 0},
    };
    const auto run = [&](size_t i) {
        const Case& c = cases[i];
        start_record(g, 0);
        put_byte(g, kEffectState + kEffectPhase, c.phase);
        g.put_half(kEffectState + (c.entry == kShutterClose ? kEffectWorkA : kEffectFrame), c.counter);
        put_byte(g, kFrameIndex, 1);
        g.put_word(kFrameCurrent, kFrameRecord1);
        g.put_word(kFrameRecord1 + kEffectLinkEntry, kEnd);
        g.put_bytes(kEffectPrimArea + kEffectPrimHalf, std::string(kEffectPrimHalf, '\0'));
        EXPECT_EQ(g.call(c.entry, {kEffectState}), End::Returned);
        return g.bytes(kEffectPrimArea + kEffectPrimHalf, 512) + g.bytes(kEffectState, 12) +
               g.bytes(kFrameRecord1 + kEffectLinkEntry, 4) + le32(g.r[kV0]);
    };
    const std::vector<u32> starts = {0x80109EF8,
                                     0x8010A024,
                                     kQuartersAfterHeader,
                                     kQuartersAfterLink,
                                     kQuadsInitAfterHeader,
                                     0x8010A4AC,
                                     kBoxDrawAfterInit,
                                     0x8010A56C,
                                     0x8010A5BC,
                                     0x8010A60C,
                                     0x8010A65C,
                                     0x8010A6E8,
                                     0x8010A74C,
                                     0x8010A7F4,
                                     0x8010A844,
                                     0x8010A8FC,
                                     0x8010A998,
                                     0x8010AA3C,
                                     0x8010AAA0,
                                     0x8010AB60,
                                     0x8010AC0C,
                                     0x8010AC74,
                                     0x8010ACE8,
                                     0x8010AD40,
                                     0x8010ADD0,
                                     0x8010ADF8,
                                     0x8010AEBC,
                                     0x8010AF30,
                                     0x8010AF88,
                                     0x8010B040,
                                     0x8010B090,
                                     0x8010B108,
                                     0x8010B170,
                                     0x8010B18C,
                                     0x8010B2AC,
                                     0x8010B328,
                                     0x8010B414,
                                     0x8010B47C,
                                     0x8010B498,
                                     0x8010B4B4,
                                     0x8010B4BC,
                                     0x8010B4D4,
                                     0x8010B5C8,
                                     0x8010B618,
                                     0x8010B674,
                                     0x8010B6E0,
                                     0x8010B8BC,
                                     kShutterAfterBands,
                                     0x8010A270,
                                     0x8010A2C8,
                                     0x8010A2D0,
                                     0x8010A390,
                                     kShutterCount,
                                     kShutterBandsAfterTopHeader,
                                     kShutterBandsAfterTop,
                                     kShutterBandsAfterBottomHeader,
                                     kShutterBandsAfterBottom};
    EXPECT_EQ(check_resumes(g, starts, std::size(cases), run), std::vector<u32>{});
}

} // namespace
