// The scroll of layers 1 and 2: every handler of both tables, reached through its layer's step
// by the mode byte, at camera values around zero, the odd divisors and the 16-bit ends, against
// the handlers' ratios worked out with the tests' own truncating division; the products left
// in HI and LO; the drift-and-wrap handlers at their bounds; the fixed layer; the six entries of
// layer 1's mode 7 each entered with the registers its stretch expects; the previous position;
// a handler's cycles.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/object_fixtures.h"
#include "translated_game/camera_addresses.h"

namespace {

using namespace gametest;
using namespace game;

// The tables as the game's data holds them.
constexpr u32 kLayer1Rows[] = {0x80102560, 0x801025BC, 0x801025F0, 0x80102650, 0x801026DC, 0x80102740,
                               0x801027A4, 0x801027EC, 0x80102840, 0x801028A8, 0x801028FC, 0x80102950};
// The position is the mode byte's value: 14 modes for layer 2 against 12 for layer 1.
constexpr u32 kLayer2Rows[] = {0x801029F8, 0x80102A4C, 0x80102A80, 0x80102AD4, 0x80102B48, 0x80102BA0, 0x80102BFC,
                               0x80102C50, 0x80102CB4, 0x80102D08, 0x80102D70, 0x80102DC4, 0x80102DD8, 0x80102E24};

// Each step finds its handler through these tables, so they must be in memory before a step is
// called. Entries are words, hence the 4 bytes a mode.
void put_tables(GameMachine& g)
{
    for (u32 i = 0; i < std::size(kLayer1Rows); ++i)
        g.put_word(kLayer1ModeTable + 4 * i, kLayer1Rows[i]);
    for (u32 i = 0; i < std::size(kLayer2Rows); ++i)
        g.put_word(kLayer2ModeTable + 4 * i, kLayer2Rows[i]);
}

using Term = std::function<i32(i32)>;
// Multiplies first, then divides toward zero as C++ does. With 2 and 3, a camera at -4 gives -8 /
// 3 = -2, and with 1 and 2, a camera at -1 gives 0, where a plain arithmetic shift would give -1.
Term ratio(i32 times, i32 divisor)
{
    return [=](i32 c) { return times * c / divisor; };
}

struct Handler {
    u32 layer, mode;
    Term x, y;  // nullptr: the base alone
};

// Mode 3 of either layer is not in the list. For the rest, the new position is the base plus the
// camera's share, and the old position moves to the previous fields.
TEST(LayerScroll, ParallaxHandlersThroughTheSteps)
{
    // Divides before doubling, so it is not the same as ratio(2, 3): a camera at 5 gives 2 * 1 =
    // 2, where 10 / 3 would give 3.
    const Term two_thirds_of_quotient = [](i32 c) { return 2 * (c / 3); };
    const Handler handlers[] = {
        {1, 0, ratio(1, 2), ratio(1, 2)},   {1, 1, ratio(1, 1), ratio(1, 1)},
        {1, 2, ratio(2, 3), ratio(2, 3)},   {1, 4, ratio(1, 3), ratio(1, 2)},
        {1, 5, ratio(5, 4), ratio(5, 4)},   {1, 6, ratio(1, 2), ratio(1, 1)},
        {1, 7, ratio(1, 1), two_thirds_of_quotient},
        {1, 8, ratio(2, 5), ratio(2, 5)},   {1, 9, ratio(1, 4), ratio(1, 4)},
        {1, 10, ratio(1, 8), ratio(1, 8)},  {1, 11, ratio(1, 4), ratio(1, 3)},
        {2, 0, ratio(1, 4), ratio(1, 4)},   {2, 1, ratio(1, 1), ratio(1, 1)},
        {2, 2, ratio(1, 32), ratio(1, 32)}, {2, 4, ratio(1, 4), ratio(1, 2)},
        {2, 5, ratio(1, 2), ratio(1, 2)},   {2, 6, ratio(1, 4), ratio(1, 16)},
        {2, 7, ratio(5, 4), ratio(5, 4)},   {2, 8, ratio(1, 4), ratio(1, 32)},
        {2, 9, ratio(1, 3), ratio(1, 3)},   {2, 10, ratio(1, 4), ratio(1, 8)},
        {2, 11, nullptr, nullptr},          {2, 12, ratio(5, 4), ratio(1, 1)},
        {2, 13, ratio(1, 4), ratio(1, 3)},
    };
    // 31 and -33 lie on either side of the divisor 32: one gives 0, the other -1.
    const i32 cameras[] = {0, 1, -1, 2, -2, 3, -3, 4, -4, 5, -5, 31, -33, 1000, -999, 32767, -32768};
    GameMachine g;
    put_tables(g);
    for (const Handler& h : handlers) {
        const u32 rec = h.layer == 1 ? kLayerRecord1 : kLayerRecord2;
        const u32 step = h.layer == 1 ? kLayer1ScrollStep : kLayer2ScrollStep;
        for (size_t i = 0; i < std::size(cameras); ++i) {
            // The y value is taken five places further on, round the end of the list. Every value
            // is thus tried on both axes, and a handler that mixed up x and y would be caught, as
            // the two always differ.
            const i32 cx = cameras[i], cy = cameras[(i + 5) % std::size(cameras)];
            // The x base is near the top of 16 bits, so the sum wraps: with the camera at 31 and a
            // ratio of 1, 0xFFF0 + 31 is stored as 0x000F.
            const u16 bx = 0xFFF0, by = static_cast<u16>(0x1234 + i);
            g.m.fill(rec, kLayerRecordBytes, 0);
            put_byte(g, rec + kLayerMode, static_cast<u8>(h.mode));
            // Two distinct marks for the position before the step; they must turn up unchanged in
            // the previous fields.
            g.put_half(rec + kLayerX, 0xAAAA);
            g.put_half(rec + kLayerY, 0x5555);
            g.put_half(rec + kLayerBaseX, bx);
            g.put_half(rec + kLayerBaseY, by);
            g.put_half(kCameraX, static_cast<u16>(cx));
            g.put_half(kCameraY, static_cast<u16>(cy));
            ASSERT_EQ(g.call(step, {rec}), End::Returned);
            const std::string at = "layer " + std::to_string(h.layer) + " mode " + std::to_string(h.mode) + " camera " +
                                   std::to_string(cx) + "," + std::to_string(cy);
            EXPECT_EQ(g.half(rec + kLayerX), static_cast<u16>(bx + (h.x ? h.x(cx) : 0))) << at;
            EXPECT_EQ(g.half(rec + kLayerY), static_cast<u16>(by + (h.y ? h.y(cy) : 0))) << at;
            EXPECT_EQ(g.half(rec + kLayerPrevX), 0xAAAA) << at;
            EXPECT_EQ(g.half(rec + kLayerPrevY), 0x5555) << at;
        }
    }
}

// The y axis is worked last, so its product is the one that stays in the registers.
TEST(LayerScroll, TheDividingHandlersLeaveTheirLastProductInHiAndLo)
{
    struct Case {
        u32 handler;
        i64 last_factor;  // of the y axis
        i64 magic;
    } cases[] = {{0x801025F0, 2, 0x55555556}, {0x80102840, 2, 0x66666667}, {0x80102D08, 1, 0x55555556},
                 {0x80102950, 1, 0x55555556}, {0x801027EC, 1, 0x55555556}};
    for (const Case& c : cases) {
        for (i32 cy : {-7, 9}) {
            GameMachine g;
            g.m.fill(kLayerRecord1, kLayerRecordBytes, 0);
            // Differs from both y values, so a product left over from the x axis would not match.
            g.put_half(kCameraX, 11);
            g.put_half(kCameraY, static_cast<u16>(cy));
            ASSERT_EQ(g.call(c.handler, {kLayerRecord1}), End::Returned);
            // The signed product is split into its two halves. For 9 with factor 1 and 0x55555556
            // it is 0x300000006, so HI is 3 and LO is 6. For -7 HI is -3, one below the truncated
            // quotient of -2, which is why negative values need a correction by the sign.
            const u64 product = static_cast<u64>(c.last_factor * cy * c.magic);
            EXPECT_EQ(g.ctx->hi, static_cast<u32>(product >> 32)) << std::hex << c.handler;
            EXPECT_EQ(g.ctx->lo, static_cast<u32>(product)) << std::hex << c.handler;
        }
    }
}

// The drift is added to x, and for layer 1 the camera's move as well. A result above the upper
// bound then loses the subtract value once, and one below the lower bound gains the add value
// once. Both bounds themselves are allowed. Example for layer 1: 0x0102 - 5 = 0x00FD, below
// 0x0100, so 0x1000 is added to give 0x10FD.
TEST(LayerScroll, DriftAndWrap)
{
    struct Case {
        u32 layer;
        i32 x, camera_move, drift, upper, lower, subtract, add, by;
        i32 want_x;
    } cases[] = {
        {2, 0x1CFF, 0, 1, 0x1D00, 0x0100, 0x1C00, 0x1C00, 7, 0x1D00},  // at the bound: kept
        {2, 0x1D00, 0, 1, 0x1D00, 0x0100, 0x1C00, 0x1C00, 7, 0x0101},  // one above: once
        {2, 0x00FE, 0, 1, 0x1D00, 0x0100, 0x1C00, 0x1C00, 7, 0x1CFF},
        {2, 0x00FF, 0, 1, 0x1D00, 0x0100, 0x1C00, 0x1C00, 7, 0x0100},
        {2, 0x3000, 0, 0, 0x1D00, 0x0100, 0x0010, 0, 7, 0x2FF0},       // still above after it
        {2, 0x0055, 300, 0, 0, 0, 0, 0, 9, 0x0055},                    // all zero: x kept; no camera term
        {1, 0x0400, 0, 0, 0x1D00, 0x0100, 0x1000, 0x1000, 3, 0x0400},  // camera still, no drift
        {1, 0x0400, 3, -1, 0x1D00, 0x0100, 0x1000, 0x1000, 3, 0x0402},
        {1, 0x1CFE, 4, 0, 0x1D00, 0x0100, 0x1000, 0x1000, 3, 0x0D02},  // one above via the camera
        {1, 0x0102, -5, 0, 0x1D00, 0x0100, 0x1000, 0x1000, 3, 0x10FD},
    };
    for (const Case& c : cases) {
        GameMachine g;
        const u32 rec = c.layer == 1 ? kLayerRecord1 : kLayerRecord2;
        g.m.fill(rec, kLayerRecordBytes, 0);
        g.put_half(rec + kLayerX, static_cast<u16>(c.x));
        // A value no case expects, so the check on y proves the base was stored over it.
        g.put_half(rec + kLayerY, 0x7777);
        g.put_half(rec + kLayerBaseY, static_cast<u16>(c.by));
        g.put_half(rec + kLayerWrapUpper, static_cast<u16>(c.upper));
        g.put_half(rec + kLayerWrapLower, static_cast<u16>(c.lower));
        g.put_half(rec + kLayerWrapSubtract, static_cast<u16>(c.subtract));
        g.put_half(rec + kLayerWrapAdd, static_cast<u16>(c.add));
        g.put_half(rec + kLayerDrift, static_cast<u16>(c.drift));
        // The move is the difference between the two camera words, so the starting point of 1000
        // cancels out.
        g.put_half(kCameraPrevX, 1000);
        g.put_half(kCameraX, static_cast<u16>(1000 + c.camera_move));
        ASSERT_EQ(g.call(c.layer == 1 ? kLayer1AutoWrap : kLayer2AutoWrap, {rec}), End::Returned);
        EXPECT_EQ(g.half(rec + kLayerX), static_cast<u16>(c.want_x)) << "layer " << c.layer << " x " << c.x;
        EXPECT_EQ(g.half(rec + kLayerY), c.by);
    }
}

TEST(LayerScroll, TheEntriesInsideModeSevenRunOnTheRegistersTheyFind)
{
    // cy = -4: the quotient -1 doubled, y = by - 2; x untouched by the later stretches.
    const i32 cy = -4;
    const u32 cy_shifted = static_cast<u32>(cy) << 16;
    // For -4 the upper half of the product is -2. Taking away the sign, -1, leaves the quotient
    // -1, and doubling it gives the -2 added to the base of 100.
    const i64 product = static_cast<i64>(cy) * 0x55555556;
    // Each row fills the registers with what the skipped part of the routine would have left
    // there. hi_set marks the two entries that come after the multiplication and read its result
    // from HI.
    struct Case {
        u32 entry;
        u32 v0, v1, a1;
        bool hi_set;
        u16 want_x;
    } cases[] = {
        {kLayer1X1Y2of3, 0, 0, 0, false, static_cast<u16>(0x20 + 17)},
        {kLayer1X1Y2of3CyLoad, 0, 0x801D0000, 0x55550000, false, 0x9999},
        {kLayer1X1Y2of3Multiply, 0, cy_shifted, 0x55555556, false, 0x9999},
        {kLayer1X1Y2of3Sign, 0, cy_shifted, 0, true, 0x9999},
        {kLayer1X1Y2of3High, 0, 0xFFFFFFFF, 0, true, 0x9999},
        {kLayer1X1Y2of3Store, static_cast<u32>(product >> 32), 0xFFFFFFFF, 0, false, 0x9999},
    };
    for (const Case& c : cases) {
        GameMachine g;
        g.m.fill(kLayerRecord1, kLayerRecordBytes, 0);
        // Remains in place for the five later entries, which start after x has been stored. The
        // first entry replaces it with 0x20 + 17.
        g.put_half(kLayerRecord1 + kLayerX, 0x9999);
        g.put_half(kLayerRecord1 + kLayerBaseX, 0x20);
        g.put_half(kLayerRecord1 + kLayerBaseY, 100);
        g.put_half(kCameraX, 17);
        g.put_half(kCameraY, static_cast<u16>(cy));
        g.r[2] = c.v0;
        g.r[3] = c.v1;
        g.r[5] = c.a1;
        if (c.hi_set)
            g.ctx->hi = static_cast<u32>(static_cast<u64>(product) >> 32);
        // The second argument travels in register 5, so passing a1 here keeps the value set above.
        ASSERT_EQ(g.call(c.entry, {kLayerRecord1, c.a1}), End::Returned) << std::hex << c.entry;
        EXPECT_EQ(g.half(kLayerRecord1 + kLayerY), 100 - 2) << std::hex << c.entry;
        EXPECT_EQ(g.half(kLayerRecord1 + kLayerX), c.want_x) << std::hex << c.entry;
    }
    // The doubled quotient against 2 cy / 3 where they differ.
    for (auto [camera, want] : {std::pair{2, 0}, {5, 2}, {-4, -2}}) {
        GameMachine g;
        g.m.fill(kLayerRecord1, kLayerRecordBytes, 0);
        g.put_half(kCameraY, static_cast<u16>(camera));
        ASSERT_EQ(g.call(kLayer1X1Y2of3, {kLayerRecord1}), End::Returned);
        // The base is 0, so y is the term itself: 2 gives 0 and 5 gives 2, where multiplying first
        // would give 1 and 3.
        EXPECT_EQ(static_cast<i16>(g.half(kLayerRecord1 + kLayerY)), want) << "cy " << camera;
    }
}

// With load timing off, the expected count is the instructions less the loads, for example 13 - 4
// = 9. The handlers take their record as an argument, so layer 1's can be run on layer 2's record.
TEST(LayerScroll, AHandlerCostsItsInstructions)
{
    GameMachine g;
    g.time_loads(false);
    for (auto [handler, instructions, loads] : {std::tuple{kLayer2Fixed, 5u, 2u}, {kLayer1X1Y1, 13u, 4u}, {kLayer2X1of32Y1of32, 21u, 4u}}) {
        ASSERT_EQ(g.call(handler, {kLayerRecord2}), End::Returned);
        // A repeat of the call above; the count expected is still that of a single run.
        ASSERT_EQ(g.call(handler, {kLayerRecord2}), End::Returned);
        EXPECT_EQ(g.cycles(), instructions - loads) << std::hex << handler;
    }
}

} // namespace
