// The object against the tile map, on a map the test draws: floors, walls on both sides, a
// ceiling, corners, the edges of a tile, both slope directions and a climbing tile; the
// position after the call, the contact bits and the two attributes kept in the record are
// what the rules of the probes give for each picture: a stopped edge ends on the pixel next
// to the solid tile, a slope lands the bottom on its surface row, a probe that meets nothing
// leaves the object where it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/tile_map_fixtures.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u32 kV0 = 2;
constexpr u32 kBox = 0x800A0000;
constexpr u32 kBoxMirror = 0x800A0008;

// Attributes of the test's map and the tile words that name them (the solid tile's word
// carries the renderer's flag bits, which collision does not read).
constexpr u8 kOpen = 0, kSolid = 1, kAir = 2, kRise = 10, kFall = 11;
constexpr u16 kSolidWord = 0x3000 | kSolid;

// 16-pixel tiles: the floor's top row, the walls' columns, the ceiling's bottom row, the slopes.
constexpr i32 kFloorTop = 160;        // row 10
constexpr i32 kRightWallLeft = 192;   // column 12, rows 5-9
constexpr i32 kLeftWallRight = 63;    // column 3, rows 5-9
constexpr i32 kCeilingBottom = 79;    // row 4, columns 4-11
constexpr i32 kSlopeTop = 144;        // row 9
constexpr i32 kRiseLeft = 224;        // column 14: rising to the right, h = (32 - c) / 2
constexpr i32 kFallLeft = 240;        // column 15: falling to the right, h = (c + 1) / 2
constexpr i32 kClimbLeft = 288;       // column 18: the climbing tile in row 9, a rising slope above it
constexpr i32 kHalf = 8;              // the box's half-width and half-height

const std::vector<std::string> kPicture = {
    "....................",  // 0
    "....................",
    "....................",
    "....................",
    "....########........",  // 4: ceiling
    "...#........#.......",  // 5: walls
    "...#........#.......",
    "...#........#.......",
    "...#........#.....a.",  // 8: the slope above the climbing tile
    "...#........#.ab..c.",  // 9: slopes and the climbing tile
    "####################",  // 10: floor, one tile thick
    "oooooooooooooooooooo",  // 11: open again below
};

void set_up(GameMachine& g)
{
    TileMap map = tile_map_of(kPicture, {{'.', kOpen}, {'#', kSolidWord}, {'o', kAir}, {'a', kRise}, {'b', kFall},
                                         {'c', kTileAttrClimb}});
    map.attrs[kSolid] = 0xC0 | kSolid;  // bits 6 and 7 are not the attribute's
    map.attrs[kAir] = kAir;
    map.attrs[kRise] = kRise;
    map.attrs[kFall] = kFall;
    map.attrs[kTileAttrClimb] = kTileAttrClimb;
    put_tile_map(g, map);
    for (u32 a = 0; a < kTileAttrs; ++a)
        put_tile_routines(g, a, kTileOpenSide, kTileOpenUp, kTileOpenDown);
    put_tile_routines(g, kSolid, kTileSolidSide, kTileSolidUp, kTileSolidDown);
    put_tile_routines(g, kRise, kTileOpenSide, kTileOpenUp, kSlope16To8);
    put_tile_routines(g, kFall, kTileOpenSide, kTileOpenUp, kSlope0To8);
    put_tile_routines(g, kTileAttrClimb, kTileOpenSide, kTileOpenUp, kTileDownClimb);
    g.put_bytes(kBox, probe_box_bytes(kHalf, kHalf, 0, 0, 2));
    g.put_bytes(kBoxMirror, probe_box_bytes(kHalf, kHalf, 4, -2, 2));
}

struct Case {
    const char* name;
    i16 prev_x, prev_y, x, y;
    u8 mode, flip;
    bool mirror_box;
    i16 end_x, end_y;  // from the rule the case shows
    u8 contact, side_attr, vertical_attr;
};

constexpr i32 rise_depth(i32 c) { return (32 - c) / 2; }
constexpr i32 fall_depth(i32 c) { return (c + 1) / 2; }

const Case kCases[] = {
    // Floors: follow mode pulls a bottom from T - 4 to T + 11 onto T - 1.
    {"falling onto the floor", 100, 140, 100, 150, 0, 0, false, 100, kFloorTop - 1 - kHalf, kContactFloor, 0, kSolid},
    {"bottom 4 above the floor", 100, 148, 100, 148, 0, 0, false, 100, kFloorTop - 1 - kHalf, kContactFloor, 0, kSolid},
    {"bottom 5 above the floor", 100, 147, 100, 147, 0, 0, false, 100, 147, 0, 0, kOpen},
    {"bottom 11 into the floor", 100, 140, 100, kFloorTop + 11 - kHalf, 0, 0, false, 100, kFloorTop - 1 - kHalf,
     kContactFloor, 0, kSolid},
    {"falling past the floor in one frame", 100, 140, 100, kFloorTop + 12 - kHalf, 0, 0, false, 100,
     kFloorTop + 12 - kHalf, 0, 0, kAir},
    {"exact: resting on the floor", 100, 151, 100, 151, 1, 0, false, 100, 151, 0, 0, kOpen},
    {"exact: bottom on the floor's top row", 100, 140, 100, kFloorTop - kHalf, 1, 0, false, 100,
     kFloorTop - 1 - kHalf, kContactFloor, 0, kSolid},
    // Walls: the edge ends on the column next to the wall.
    {"into the wall on the right", 180, 120, 187, 120, 0, 0, false, kRightWallLeft - 1 - kHalf, 120,
     kContactPushedLeft, kSolid, kOpen},
    {"right edge on the wall's first column", 180, 120, kRightWallLeft - kHalf, 120, 0, 0, false,
     kRightWallLeft - 1 - kHalf, 120, kContactPushedLeft, kSolid, kOpen},
    {"right edge just short of the wall", 180, 120, kRightWallLeft - 1 - kHalf, 120, 0, 0, false,
     kRightWallLeft - 1 - kHalf, 120, 0, kOpen, kOpen},
    {"into the wall on the left", 80, 120, 70, 120, 0, 0, false, kLeftWallRight + 1 + kHalf, 120,
     kContactPushedRight, kSolid, kOpen},
    {"left edge on the wall's last column", 80, 120, kLeftWallRight + kHalf, 120, 0, 0, false,
     kLeftWallRight + 1 + kHalf, 120, kContactPushedRight, kSolid, kOpen},
    {"left edge just short of the wall", 80, 120, kLeftWallRight + 2 + kHalf, 120, 0, 0, false,
     kLeftWallRight + 2 + kHalf, 120, 0, kOpen, kOpen},
    // The ceiling: the top ends on the row under it.
    {"up into the ceiling", 100, 95, 100, 85, 0, 0, false, 100, kCeilingBottom + 1 + kHalf, kContactCeiling, 0,
     kSolid},
    {"up under the ceiling's end", 56, 95, 56, 85, 0, 0, false, 56, kCeilingBottom + 1 + kHalf, kContactCeiling, 0,
     kSolid},
    // Corners: both phases stop.
    {"right and down into the wall and the floor", 180, 140, 187, 152, 0, 0, false, kRightWallLeft - 1 - kHalf,
     kFloorTop - 1 - kHalf, kContactPushedLeft | kContactFloor, kSolid, kSolid},
    {"right and up into the wall and the ceiling", 178, 95, 185, 86, 0, 0, false, kRightWallLeft - 1 - kHalf,
     kCeilingBottom + 1 + kHalf, kContactPushedLeft | kContactCeiling, kSolid, kSolid},
    // The mirrored box: its centre is x - 4 with flip 0x40 and y + 2 with flip 0x80.
    {"mirrored in x onto the floor", 100, 140, 100, 150, 0, kFlipX, true, 100, kFloorTop - 1 - kHalf + 2,
     kContactFloor, 0, kSolid},
    {"mirrored in both onto the floor", 100, 140, 100, 150, 0, kFlipX | kFlipY, true, 100, kFloorTop - 1 - kHalf - 2,
     kContactFloor, 0, kSolid},
    // Slopes: the bottom on row h - 1 of the slope tile at the centre's column.
    {"rising slope, column 4", kRiseLeft + 4, 142, kRiseLeft + 4, 142, 0, 0, false, kRiseLeft + 4,
     kSlopeTop + rise_depth(4) - 1 - kHalf, kContactFloor, 0, kRise},
    {"rising slope, column 15", kRiseLeft + 15, 140, kRiseLeft + 15, 140, 0, 0, false, kRiseLeft + 15,
     kSlopeTop + rise_depth(15) - 1 - kHalf, kContactFloor, 0, kRise},
    {"falling slope, column 9", kFallLeft + 9, 142, kFallLeft + 9, 142, 0, 0, false, kFallLeft + 9,
     kSlopeTop + fall_depth(9) - 1 - kHalf, kContactFloor, 0, kFall},
    // The climbing tile hands the point to the slope above it.
    {"climbing onto the slope above", kClimbLeft + 6, 142, kClimbLeft + 6, 142, 0, 0, false, kClimbLeft + 6,
     kSlopeTop - 16 + rise_depth(6) - 1 - kHalf, kContactFloor, 0, kRise},
};

const u32 kObject = record_of(kPoolMain, 0);

void put_case(GameMachine& g, const Case& c)
{
    g.put_bytes(kObject, std::string(96, '\x5A'));
    g.put_half(kObject + kObjXPixel, static_cast<u16>(c.x));
    g.put_half(kObject + kObjYPixel, static_cast<u16>(c.y));
    g.put_half(kObject + kObjPrevX, static_cast<u16>(c.prev_x));
    g.put_half(kObject + kObjPrevY, static_cast<u16>(c.prev_y));
    g.put_word(kObject + kObjProbeBox, c.mirror_box ? kBoxMirror : kBox);
    put_byte(g, kObject + kObjFlip, c.flip);
    put_byte(g, kObject + kObjGroundMode, c.mode);
}

TEST(MapCollision, EachPictureEndsWhereItsRuleSays)
{
    GameMachine g;
    set_up(g);
    for (const Case& c : kCases) {
        put_case(g, c);
        const std::string fractions = g.bytes(kObject + kObjX, 2) + g.bytes(kObject + kObjY, 2);
        ASSERT_EQ(g.call(kObjMapCollide, {kObject}), End::Returned) << c.name;
        EXPECT_EQ(static_cast<i16>(g.half(kObject + kObjXPixel)), c.end_x) << c.name;
        EXPECT_EQ(static_cast<i16>(g.half(kObject + kObjYPixel)), c.end_y) << c.name;
        EXPECT_EQ(byte_at(g, kObject + kObjMapContact), c.contact) << c.name;
        EXPECT_EQ(byte_at(g, kObject + kObjSideProbe), c.side_attr) << c.name;
        EXPECT_EQ(byte_at(g, kObject + kObjVerticalProbe), c.vertical_attr) << c.name;
        EXPECT_EQ(g.r[kV0], c.vertical_attr) << c.name;
        EXPECT_EQ(g.bytes(kObject + kObjX, 2) + g.bytes(kObject + kObjY, 2), fractions)
            << c.name << ": the fractions are kept";
        EXPECT_EQ(g.bytes(kObject + 60, 4), std::string(4, '\x5A')) << c.name << ": nothing else is written";
        EXPECT_EQ(g.word(kStack - 32 + 28), kSentinel) << c.name << ": ra kept in the frame";
    }
}

// Every call of a tile routine gets the object and the work area, and the probes visit their
// points in the order the motion gives: the side line from its trailing end, the vertical
// ends from the left unless the box is mirrored.
TEST(MapCollision, TheProbesVisitTheirPointsInOrder)
{
    struct Order {
        const char* name;
        i16 prev_x, prev_y, x, y;
        u8 flip;
        std::vector<std::pair<i32, i32>> points;  // the map_tile_attr calls, in order
    } cases[] = {
        // Moving right and down in open air: the side line top end, centre, bottom end less
        // the inset, then the floor probe's centre, left end, right end, 4 below the bottom.
        {"right and down", 20, 20, 30, 30, 0, {{38, 22}, {38, 30}, {38, 36}, {30, 42}, {22, 42}, {38, 42}}},
        // Moving left and up: the line from the bottom end; the top edge's left end first.
        {"left and up", 40, 40, 30, 30, 0, {{22, 38}, {22, 30}, {22, 24}, {22, 22}, {30, 22}, {38, 22}}},
        // Mirrored in x, not moving: no side probe; the floor probe's right end before its left.
        {"mirrored, resting", 30, 30, 30, 30, kFlipX, {{26, 40}, {34, 40}, {18, 40}}},
    };
    for (const Order& c : cases) {
        GameMachine g;
        set_up(g);
        g.record_calls(kMapTileAttr, 0, kOpen);
        for (u32 routine : {kTileOpenSide, kTileOpenUp, kTileOpenDown})
            g.record_calls(routine);
        put_case(g, {c.name, c.prev_x, c.prev_y, c.x, c.y, 0, c.flip, c.flip != 0, 0, 0, 0, 0, 0});
        ASSERT_EQ(g.call(kObjMapCollide, {kObject}), End::Returned) << c.name;
        const auto& calls = g.calls_of(kMapTileAttr);
        ASSERT_EQ(calls.size(), c.points.size()) << c.name;
        for (size_t i = 0; i < calls.size(); ++i) {
            EXPECT_EQ(static_cast<i32>(calls[i].a[0]), c.points[i].first) << c.name << " point " << i;
            EXPECT_EQ(static_cast<i32>(calls[i].a[1]), c.points[i].second) << c.name << " point " << i;
        }
        // One open routine call a point, side points first, each with the object and the work area.
        const bool side = c.x != c.prev_x, up = c.y < c.prev_y;
        EXPECT_EQ(g.calls_of(kTileOpenSide).size(), side ? 3u : 0u) << c.name;
        EXPECT_EQ(g.calls_of(kTileOpenUp).size(), up ? 3u : 0u) << c.name;
        EXPECT_EQ(g.calls_of(kTileOpenDown).size(), up ? 0u : 3u) << c.name;
        for (u32 routine : {kTileOpenSide, kTileOpenUp, kTileOpenDown})
            for (const auto& call : g.calls_of(routine)) {
                EXPECT_EQ(call.a[0], kObject) << c.name;
                EXPECT_EQ(call.a[1], kMapProbeWork) << c.name;
            }
    }
}

TEST(MapCollision, TheCollisionResumedAtEachBlockStart)
{
    GameMachine g;
    set_up(g);
    const auto run = [&](size_t i) {
        put_case(g, kCases[i]);
        EXPECT_EQ(g.call(kObjMapCollide, {kObject}), End::Returned) << kCases[i].name;
        return g.bytes(kObject, 96) + work_bytes(0, 18) + std::to_string(g.r[kV0]);
    };
    const std::vector<u32> starts{
        0x80106388, 0x801063AC, 0x801064CC, 0x801064E0,                                      // obj_map_collide
        0x80106554, 0x80106578, 0x8010658C, 0x801065B0, 0x801065C4, 0x801065E8,              // map_probe_right
        0x80106678, 0x8010669C, 0x801066B0, 0x801066D4, 0x801066E8, 0x8010670C,              // map_probe_left
        0x8010679C, 0x801067C0, 0x801067D4, 0x801067F8, 0x8010680C, 0x80106830,              // map_probe_up
        0x80106910, 0x80106934, 0x80106950, 0x80106974, 0x8010698C, 0x801069B0,              // map_probe_down
        0x80106B04, 0x80106B24,                                                              // tile_down_climb
        0x80107220,                                                                          // map_tile_attr
    };
    EXPECT_EQ(check_resumes(g, starts, std::size(kCases), run), std::vector<u32>{});
}

} // namespace
