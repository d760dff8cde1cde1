// The twelve sloped floor tiles, for every column c of the tile and every row r of the probe
// point: h, the open rows at the top of column c, from each member's formula; the centre point
// lands the bottom on row h - 1 (y moved by h + 3 - r in follow mode, by h - r - 1 in exact
// mode only when r >= h), an end point passes and moves nothing.
#include <gtest/gtest.h>

#include <string>

#include "tests/translated_game/tile_map_fixtures.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u32 kV0 = 2;
const u32 kObject = record_of(kPoolMain, 2);

struct Member {
    const char* name;
    u32 routine;
    bool rising;  // the dividend is k - c, else c + k
    i32 k, divisor;
    i32 h0, h15;  // h at columns 0 and 15, as the members' table gives them
};

const Member kMembers[] = {
    {"slope_16_8", kSlope16To8, true, 32, 2, 16, 8},     {"slope_8_0", kSlope8To0, true, 16, 2, 8, 0},
    {"slope_8_16", kSlope8To16, false, 17, 2, 8, 16},    {"slope_0_8", kSlope0To8, false, 1, 2, 0, 8},
    {"slope_16_12", kSlope16To12, true, 64, 4, 16, 12},  {"slope_12_8", kSlope12To8, true, 48, 4, 12, 8},
    {"slope_8_4", kSlope8To4, true, 32, 4, 8, 4},        {"slope_4_0", kSlope4To0, true, 16, 4, 4, 0},
    {"slope_12_16", kSlope12To16, false, 49, 4, 12, 16}, {"slope_8_12", kSlope8To12, false, 33, 4, 8, 12},
    {"slope_4_8", kSlope4To8, false, 17, 4, 4, 8},       {"slope_0_4", kSlope0To4, false, 1, 4, 0, 4},
};

i32 depth(const Member& m, i32 c)
{
    return (m.rising ? m.k - c : c + m.k) / m.divisor;
}

TEST(SlopeTiles, TheFormulasMeetTheTableAtTheTilesEnds)
{
    for (const Member& m : kMembers) {
        EXPECT_EQ(depth(m, 0), m.h0) << m.name;
        EXPECT_EQ(depth(m, 15), m.h15) << m.name;
    }
}

TEST(SlopeTiles, TheCentrePointLandsOnTheSurfaceAndTheEndsPass)
{
    constexpr i32 kY = 1000;
    GameMachine g;
    g.put_bytes(kObject, std::string(96, '\x44'));
    for (const Member& m : kMembers)
        for (u8 mode : {0, 1})
            for (u8 centre : {1, 0})
                for (i32 c = 0; c < 16; ++c)
                    for (i32 r = 0; r < 16; ++r) {
                        const i32 h = depth(m, c);
                        const i32 extension = mode ? 0 : 4;
                        g.put_half(kObject + kObjYPixel, static_cast<u16>(kY));
                        put_byte(g, kObject + kObjGroundMode, mode);
                        put_work(kProbeCorrection, le16(static_cast<u16>(r + 1)) + le16(static_cast<u16>(extension)));
                        // The probe x and y anywhere in the map, on column c and row r of their tiles.
                        put_work(kProbeSecond, le16(static_cast<u16>(0x130 + c)) + std::string(2, '\0') +
                                                   le16(static_cast<u16>(0x2A0 + r)));
                        put_work(kProbeCentreFlag, std::string(1, static_cast<char>(centre)));
                        const std::string before = g.bytes(kObject, 96);
                        ASSERT_EQ(g.call(m.routine, {kObject, kMapProbeWork}), End::Returned) << m.name;
                        const bool lands = centre == 1 && (mode == 0 || r >= h);
                        const std::string where = std::string(m.name) + " mode " + std::to_string(mode) + " centre " +
                                                  std::to_string(centre) + " c " + std::to_string(c) + " r " +
                                                  std::to_string(r);
                        EXPECT_EQ(g.r[kV0], lands ? 1u : 0u) << where;
                        // The bottom of a landed object (4 above the point in follow mode, on it
                        // in exact mode) is on row h - 1 of the point's tile.
                        const i32 bottom_row = r - extension;
                        const i32 end_y = lands ? kY + (h - 1 - bottom_row) : kY;
                        EXPECT_EQ(static_cast<i16>(g.half(kObject + kObjYPixel)), end_y) << where;
                        std::string expected = before;
                        expected.replace(kObjYPixel, 2, le16(static_cast<u16>(end_y)));
                        EXPECT_EQ(g.bytes(kObject, 96), expected) << where;
                    }
}

// Untimed loads, slope_16_8 landing in follow mode: the blocks but the exact-mode test, less
// their six loads; passing at an end point: the entry and the pass, less one load.
TEST(SlopeTiles, ALandingCostsItsBlocks)
{
    GameMachine g;
    g.time_loads(false);
    for (u8 centre : {1, 0}) {
        for (int warm = 0; warm < 2; ++warm) {
            put_byte(g, kObject + kObjGroundMode, 0);
            put_work(kProbeCentreFlag, std::string(1, static_cast<char>(centre)));
            ASSERT_EQ(g.call(kSlope16To8, {kObject, kMapProbeWork}), End::Returned);
        }
        if (centre == 1) {
            EXPECT_EQ(g.cycles(), instructions_of({{kSlope16To8, 0x80106BCC}, {0x80106BCC, 0x80106BF8},
                                                   {0x80106C10, 0x80106C3C}}) -
                                      6);
        } else {
            EXPECT_EQ(g.cycles(), instructions_of({{kSlope16To8, 0x80106BCC}, {0x80106C3C, 0x80106C44}}) - 1);
        }
    }
}

} // namespace
