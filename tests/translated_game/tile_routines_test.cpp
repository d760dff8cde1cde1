// The open and solid tile routines and the climbing floor tile, called as a probe calls them:
// the object in a0, the work area in a1 with the probe's correction, extension, point and
// centre flag. A solid routine moves the object by the correction as a halfword (x for the
// side table, y for up and down), the side one setting the pushed-left or pushed-right bit;
// the climbing tile lifts a centre point one tile and hands the tile above to its own
// routine, lands an exact-mode object and looks its bottom up again, and lands an end point.
#include <gtest/gtest.h>

#include <string>

#include "tests/translated_game/tile_map_fixtures.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u32 kV0 = 2;
const u32 kObject = record_of(kPoolMain, 1);
constexpr u32 kBox = 0x800A0000;

void put_object(GameMachine& g, u16 x, u16 y, u8 contact, u8 mode)
{
    g.put_bytes(kObject, std::string(96, '\x33'));
    g.put_half(kObject + kObjXPixel, x);
    g.put_half(kObject + kObjYPixel, y);
    put_byte(g, kObject + kObjMapContact, contact);
    put_byte(g, kObject + kObjGroundMode, mode);
    g.put_word(kObject + kObjProbeBox, kBox);
}

void put_probe(i16 correction, i16 extension, u8 centre)
{
    put_work(kProbeCorrection, le16(static_cast<u16>(correction)) + le16(static_cast<u16>(extension)));
    put_work(kProbeCentreFlag, std::string(1, static_cast<char>(centre)));
}

TEST(TileRoutines, SolidTilesMoveByTheCorrectionAndOpenOnesPass)
{
    struct Case {
        const char* name;
        u32 routine;
        u16 x, y;
        i16 correction, extension;
        u8 contact;                       // before
        u16 end_x, end_y;
        u8 end_contact;
        u32 v0;
    } cases[] = {
        {"side, right probe's -1", kTileSolidSide, 100, 50, -1, 0, 0x01, 99, 50, 0x11, 1},
        {"side, right probe's -16", kTileSolidSide, 100, 50, -16, 0, 0x00, 84, 50, kContactPushedLeft, 1},
        {"side, left probe's 16", kTileSolidSide, 100, 50, 16, 0, 0x80, 116, 50, 0xA0, 1},
        {"side, left probe's 1", kTileSolidSide, 100, 50, 1, 0, 0x00, 101, 50, kContactPushedRight, 1},
        {"side, a correction of 0", kTileSolidSide, 100, 50, 0, 0, 0x00, 100, 50, kContactPushedLeft, 1},
        {"side, x wraps as a halfword", kTileSolidSide, 0x7FF8, 50, 16, 0, 0x00, 0x8008, 50, kContactPushedRight, 1},
        {"up", kTileSolidUp, 100, 50, 3, 9, 0x00, 100, 53, 0x00, 1},
        {"down, follow, first row of the tile", kTileSolidDown, 100, 50, 1, 4, 0x00, 100, 53, 0x00, 1},
        {"down, exact, last row of the tile", kTileSolidDown, 100, 50, 16, 0, 0x00, 100, 34, 0x00, 1},
        {"down, y wraps", kTileSolidDown, 100, 2, 16, 0, 0x00, 100, 0xFFF2, 0x00, 1},
        {"open side", kTileOpenSide, 100, 50, -5, 4, 0x04, 100, 50, 0x04, 0},
        {"open up", kTileOpenUp, 100, 50, 5, 4, 0x04, 100, 50, 0x04, 0},
        {"open down", kTileOpenDown, 100, 50, 5, 4, 0x04, 100, 50, 0x04, 0},
    };
    GameMachine g;
    for (const Case& c : cases) {
        put_object(g, c.x, c.y, c.contact, 0);
        put_probe(c.correction, c.extension, 1);
        const std::string before = g.bytes(kObject, 96);
        ASSERT_EQ(g.call(c.routine, {kObject, kMapProbeWork}), End::Returned) << c.name;
        EXPECT_EQ(g.r[kV0], c.v0) << c.name;
        std::string expected = before;
        expected.replace(kObjXPixel, 2, le16(c.end_x));
        expected.replace(kObjYPixel, 2, le16(c.end_y));
        expected[kObjMapContact] = static_cast<char>(c.end_contact);
        EXPECT_EQ(g.bytes(kObject, 96), expected) << c.name;
    }
}

// Untimed loads: the pushed-right path runs the entry, the 0x20 block and the return; the
// pushed-left path the entry, the 0x10 block and the return; three loads each.
TEST(TileRoutines, TheSideRoutineCostsItsBlocks)
{
    constexpr Block kEntry{kTileSolidSide, 0x80106A14}, kRight{0x80106A14, 0x80106A28}, kLeft{0x80106A28, 0x80106A38},
        kEnd{0x80106A38, 0x80106A40};
    GameMachine g;
    g.time_loads(false);
    for (i16 correction : {5, -5}) {
        for (int warm = 0; warm < 2; ++warm) {
            put_object(g, 100, 50, 0, 0);
            put_probe(correction, 0, 0);
            ASSERT_EQ(g.call(kTileSolidSide, {kObject, kMapProbeWork}), End::Returned);
        }
        EXPECT_EQ(g.cycles(), instructions_of({kEntry, correction > 0 ? kRight : kLeft, kEnd}) - 3) << correction;
    }
}

// The climbing tile with its lookups and the routine it hands on to stood in: what it looks
// up, what it calls and how it leaves the object and the work area.
TEST(TileRoutines, TheClimbingTileLiftsLandsOrHandsOn)
{
    struct Case {
        const char* name;
        u8 mode, centre;
        u32 looked_up_attr;        // what the lookup returns
        u16 y;                     // before
        i16 correction, extension; // the probe's
        i16 probe_y, centre_y;     // W+14, W+2
        u16 end_y;
        bool looks_up, hands_on;
        i16 end_probe_y, end_correction, end_extension;
    } cases[] = {
        // An end point lands as a solid floor, in both modes: y - correction + extension.
        {"end point, follow", 0, 0, 0, 200, 5, 4, 216, 0, 199, false, false, 216, 5, 4},
        {"end point, exact", 1, 0, 0, 200, 5, 0, 216, 0, 195, false, false, 216, 5, 0},
        // Follow: a tile up for the object and the point, the tile above dispatched.
        {"follow, open above", 0, 1, 0, 200, 5, 4, 216, 0, 184, true, true, 200, 5, 4},
        // Exact: landed, then the bottom (centre 190 + half-height 10) looked up again with
        // the extension 0 and the correction of its row.
        {"exact, another tile below", 1, 1, 3, 200, 5, 0, 216, 190, 195, true, true, 200, 9, 0},
        {"exact, a climbing tile again", 1, 1, kTileAttrClimb, 200, 5, 0, 216, 190, 195, true, false, 200, 9, 0},
    };
    constexpr u32 kHandedOn = kTileOpenDown;
    for (const Case& c : cases) {
        GameMachine g;
        g.put_bytes(kBox, probe_box_bytes(8, 10, 0, 0, 0));
        g.record_calls(kMapTileAttr, 0, c.looked_up_attr);
        g.record_calls(kHandedOn, 0, 0);
        for (u32 a = 0; a < kTileAttrs; ++a)
            g.put_word(kDownTileRoutines + 4 * a, kHandedOn);
        put_object(g, 100, c.y, 0, c.mode);
        put_probe(c.correction, c.extension, c.centre);
        put_work(kProbeCentreY, le16(static_cast<u16>(c.centre_y)));
        put_work(kProbeSecond, le16(77));
        put_work(kProbeDownY, le16(static_cast<u16>(c.probe_y)));
        ASSERT_EQ(g.call(kTileDownClimb, {kObject, kMapProbeWork}), End::Returned) << c.name;
        EXPECT_EQ(g.r[kV0], 1u) << c.name;
        EXPECT_EQ(g.half(kObject + kObjYPixel), c.end_y) << c.name;
        EXPECT_EQ(static_cast<i16>(work_half(kProbeDownY)), c.end_probe_y) << c.name;
        EXPECT_EQ(static_cast<i16>(work_half(kProbeCorrection)), c.end_correction) << c.name;
        EXPECT_EQ(static_cast<i16>(work_half(kProbeExtension)), c.end_extension) << c.name;
        const auto& lookups = g.calls_of(kMapTileAttr);
        ASSERT_EQ(lookups.size(), c.looks_up ? 1u : 0u) << c.name;
        if (c.looks_up) {
            EXPECT_EQ(lookups[0].a[0], 77u) << c.name;
            EXPECT_EQ(static_cast<i32>(lookups[0].a[1]), c.end_probe_y) << c.name;
            EXPECT_EQ(work_bytes(kProbeAttr, 1)[0], static_cast<char>(c.looked_up_attr)) << c.name;
        }
        const auto& handed = g.calls_of(kHandedOn);
        ASSERT_EQ(handed.size(), c.hands_on ? 1u : 0u) << c.name;
        if (c.hands_on) {
            EXPECT_EQ(handed[0].a[0], kObject) << c.name;
            EXPECT_EQ(handed[0].a[1], kMapProbeWork) << c.name;
        }
        EXPECT_EQ(g.word(kStack - 32 + 24), kSentinel) << c.name << ": ra kept in the frame";
    }
}

// Two climbing tiles stacked under a rising slope, on a map: the object climbs twice and
// lands through the slope's routine, 32 pixels up and onto its surface.
TEST(TileRoutines, StackedClimbingTilesClimbTwiceAndLandOnTheSlope)
{
    GameMachine g;
    TileMap map = tile_map_of({"a", "c", "c"}, {{'a', 10}, {'c', kTileAttrClimb}});
    map.attrs[10] = 10;
    map.attrs[kTileAttrClimb] = kTileAttrClimb;
    put_tile_map(g, map);
    g.put_word(kDownTileRoutines + 4 * 10, kSlope16To8);
    g.put_word(kDownTileRoutines + 4 * kTileAttrClimb, kTileDownClimb);
    // The centre at column 5 of the tiles; the probe point on row 6 of the lowest (y 38).
    put_object(g, 5, 100, 0, 0);
    put_probe(7, 4, 1);
    put_work(kProbeSecond, le16(5));
    put_work(kProbeDownY, le16(38));
    ASSERT_EQ(g.call(kTileDownClimb, {kObject, kMapProbeWork}), End::Returned);
    const i32 h = (32 - 5) / 2;
    EXPECT_EQ(g.half(kObject + kObjYPixel), 100 - 32 - 7 + 4 + h);
    EXPECT_EQ(work_half(kProbeDownY), 6);
    EXPECT_EQ(work_bytes(kProbeAttr, 1)[0], 10);
}

TEST(TileRoutines, TheClimbResumedAtEachBlockStart)
{
    GameMachine g;
    TileMap map = tile_map_of({"a", "c", "c"}, {{'a', 10}, {'c', kTileAttrClimb}});
    map.attrs[10] = 10;
    map.attrs[kTileAttrClimb] = kTileAttrClimb;
    put_tile_map(g, map);
    g.put_bytes(kBox, probe_box_bytes(8, 10, 0, 0, 0));
    g.put_word(kDownTileRoutines + 4 * 10, kSlope16To8);
    g.put_word(kDownTileRoutines + 4 * kTileAttrClimb, kTileDownClimb);
    struct Case {
        u8 mode, centre;
        i16 centre_y;
    } cases[] = {{0, 1, 0}, {1, 1, 30}, {1, 1, -4}, {0, 0, 0}};
    const auto run = [&](size_t i) {
        put_object(g, 5, 100, 0, cases[i].mode);
        put_probe(7, cases[i].mode ? 0 : 4, cases[i].centre);
        put_work(kProbeCentreY, le16(static_cast<u16>(cases[i].centre_y)));
        put_work(kProbeSecond, le16(5));
        put_work(kProbeDownY, le16(38));
        EXPECT_EQ(g.call(kTileDownClimb, {kObject, kMapProbeWork}), End::Returned);
        return g.bytes(kObject, 96) + work_bytes(0, 18);
    };
    const std::vector<u32> starts{0x80106ABC, 0x80106B04, 0x80106B24, 0x80106B38, 0x80106B7C, 0x80106BA4, 0x80107220};
    EXPECT_EQ(check_resumes(g, starts, std::size(cases), run), std::vector<u32>{});
}

} // namespace
