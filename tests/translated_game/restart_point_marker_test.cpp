// The restart-point marker through the behaviours' runner: the four directions on both sides
// of the line, on it and with negative coordinates (compared unsigned), a sub-type above 3,
// its first frame's set-up, the restart point it writes and its removal with the spawn entry
// left marked, a point it already holds, two markers of one number, the last reached winning,
// the free off screen with the entry cleared; and the point it set being where the stage
// starts again after the player is lost (the player-lost scene, the stage start and the area
// set-up run for real).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/game_records.h"
#include "tests/translated_game/scene_marker_stage.h"
#include "translated_game/scene_addresses.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/stage_animation_addresses.h"

namespace gametest {
namespace {

using namespace game;

constexpr u8 kKindRestart = 68;

struct DirectionCase {
    u8 sub;
    i32 px, py;   // the player; the marker at (kMarkerX, kMarkerY)
    bool reached;
};
const DirectionCase kDirections[] = {
    // Reached moving right: while the player's x is below the marker's.
    {0, kMarkerX - 1, 40, false}, {0, kMarkerX, 40, true}, {0, kMarkerX + 1, 40, true},
    {0, -5, 40, true},  // a negative x ranks above the marker's
    // Moving left.
    {1, kMarkerX + 1, 40, false}, {1, kMarkerX, 40, true}, {1, kMarkerX - 100, 40, true}, {1, -5, 40, false},
    // Moving down: a player above the map's top has reached it.
    {2, 40, kMarkerY - 1, false}, {2, 40, kMarkerY, true}, {2, 40, kMarkerY + 50, true}, {2, 40, -5, true},
    // Moving up.
    {3, 40, kMarkerY + 1, false}, {3, 40, kMarkerY, true}, {3, 40, kMarkerY - 50, true}, {3, 40, -5, false},
    // Sub-types above 3 test as moving right.
    {5, kMarkerX - 1, 40, false}, {9, kMarkerX, 40, true},
};

TEST(RestartMarkerBehaviour, WritesItsPointOnceReachedInItsDirectionAndIsRemovedForGood)
{
    for (const DirectionCase& c : kDirections) {
        SCOPED_TRACE("sub " + std::to_string(c.sub) + " player " + std::to_string(c.px) + "," + std::to_string(c.py));
        GameMachine g;
        MarkerStage s(g);
        put_byte(g, kRestartPoint, 2);
        s.player_at(c.px, c.py);
        const u8 param = static_cast<u8>(c.sub << 4 | 6);
        const u32 rec = s.marker(kKindRestart, kRestartMarker, param);
        s.run.watch(rec, {kFieldInUse});
        ASSERT_TRUE(s.run.run({{3, 0}})) << s.run.failure();
        EXPECT_EQ(byte_at(g, kMarkerSpawnByte), 1) << "the spawn entry is never cleared here";
        if (c.reached) {
            EXPECT_EQ(byte_at(g, kRestartPoint), 6);
            EXPECT_EQ(s.run.changes(rec, "in_use"), (Changes{{0, 0}})) << "removed in the frame it is reached";
            EXPECT_EQ(g.word(rec + kObjSpawnLink), 0u);
            continue;
        }
        EXPECT_EQ(byte_at(g, kRestartPoint), 2);
        EXPECT_EQ(s.run.changes(rec, "in_use"), (Changes{{0, 1}}));
        EXPECT_EQ(byte_at(g, rec + kObjState), 1);
        EXPECT_EQ(byte_at(g, rec + kMarkerDirection), c.sub);
        EXPECT_EQ(byte_at(g, rec + kMarkerNumber), 6);
        EXPECT_EQ(byte_at(g, rec + kObjVisible), 0);
    }
}

// The player walks right across a marker: waiting frames first, then the point and the
// removal on the frame its x reaches the marker's.
TEST(RestartMarkerBehaviour, APlayerWalkingAcrossSetsThePointOnTheFrameHeReachesIt)
{
    GameMachine g;
    MarkerStage s(g);
    put_byte(g, kRestartPoint, 0);
    const u32 rec = s.marker(kKindRestart, kRestartMarker, 0x04);
    s.run.watch(rec, {kFieldInUse, kFieldState});
    s.run.pools_when([&](u32 f) {
        s.player_at(kMarkerX - 5 + static_cast<i32>(f), 40);
        return true;
    });
    std::vector<u8> points;
    s.run.after_pools([&](u32) { points.push_back(byte_at(g, kRestartPoint)); });
    ASSERT_TRUE(s.run.run({{8, 0}})) << s.run.failure();
    EXPECT_EQ(points, (std::vector<u8>{0, 0, 0, 0, 0, 4, 4, 4}));
    EXPECT_EQ(s.run.changes(rec, "in_use"), (Changes{{0, 1}, {5, 0}}));
    EXPECT_EQ(s.run.changes(rec, "state"), (Changes{{0, 1}, {5, 0}}));
}

TEST(RestartMarkerBehaviour, APointAlreadyHeldRemovesItOnItsFirstFrame)
{
    GameMachine g;
    MarkerStage s(g);
    put_byte(g, kRestartPoint, 9);
    s.player_at(kMarkerX - 50, 40);  // not reached
    const u32 rec = s.marker(kKindRestart, kRestartMarker, 0x09);
    ASSERT_TRUE(s.run.frame()) << s.run.failure();
    EXPECT_EQ(byte_at(g, rec + kObjInUse), 0);
    EXPECT_EQ(byte_at(g, kMarkerSpawnByte), 1);
}

// Two markers of number 7, the player past the one later in the pool only: it writes the
// point, the earlier goes at its next call (the next frame); past the earlier one, the later
// goes in the same frame.
TEST(RestartMarkerBehaviour, TwoMarkersOfOneNumberGoTogether)
{
    for (bool past_first : {false, true}) {
        SCOPED_TRACE(past_first);
        GameMachine g;
        MarkerStage s(g);
        put_byte(g, kRestartPoint, 1);
        s.player_at(200, 40);
        const u32 a = s.marker(kKindRestart, kRestartMarker, 0x07, past_first ? 150 : 250);
        const u32 b = s.marker(kKindRestart, kRestartMarker, 0x07, past_first ? 250 : 150);
        s.run.watch(a, {kFieldInUse});
        s.run.watch(b, {kFieldInUse});
        ASSERT_TRUE(s.run.run({{3, 0}})) << s.run.failure();
        EXPECT_EQ(byte_at(g, kRestartPoint), 7);
        EXPECT_EQ(s.run.changes(a, "in_use"), past_first ? (Changes{{0, 0}}) : (Changes{{0, 1}, {1, 0}}));
        EXPECT_EQ(s.run.changes(b, "in_use"), (Changes{{0, 0}}));
    }
}

// The point is the last marker reached, not the highest.
TEST(RestartMarkerBehaviour, TheLastMarkerReachedWinsOverAHigherNumber)
{
    GameMachine g;
    MarkerStage s(g);
    put_byte(g, kRestartPoint, 0);
    s.marker(kKindRestart, kRestartMarker, 0x05, 100);
    s.marker(kKindRestart, kRestartMarker, 0x03, 200);
    s.run.pools_when([&](u32 f) {
        s.player_at(f < 2 ? 120 : 220, 40);
        return true;
    });
    std::vector<u8> points;
    s.run.after_pools([&](u32) { points.push_back(byte_at(g, kRestartPoint)); });
    ASSERT_TRUE(s.run.run({{4, 0}})) << s.run.failure();
    EXPECT_EQ(points, (std::vector<u8>{5, 5, 3, 3}));
}

TEST(RestartMarkerBehaviour, UnreachedOffScreenItIsFreedWithItsEntryCleared)
{
    GameMachine g;
    MarkerStage s(g);
    put_byte(g, kRestartPoint, 0);
    s.player_at(40, 40);
    const u32 rec = s.marker(kKindRestart, kRestartMarker, 0x02);
    s.run.watch(rec, {kFieldInUse});
    s.run.pools_when([&](u32 f) {
        if (f == 2)
            put_camera(g, 1000, 0);
        return true;
    });
    ASSERT_TRUE(s.run.run({{4, 0}})) << s.run.failure();
    EXPECT_EQ(s.run.changes(rec, "in_use"), (Changes{{0, 1}, {2, 0}}));
    EXPECT_EQ(byte_at(g, kMarkerSpawnByte), 0);
    EXPECT_EQ(byte_at(g, kRestartPoint), 0);
}

// The point the marker sets is where the stage starts again: the player walks past marker 1,
// is lost, and the player-lost scene (lives left) and the stage start put him, the camera and
// the area's set numbers where area record 1 says, not area 0's.
TEST(RestartMarkerBehaviour, TheStageStartsAgainAtThePointItSetAfterThePlayerIsLost)
{
    GameMachine g;
    MarkerStage s(g);
    constexpr u8 kStageNumber = 2;
    const u32 list = 0x80075100, records = 0x80075140;
    const AreaRecord areas[2] = {
        {.depth = 1, .tile_anim_set = 0, .palette_cycle_set = 0, .layer_set = 0, .player_x = 48, .player_y = 150,
         .camera_x = 0, .camera_y = 16, .x_low = 0, .x_high = 1000, .y_second = 16, .y_first = 16},
        {.depth = 2, .tile_anim_set = 3, .palette_cycle_set = 4, .layer_set = 5, .player_x = 700, .player_y = 90,
         .camera_x = 540, .camera_y = 0, .x_low = 540, .x_high = 2000, .y_second = 0, .y_first = 0},
    };
    g.put_word(kStageAreaTable + 4 * kStageNumber, list);
    for (u32 i = 0; i < 2; ++i) {
        g.put_word(list + 4 * i, records + 24 * i);
        g.put_bytes(records + 24 * i, area_record_bytes(areas[i]));
    }
    put_byte(g, kStageVars + kStage, kStageNumber);
    put_byte(g, kRestartPoint, 0);
    s.marker(kKindRestart, kRestartMarker, 0x01, 600);
    s.run.pools_when([&](u32 f) {
        s.player_at(560 + 20 * static_cast<i32>(f), 100);
        return true;
    });
    put_camera(g, 500, 0);
    ASSERT_TRUE(s.run.run({{4, 0}})) << s.run.failure();
    ASSERT_EQ(byte_at(g, kRestartPoint), 1);

    put_byte(g, kSceneSubstate, 2);
    put_byte(g, kSceneStep, 1);
    put_byte(g, kEffectState + kEffectRunning, 0);
    put_byte(g, kStageVars + kLives, 3);
    put_byte(g, kStageVars + kStageReload, 0);
    for (u32 callee : {kSfxStopAll, kBgmRequest, kWordCopy, kPaletteCycleStart, kEffectStart, kSpawnScanWindow,
                       kTileAnimSetup, kTileLayerSetup})
        g.record_calls(callee);
    ASSERT_EQ(g.call(kPlayerLostFrame), End::Returned);
    ASSERT_EQ(byte_at(g, kSceneSubstate), 0) << "the part starts again";
    ASSERT_EQ(g.call(kStageStart), End::Returned);
    EXPECT_EQ(byte_at(g, kRestartPoint), 1) << "the point survives the loss";
    EXPECT_EQ(static_cast<i16>(g.half(kPlayerRecord + kObjXPixel)), 700);
    EXPECT_EQ(static_cast<i16>(g.half(kPlayerRecord + kObjYPixel)), 90);
    EXPECT_EQ(static_cast<i16>(g.half(kCameraX)), 540);
    EXPECT_EQ(byte_at(g, kLayerRecord0 + kLayerDepth), 2);
    EXPECT_EQ(byte_at(g, kTileAnimSet), 3);
    EXPECT_EQ(byte_at(g, kPaletteAnimSet), 4);
    EXPECT_EQ(byte_at(g, kLayerSet), 5);
    EXPECT_EQ(g.calls_of(kTileAnimSetup).size(), 1u);
    EXPECT_EQ(g.calls_of(kTileLayerSetup).size(), 1u);
}

TEST(RestartMarkerBehaviour, EveryBlockStartResumes)
{
    GameMachine g;
    const auto run = [&](size_t i) {
        const bool off = i == std::size(kDirections);
        const DirectionCase& c = kDirections[off ? 0 : i];
        MarkerStage s(g);
        put_byte(g, kRestartPoint, 2);
        put_byte(g, kMarkerSpawnByte, 1);
        s.player_at(c.px, c.py);
        const u32 rec = s.marker(kKindRestart, kRestartMarker, static_cast<u8>(c.sub << 4 | 6));
        s.run.pools_when([&](u32 f) {
            if (off && f == 1)
                put_camera(g, 1000, 0);
            return true;
        });
        const bool ran = s.run.run({{2, 0}});
        put_camera(g, 0, 0);
        return std::to_string(ran) + g.bytes(rec, 64) + g.bytes(kRestartPoint, 1) + g.bytes(kMarkerSpawnByte, 1);
    };
    EXPECT_EQ(check_resumes(g, resume_rows_of(kRestartMarker), std::size(kDirections) + 1, run), std::vector<u32>{});
}

} // namespace
} // namespace gametest
