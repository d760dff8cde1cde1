// The camera-limit side switch through the behaviours' runner, with the real
// `camera_limits_set`: the first frame only records the side, each crossing loads the limit
// set of the new side (x and y axes, the player on the line counting as the low side,
// negative coordinates below every other), the off-screen free before any comparison, the
// cycles of a frame without a change, and every block start resumed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/scene_marker_stage.h"
#include "translated_game/stage_opening_addresses.h"

namespace gametest {
namespace {

using namespace game;

constexpr u8 kKindCamswitch = 77;
constexpr RecordField kLimitX1{"x1", kLayerTargetXMax, 2, true};
constexpr RecordField kLimitY2{"y2", kLayerTargetYMin, 2, true};
constexpr RecordField kYMode{"y_mode", kLayerYMode, 1, false};

// Limit set n holds 1000 n + 1 .. 1000 n + 4; entry 5 of `camswitch_sets` pairs sets 7
// (side 0) and 12 (side 1), entry 6 sets 3 and 9.
void put_sets(GameMachine& g)
{
    for (u32 n = 0; n < 16; ++n)
        for (u32 h = 0; h < 4; ++h)
            g.put_half(kCameraLimitTable + 8 * n + 2 * h, static_cast<u16>(1000 * n + h + 1));
    g.put_half(kCamswitchSets + 4 * 5, 7);
    g.put_half(kCamswitchSets + 4 * 5 + 2, 12);
    g.put_half(kCamswitchSets + 4 * 6, 3);
    g.put_half(kCamswitchSets + 4 * 6 + 2, 9);
}

struct CrossCase {
    const char* name;
    u8 param;
    std::vector<i32> offsets;        // the player's offset from the marker on its axis, frame by frame
    std::vector<std::pair<u32, i64>> x1;  // the first x limit's changes (the set's first half)
};
const CrossCase kCrossings[] = {
    {"x: over and back", 5, {-10, -10, 10, 10, 0, 0}, {{0, -1}, {2, 12001}, {4, 7001}}},
    {"y: over and back", 0x80 | 6, {-3, 4, 4, -60, -60, 1}, {{0, -1}, {1, 9001}, {3, 3001}, {5, 9001}}},
    {"already past at first", 5, {30, 30, -1, -1}, {{0, -1}, {2, 7001}}},
    {"on the line is side 0", 5, {0, 1, 0, 0}, {{0, -1}, {1, 12001}, {2, 7001}}},
    {"negative player coordinate", 5, {-1000, 2, -1000}, {{0, -1}, {1, 12001}, {2, 7001}}},
};

TEST(CameraLimitSwitchBehaviour, EachCrossingLoadsTheNewSidesLimitSetTheFirstFrameOnlyRecords)
{
    for (const CrossCase& c : kCrossings) {
        SCOPED_TRACE(c.name);
        GameMachine g;
        MarkerStage s(g);
        put_sets(g);
        g.put_half(kLayerRecord0 + kLayerTargetXMax, 0xFFFF);
        put_byte(g, kLayerRecord0 + kLayerYMode, 2);
        const bool y = (c.param & 0x80) != 0;
        const u32 rec = s.marker(kKindCamswitch, kCameraLimitSwitch, c.param);
        s.run.watch(kLayerRecord0, {kLimitX1, kYMode});
        s.run.watch(rec, {kFieldState});
        s.run.pools_when([&](u32 f) {
            const i32 o = c.offsets[f];
            s.player_at(y ? 40 : kMarkerX + o, y ? kMarkerY + o : 40);
            return true;
        });
        ASSERT_TRUE(s.run.run({{static_cast<u32>(c.offsets.size()), 0}})) << s.run.failure();
        EXPECT_EQ(s.run.changes(kLayerRecord0, "x1"), Changes(c.x1.begin(), c.x1.end()));
        EXPECT_EQ(s.run.changes(rec, "state"), (Changes{{0, 1}}));
        // `camera_limits_set` clears the y-mode: only once a set was loaded.
        EXPECT_EQ(s.run.value(0, kLayerRecord0, "y_mode"), 2);
        EXPECT_EQ(s.run.value(static_cast<u32>(c.offsets.size()) - 1, kLayerRecord0, "y_mode"), 0);
    }
}

// Off screen on the frame the player crosses: freed before the comparison, no limits, the
// entry's byte cleared; a marker found off screen on its first frame never records a side.
TEST(CameraLimitSwitchBehaviour, OffScreenItIsFreedBeforeAnyComparison)
{
    for (u32 leave_at : {0u, 2u}) {
        SCOPED_TRACE(leave_at);
        GameMachine g;
        MarkerStage s(g);
        put_sets(g);
        g.put_half(kLayerRecord0 + kLayerTargetYMin, 0x1234);
        const u32 rec = s.marker(kKindCamswitch, kCameraLimitSwitch, 0x85);
        s.run.watch(kLayerRecord0, {kLimitY2});
        s.run.watch(rec, {kFieldInUse});
        s.run.pools_when([&](u32 f) {
            s.player_at(40, f < 2 ? kMarkerY - 20 : kMarkerY + 20);
            if (f == leave_at)
                put_camera(g, 0, -2000);
            return true;
        });
        ASSERT_TRUE(s.run.run({{4, 0}})) << s.run.failure();
        EXPECT_EQ(s.run.changes(rec, "in_use"), leave_at == 0 ? (Changes{{0, 0}}) : (Changes{{0, 1}, {2, 0}}));
        EXPECT_EQ(s.run.changes(kLayerRecord0, "y2"), (Changes{{0, 0x1234}}));
        EXPECT_EQ(byte_at(g, kMarkerSpawnByte), 0);
    }
}

// A frame on screen without a change: the off-screen test (stood in, answering on screen), the
// axis, the side, the two stores and the comparison, and the close; loads cost nothing.
TEST(CameraLimitSwitchBehaviour, CyclesOfAFrameWithoutAChange)
{
    GameMachine g;
    MarkerStage s(g);
    const u32 rec = s.marker(kKindCamswitch, kCameraLimitSwitch, 5);
    put_byte(g, rec + kObjState, 1);
    put_byte(g, rec + kMarkerSideSet, 0);
    s.player_at(kMarkerX - 10, 40);
    g.record_calls(kObjOnScreen, 0, 1);
    g.time_loads(false);
    ASSERT_EQ(g.call(kCameraLimitSwitch, {rec}), End::Returned);
    ASSERT_EQ(g.call(kCameraLimitSwitch, {rec}), End::Returned);
    // Loads: the parameter, the two coordinates, the state, +21, +20, ra and s0.
    EXPECT_EQ(g.cycles(), instructions_of({{0x8013203C, 0x80132050},
                                           {0x80132050, 0x8013205C},
                                           {0x8013206C, 0x80132080},
                                           {0x80132080, 0x801320A8},
                                           {0x801320C4, 0x801320DC},
                                           {0x801320E8, 0x80132100},
                                           {0x80132150, 0x80132164}}) -
                              8);
    EXPECT_EQ(g.calls_of(kObjOnScreen).size(), 2u);
}

TEST(CameraLimitSwitchBehaviour, EveryBlockStartResumes)
{
    GameMachine g;
    const auto run = [&](size_t i) {
        const bool off = i == std::size(kCrossings);
        const CrossCase& c = kCrossings[off ? 0 : i];
        MarkerStage s(g);
        put_sets(g);
        put_byte(g, kMarkerSpawnByte, 1);
        const bool y = (c.param & 0x80) != 0;
        const u32 rec = s.marker(kKindCamswitch, kCameraLimitSwitch, c.param);
        s.run.pools_when([&](u32 f) {
            const i32 o = c.offsets[f];
            s.player_at(y ? 40 : kMarkerX + o, y ? kMarkerY + o : 40);
            if (off && f == 1)
                put_camera(g, 3000, 0);
            return true;
        });
        const bool ran = s.run.run({{static_cast<u32>(c.offsets.size()), 0}});
        put_camera(g, 0, 0);
        return std::to_string(ran) + g.bytes(rec, 64) + g.bytes(kLayerRecord0, 48) + g.bytes(kMarkerSpawnByte, 1);
    };
    EXPECT_EQ(check_resumes(g, resume_rows_of(kCameraLimitSwitch), std::size(kCrossings) + 1, run),
              std::vector<u32>{});
}

} // namespace
} // namespace gametest
