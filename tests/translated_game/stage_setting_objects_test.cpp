// The stage setting objects through the behaviours' runner: the status latch waiting on its
// gate byte, the layer scroll set-up by parameter with layers already in their modes left
// alone (layer 2's held y its own), the depth trigger's first call, its two fields as the
// player crosses on either axis and its free off screen, the texture-page selector; every
// block start resumed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/scene_marker_stage.h"

namespace gametest {
namespace {

using namespace game;

// Marker kinds, each given to s.marker together with the routine it runs; a test names both, so a
// kind changed here must still match its routine.
constexpr u8 kKindLatch = 85, kKindScroll = 86, kKindDepth = 87, kKindTexture = 89;

// The gate holds 1 through frames 0 to 2 and is cleared for frame 3, so the status reads 0 three
// times, then 0xA7, the marker's parameter. The record leaves use in that same frame 3, not one
// later.
TEST(StageSettingBehaviour, TheStatusLatchWaitsForItsGateThenStoresAndGoes)
{
    GameMachine g;
    MarkerStage s(g);
    put_byte(g, kStatusGate, 1);
    put_byte(g, kGameStatusByte, 0);
    const u32 rec = s.marker(kKindLatch, kStatusParamLatch, 0xA7);
    s.run.watch(rec, {kFieldInUse});
    // This hook acts before the frame's objects run: clearing the gate at f == 3 already shows in
    // sample 3 taken by after_pools. Sampling before the pools would move the expected list by
    // one.
    s.run.pools_when([&](u32 f) {
        if (f == 3)
            put_byte(g, kStatusGate, 0);
        return true;
    });
    std::vector<u8> status;
    s.run.after_pools([&](u32) { status.push_back(byte_at(g, kGameStatusByte)); });
    ASSERT_TRUE(s.run.run({{5, 0}})) << s.run.failure();
    EXPECT_EQ(status, (std::vector<u8>{0, 0, 0, 0xA7, 0xA7}));
    EXPECT_EQ(s.run.changes(rec, "in_use"), (Changes{{0, 1}, {3, 0}}));
    // The spawn byte stays 1 although the object is gone, unlike the depth trigger off screen,
    // which leaves 0.
    EXPECT_EQ(byte_at(g, kMarkerSpawnByte), 1) << "freed without its entry cleared";
}

// One frame is enough: parameter 5 reaches the selector and the record is out of use by the end of
// it, with the spawn byte still 1.
TEST(StageSettingBehaviour, TheTexturePageSelectorIsSetOnTheFirstCall)
{
    GameMachine g;
    MarkerStage s(g);
    const u32 rec = s.marker(kKindTexture, kTexturePageSelectSet, 5);
    ASSERT_TRUE(s.run.frame()) << s.run.failure();
    EXPECT_EQ(byte_at(g, kTexturePageSelector), 5);
    EXPECT_EQ(byte_at(g, rec + kObjInUse), 0);
    EXPECT_EQ(byte_at(g, kMarkerSpawnByte), 1);
}

// The scroll set-up by parameter, from layers in other modes: layer 0's automatic scroll for
// 1 and 2, layer 1's drift always, layer 2's unless 0 or 3; every layer already in its mode
// is left as it was.
TEST(StageSettingBehaviour, TheLayerScrollSetUpByParameter)
{
    struct Case {
        u8 param;
        // True lays modes 1, 3, 3, the values the set-up itself would store; false lays 0, 2, 1,
        // each different from its target.
        bool already;  // the three layers in their modes before
        bool camera;   // layer 0 set, its speed
        i16 speed;
        // Expected base y of layer 1: 0x0700 by default, 0x0F00 for parameter 2 and 0x1500 for 3.
        u16 held1;
        i16 drift1;
        bool layer2;
        i16 drift2;
    };
    // Parameters 4 and 255 have no settings of their own and share the default: layer 0 untouched,
    // layer 1 at 0x0700 drifting -1, layer 2 drifting 2. The last row repeats parameter 2 with the
    // modes in place, where nothing may change; its zeros after the flags are not compared.
    const Case cases[] = {
        {0, false, false, 0, 0x0700, -1, false, 0}, {1, false, true, 4, 0x0700, -1, true, 1},
        {2, false, true, 1, 0x0F00, 2, true, 2},    {3, false, false, 0, 0x1500, -1, false, 0},
        {4, false, false, 0, 0x0700, -1, true, 2},  {255, false, false, 0, 0x0700, -1, true, 2},
        {2, true, false, 0, 0, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.param) + (c.already ? " already" : ""));
        GameMachine g;
        MarkerStage s(g);
        // The fill makes a stray write visible in the whole-record comparisons, and makes the
        // expected zero in kLayerVy prove a store, as the field starts at 0x5555.
        for (u32 layer : {kLayerRecord0, kLayerRecord1, kLayerRecord2})
            g.put_bytes(layer, std::string(kLayerRecordBytes, '\x55'));
        put_byte(g, kLayerRecord0 + kLayerMode, c.already ? 1 : 0);
        put_byte(g, kLayerRecord1 + kLayerMode, c.already ? 3 : 2);
        put_byte(g, kLayerRecord2 + kLayerMode, c.already ? 3 : 1);
        // Differs from the 0x5555 fill, so the later base y check shows that the value came from
        // this field.
        g.put_half(kLayerRecord2 + kLayerY, 0x0432);
        // The copies must follow the mode and y writes above and precede the frame, or the
        // unchanged checks would compare against the wrong bytes.
        const std::string before0 = g.bytes(kLayerRecord0, kLayerRecordBytes);
        const std::string before1 = g.bytes(kLayerRecord1, kLayerRecordBytes);
        const std::string before2 = g.bytes(kLayerRecord2, kLayerRecordBytes);
        const u32 rec = s.marker(kKindScroll, kLayerScrollSetup, c.param);
        ASSERT_TRUE(s.run.frame()) << s.run.failure();
        EXPECT_EQ(byte_at(g, rec + kObjInUse), 0);
        EXPECT_EQ(byte_at(g, kMarkerSpawnByte), 1);
        if (c.camera) {
            EXPECT_EQ(byte_at(g, kLayerRecord0 + kLayerMode), 1);
            EXPECT_EQ(static_cast<i16>(g.half(kLayerRecord0 + kLayerVx)), c.speed);
            EXPECT_EQ(g.half(kLayerRecord0 + kLayerVy), 0);
        } else {
            EXPECT_EQ(g.bytes(kLayerRecord0, kLayerRecordBytes), before0);
        }
        // Leaves before the field checks below, whose expected values this row does not carry.
        if (c.already) {
            EXPECT_EQ(g.bytes(kLayerRecord1, kLayerRecordBytes), before1);
            EXPECT_EQ(g.bytes(kLayerRecord2, kLayerRecordBytes), before2);
            continue;
        }
        EXPECT_EQ(byte_at(g, kLayerRecord1 + kLayerMode), 3);
        EXPECT_EQ(g.half(kLayerRecord1 + kLayerWrapUpper), 0x1D00);
        EXPECT_EQ(g.half(kLayerRecord1 + kLayerWrapLower), 0x0100);
        // Layer 1 steps by 0x1000 between the same bounds for which layer 2 steps by 0x1C00. For
        // layer 2, 0x1D00 less 0x1C00 is exactly the lower bound 0x0100; for layer 1 the result is
        // 0x0D00.
        EXPECT_EQ(g.half(kLayerRecord1 + kLayerWrapSubtract), 0x1000);
        EXPECT_EQ(g.half(kLayerRecord1 + kLayerWrapAdd), 0x1000);
        EXPECT_EQ(g.half(kLayerRecord1 + kLayerBaseY), c.held1);
        // The cast matters for negative drifts: -1 is held as 0xFFFF and would otherwise read as
        // 65535.
        EXPECT_EQ(static_cast<i16>(g.half(kLayerRecord1 + kLayerDrift)), c.drift1);
        if (!c.layer2) {
            EXPECT_EQ(g.bytes(kLayerRecord2, kLayerRecordBytes), before2);
            continue;
        }
        EXPECT_EQ(byte_at(g, kLayerRecord2 + kLayerMode), 3);
        EXPECT_EQ(g.half(kLayerRecord2 + kLayerWrapUpper), 0x1D00);
        EXPECT_EQ(g.half(kLayerRecord2 + kLayerWrapLower), 0x0100);
        EXPECT_EQ(g.half(kLayerRecord2 + kLayerWrapSubtract), 0x1C00);
        EXPECT_EQ(g.half(kLayerRecord2 + kLayerWrapAdd), 0x1C00);
        EXPECT_EQ(g.half(kLayerRecord2 + kLayerBaseY), 0x0432) << "its own y of the moment";
        EXPECT_EQ(static_cast<i16>(g.half(kLayerRecord2 + kLayerDrift)), c.drift2);
    }
}

// The depth trigger, parameter 0x35 (x) or 0xB5 (y): the first call only records the side; a
// crossing to beyond (the player's coordinate greater) gives the low field 5, back to the
// line the high field 3.
TEST(StageSettingBehaviour, TheDepthTriggerSwitchesLayerZerosDepthAsThePlayerCrosses)
{
    struct Case {
        const char* name;
        u8 param;
        // The player's distance from the marker on the tested axis, one entry a frame; its length
        // sets the length of the run, so depths needs as many entries.
        std::vector<i32> offsets;
        std::vector<u8> depths;  // layer 0's depth after each frame
    };
    // In the first row offset 5 at frame 2 gives depth 5, and offset 0 at frame 4 gives 3, so
    // standing on the line counts as not beyond. The second row starts beyond yet keeps 9 until
    // frame 2, since no crossing has happened.
    const Case cases[] = {
        {"x across and back", 0x35, {-5, -5, 5, 5, 0}, {9, 9, 5, 5, 3}},
        {"x beyond from the start", 0x35, {5, 5, -1, 1}, {9, 9, 3, 5}},
        {"y across", 0xB5, {-5, 1, 0}, {9, 5, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameMachine g;
        MarkerStage s(g);
        // 9 is neither of the parameter's depths, so a frame without a store is recognisable.
        put_byte(g, kLayerRecord0 + kLayerDepth, 9);
        // Bit 0x80 picks the axis and is not part of the high field: 0xB5 without it is 0x35,
        // which gives the same depths 5 and 3.
        const bool y = (c.param & 0x80) != 0;
        const u32 rec = s.marker(kKindDepth, kLayerDepthTrigger, c.param);
        std::vector<u8> depths;
        s.run.pools_when([&](u32 f) {
            // The other axis stays at 40 throughout, so a depth change can come from the tested
            // axis alone.
            s.player_at(y ? 40 : kMarkerX + c.offsets[f], y ? kMarkerY + c.offsets[f] : 40);
            return true;
        });
        s.run.after_pools([&](u32) { depths.push_back(byte_at(g, kLayerRecord0 + kLayerDepth)); });
        ASSERT_TRUE(s.run.run({{static_cast<u32>(c.offsets.size()), 0}})) << s.run.failure();
        EXPECT_EQ(depths, c.depths);
        // State 1 and still in use after the last crossing: the trigger keeps working instead of
        // going after one switch as the latch does.
        EXPECT_EQ(byte_at(g, rec + kObjState), 1);
        EXPECT_EQ(byte_at(g, rec + kObjInUse), 1);
    }
}

// The camera jumps before frame 2, so the trigger lives through frames 0 and 1 and is freed in the
// third. The spawn byte falls to 0 here, where the one-shot objects leave it at 1.
TEST(StageSettingBehaviour, TheDepthTriggerOffScreenIsFreedWithItsEntryCleared)
{
    GameMachine g;
    MarkerStage s(g);
    s.player_at(40, 40);
    const u32 rec = s.marker(kKindDepth, kLayerDepthTrigger, 0x35);
    s.run.watch(rec, {kFieldInUse});
    s.run.pools_when([&](u32 f) {
        if (f == 2)
            put_camera(g, -1000, 0);
        return true;
    });
    ASSERT_TRUE(s.run.run({{3, 0}})) << s.run.failure();
    EXPECT_EQ(s.run.changes(rec, "in_use"), (Changes{{0, 1}, {2, 0}}));
    EXPECT_EQ(byte_at(g, kMarkerSpawnByte), 0);
}

TEST(StageSettingBehaviour, EveryBlockStartResumes)
{
    // One machine serves all the runs, so whatever a run changes has to be laid again at the start
    // of the next.
    GameMachine g;
    struct Run {
        u8 kind;
        u32 routine;
        u8 param;
        u8 gate;
        u8 mode0, mode1, mode2;
    };
    // The rows are picked for their branches: the latch with its gate shut at first, the scroll
    // set-up with its special parameters, with all modes in place and with layer 2 alone in place,
    // and the depth trigger on both axes.
    const Run runs[] = {
        {kKindLatch, kStatusParamLatch, 3, 1, 0, 0, 0}, {kKindTexture, kTexturePageSelectSet, 2, 0, 0, 0, 0},
        {kKindScroll, kLayerScrollSetup, 1, 0, 0, 0, 0}, {kKindScroll, kLayerScrollSetup, 2, 0, 0, 0, 0},
        {kKindScroll, kLayerScrollSetup, 3, 0, 0, 0, 0}, {kKindScroll, kLayerScrollSetup, 0, 0, 1, 3, 3},
        {kKindScroll, kLayerScrollSetup, 7, 0, 0, 0, 3}, {kKindDepth, kLayerDepthTrigger, 0x35, 0, 0, 0, 0},
        {kKindDepth, kLayerDepthTrigger, 0xB5, 0, 0, 0, 0},
    };
    const auto run = [&](size_t i) {
        const Run& c = runs[i];
        MarkerStage s(g);
        // A trigger freed off screen leaves 0 here, which would carry over into the next run.
        put_byte(g, kMarkerSpawnByte, 1);
        put_byte(g, kStatusGate, c.gate);
        put_byte(g, kGameStatusByte, 0);
        put_byte(g, kTexturePageSelector, 0);
        // A scroll run leaves modes 1 and 3 behind; without this reset a later row would find its
        // layers already set and skip the stores it is meant to reach.
        put_byte(g, kLayerRecord0 + kLayerMode, c.mode0);
        put_byte(g, kLayerRecord1 + kLayerMode, c.mode1);
        put_byte(g, kLayerRecord2 + kLayerMode, c.mode2);
        const u32 rec = s.marker(c.kind, c.routine, c.param);
        s.run.pools_when([&](u32 f) {
            // Both coordinates cross together, from -3 at frame 0 to 3 afterwards, so one script
            // serves the x and the y trigger: the side is recorded first, then crossed at frame 1.
            s.player_at(kMarkerX + (f == 0 ? -3 : 3), kMarkerY + (f == 0 ? -3 : 3));
            if (f == 1)
                put_byte(g, kStatusGate, 0);
            if (f == 2)
                put_camera(g, 0, 4000);
            return true;
        });
        // The outcome goes into the returned text instead of an assertion, so a run that fails
        // also differs from one that succeeds.
        const bool ran = s.run.run({{3, 0}});
        // Undoes the move made at frame 2 before the next run uses the machine.
        put_camera(g, 0, 0);
        return std::to_string(ran) + g.bytes(rec, 64) + g.bytes(kLayerRecord0, 3 * kLayerRecordBytes) +
               g.bytes(kGameStatusByte, 1) + g.bytes(kTexturePageSelector, 1) + g.bytes(kMarkerSpawnByte, 1);
    };
    std::vector<u32> starts;
    for (u32 routine : {kStatusParamLatch, kLayerScrollSetup, kLayerDepthTrigger, kTexturePageSelectSet})
        for (u32 a : resume_rows_of(routine))
            starts.push_back(a);
    // Fixes the count so that an empty or shortened list cannot let the next check pass with
    // little to visit.
    EXPECT_EQ(starts.size(), 5u);
    EXPECT_EQ(check_resumes(g, starts, std::size(runs), run), std::vector<u32>{});
}

} // namespace
} // namespace gametest
