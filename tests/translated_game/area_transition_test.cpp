// The area transition trigger through the behaviours' runner, and the area switch set-up it
// runs: the four directions at their lines (not less than fires), the modes they write, a
// negative coordinate, the free off screen before firing; a whole transition, the first mode
// held while it runs, the scene rebuilt for the area the low four bits name (camera, its
// limits twice, the layers' bytes, the stage's sets, the player's position with its fractions
// kept, the services in their order), the second mode, the release and the free; the set-up
// alone for an area number with bits above its low byte; every block start resumed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/game_records.h"
#include "tests/translated_game/scene_marker_stage.h"
#include "translated_game/stage_animation_addresses.h"

namespace gametest {
namespace {

using namespace game;

constexpr u8 kKindTrigger = 97;

struct TriggerStage : MarkerStage {
    std::vector<std::string> order;  // the stood-in services as they were called

    explicit TriggerStage(GameMachine& machine) : MarkerStage(machine)
    {
        g.put_word(kAreaTriggerStates + 0, kAreaTriggerWatch);
        g.put_word(kAreaTriggerStates + 4, kAreaTriggerSwitch);
        g.put_word(kAreaTriggerStates + 8, kAreaTriggerFinish);
        for (u32 b : {kPlayerByte115, kPlayerByte125, kAreaHoldA, kAreaHoldB, kPlayerRecord + kPlayerHold})
            put_byte(g, b, 0);
        put_byte(g, kEffectRunningByte, 0);
        // `mode_set` starts the mode task: running from then on until the case says.
        run.listen(kEffectStart, "mode", 0, [this](CPUState*) {
            put_byte(g, kEffectRunningByte, 1);
            order.push_back("mode");
        });
        const std::pair<u32, const char*> services[] = {{kPaletteCycleStart, "palette"},
                                                        {kSpawnStatesClear, "clear"},
                                                        {kSpawnScanWindow, "scan"},
                                                        {kTileAnimSetup, "tiles"},
                                                        {kTileLayerSetup, "layers"}};
        for (auto [routine, name] : services)
            run.listen(routine, name, 0, [this, name = name](CPUState*) { order.push_back(name); });
    }
};

struct DirectionCase {
    const char* name;
    u8 param;
    i32 tx, ty, px, py;
    bool fires;
    u8 first, second;
};
const DirectionCase kDirections[] = {
    {"0x00 short of it", 0x00, 1000, 100, 999, 100, false, 19, 8},
    {"0x00 on it", 0x00, 1000, 100, 1000, 100, true, 19, 8},
    {"0x00 negative player x", 0x00, 100, 100, -0x7FF0, 100, false, 19, 8},
    {"0x40 on it", 0x40, 24, 100, 24, 100, true, 9, 18},
    {"0x40 short of it", 0x40, 24, 100, 25, 100, false, 9, 18},
    {"0x80 on it", 0x80, 200, 100, 0, 100, true, 7, 6},
    {"0x80 short of it", 0x80, 200, 100, 0, 101, false, 7, 6},
    {"0xC0 short of it", 0xC0, 200, 100, 0, 99, false, 7, 6},
    {"0xC0 on it", 0xC0, 200, 100, 0, 100, true, 7, 6},
};

TEST(AreaTriggerBehaviour, FiresWhenThePlayerIsNotShortOfItsLine)
{
    for (const DirectionCase& c : kDirections) {
        SCOPED_TRACE(c.name);
        GameMachine g;
        TriggerStage s(g);
        put_camera(g, c.tx - 160, c.ty - 120);
        s.player_at(c.px, c.py);
        const u32 rec = s.marker(kKindTrigger, kAreaTriggerUpdate, c.param | 0x31, c.tx, c.ty);
        ASSERT_TRUE(s.run.frame()) << s.run.failure();
        EXPECT_EQ(byte_at(g, rec + kAreaFirstMode), c.first);
        EXPECT_EQ(byte_at(g, rec + kAreaSecondMode), c.second);
        EXPECT_EQ(byte_at(g, rec + kObjInUse), 1);
        EXPECT_EQ(byte_at(g, rec + kObjState), c.fires ? 1 : 0);
        for (u32 b : {kPlayerByte115, kPlayerByte125, kAreaHoldA, kAreaHoldB, kPlayerRecord + kPlayerHold})
            EXPECT_EQ(byte_at(g, b), c.fires ? 1 : 0) << std::hex << b;
        const std::vector<Heard>& modes = s.run.heard("mode");
        ASSERT_EQ(modes.size(), c.fires ? 1u : 0u);
        if (c.fires) {
            EXPECT_EQ(modes[0].a[0], c.first);
        }
    }
}

TEST(AreaTriggerBehaviour, OffScreenBeforeFiringItIsFreedWithItsEntryCleared)
{
    GameMachine g;
    TriggerStage s(g);
    s.player_at(100, 100);
    const u32 rec = s.marker(kKindTrigger, kAreaTriggerUpdate, 0x00, 600, 100);
    ASSERT_TRUE(s.run.frame()) << s.run.failure();
    EXPECT_EQ(byte_at(g, rec + kObjInUse), 0);
    EXPECT_EQ(byte_at(g, kMarkerSpawnByte), 0);
    EXPECT_TRUE(s.run.heard("mode").empty());
}

// Area 2 of the test's own table (areas 0 and 1 hold other values).
AreaRecord area(u32 n)
{
    return {.entry_count = static_cast<u8>(50 + n), .depth = static_cast<u8>(1 + n), .x_mode = static_cast<u8>(n),
            .layer1 = static_cast<u8>(10 + n), .layer2 = static_cast<u8>(20 + n), .tile_anim_set = static_cast<u8>(30 + n),
            .palette_cycle_set = static_cast<u8>(40 + n), .layer_set = static_cast<u8>(60 + n),
            .player_x = static_cast<u16>(1000 + n), .player_y = static_cast<u16>(200 + n),
            .camera_x = static_cast<u16>(840 + n), .camera_y = static_cast<u16>(80 + n),
            .x_low = static_cast<u16>(800 + n), .x_high = static_cast<u16>(1600 + n),
            .y_second = static_cast<u16>(64 + n), .y_first = static_cast<u16>(96 + n)};
}
void put_areas(GameMachine& g)
{
    for (u32 n = 0; n < 3; ++n)
        g.put_bytes(kAreaTable + kAreaEntryBytes * n, area_record_bytes(area(n)));
}
void expect_area(const GameMachine& g, u32 n)
{
    const AreaRecord a = area(n);
    EXPECT_EQ(byte_at(g, kLayerRecord0 + kLayerDepth), a.depth);
    EXPECT_EQ(byte_at(g, kLayerRecord0 + kLayerMode), a.x_mode);
    EXPECT_EQ(byte_at(g, kLayerRecord1 + kLayerEnable), a.layer1);
    EXPECT_EQ(byte_at(g, kLayerRecord2 + kLayerEnable), a.layer2);
    EXPECT_EQ(byte_at(g, kTileAnimSet), a.tile_anim_set);
    EXPECT_EQ(byte_at(g, kPaletteAnimSet), a.palette_cycle_set);
    EXPECT_EQ(byte_at(g, kLayerSet), a.layer_set);
    EXPECT_EQ(g.half(kPlayerRecord + kObjXPixel), a.player_x);
    EXPECT_EQ(g.half(kPlayerRecord + kObjYPixel), a.player_y);
    EXPECT_EQ(g.half(kPlayerRecord + kObjX), 0x1234) << "the fractions kept";
    EXPECT_EQ(g.half(kPlayerRecord + kObjY), 0x5678);
    EXPECT_EQ(g.half(kCameraX), a.camera_x);
    EXPECT_EQ(g.half(kCameraY), a.camera_y);
    EXPECT_EQ(g.half(kLayerRecord0 + kLayerTargetXMin), a.x_low);
    EXPECT_EQ(g.half(kLayerRecord0 + kLayerXMin), a.x_low);
    EXPECT_EQ(g.half(kLayerRecord0 + kLayerTargetXMax), a.x_high);
    EXPECT_EQ(g.half(kLayerRecord0 + kLayerXMax), a.x_high);
    EXPECT_EQ(g.half(kLayerRecord0 + kLayerTargetYMin), a.y_second);
    EXPECT_EQ(g.half(kLayerRecord0 + kLayerYMin), a.y_second);
    EXPECT_EQ(g.half(kLayerRecord0 + kLayerTargetYMax), a.y_first);
    EXPECT_EQ(g.half(kLayerRecord0 + kLayerYMax), a.y_first);
}

// Direction 0x40 with area bits 0x32 (area 2; bits 5-4 play no part): fired on frame 0, the
// first mode (9) runs to frame 4, the area set up on frame 4 and the second mode (18) started,
// which runs to frame 8; then the release and the free.
TEST(AreaTriggerBehaviour, AWholeTransitionIntoTheNextArea)
{
    GameMachine g;
    TriggerStage s(g);
    put_areas(g);
    put_camera(g, 0, 0);
    s.player_at(100, 150);
    g.put_half(kPlayerRecord + kObjX, 0x1234);
    g.put_half(kPlayerRecord + kObjY, 0x5678);
    const u32 rec = s.marker(kKindTrigger, kAreaTriggerUpdate, 0x40 | 0x32, 120, 150);
    s.run.watch(rec, {kFieldState, kFieldInUse});
    s.run.listen(kPlayerRelease, "release");
    s.run.pools_when([&](u32 f) {
        if (f == 4 || f == 8)
            put_byte(g, kEffectRunningByte, 0);  // the mode has run its course
        return true;
    });
    std::vector<u8> holds;
    s.run.after_pools([&](u32) { holds.push_back(byte_at(g, kAreaHoldA)); });
    ASSERT_TRUE(s.run.run({{10, 0}})) << s.run.failure();
    EXPECT_EQ(s.run.changes(rec, "state"), (Changes{{0, 1}, {4, 2}, {8, 0}}));
    EXPECT_EQ(s.run.changes(rec, "in_use"), (Changes{{0, 1}, {8, 0}}));
    const std::vector<Heard>& modes = s.run.heard("mode");
    ASSERT_EQ(modes.size(), 2u);
    EXPECT_EQ(modes[0].frame, 0u);
    EXPECT_EQ(modes[0].a[0], 9u);
    EXPECT_EQ(modes[1].frame, 4u);
    EXPECT_EQ(modes[1].a[0], 18u);
    ASSERT_EQ(s.run.heard("release").size(), 1u);
    EXPECT_EQ(s.run.heard("release")[0].frame, 8u);
    EXPECT_EQ(holds, (std::vector<u8>{1, 1, 1, 1, 1, 1, 1, 1, 0, 0}));
    for (u32 b : {kPlayerByte115, kPlayerByte125, kAreaHoldA, kAreaHoldB})
        EXPECT_EQ(byte_at(g, b), 0) << std::hex << b;
    EXPECT_EQ(byte_at(g, kMarkerSpawnByte), 0) << "its spawn entry free again";
    expect_area(g, 2);
    const std::vector<std::string> want = {"mode", "palette", "palette", "palette", "palette", "clear",
                                           "scan", "tiles",   "layers",  "mode"};
    EXPECT_EQ(s.order, want);
    const std::vector<Heard> slots = s.run.heard("palette");
    ASSERT_EQ(slots.size(), 4u);
    for (u32 i = 0; i < 4; ++i)
        EXPECT_EQ(slots[i], (Heard{4, {i, i, 0, 0}}));
}

// Called alone: only the low byte of the area number counts.
TEST(AreaTriggerBehaviour, TheSetUpTakesTheAreaFromTheLowByte)
{
    for (u32 a0 : {0u, 1u, 0x102u}) {
        SCOPED_TRACE(a0);
        GameMachine g;
        TriggerStage s(g);
        put_areas(g);
        g.put_half(kPlayerRecord + kObjX, 0x1234);
        g.put_half(kPlayerRecord + kObjY, 0x5678);
        for (u32 callee : {kPaletteCycleStart, kSpawnStatesClear, kSpawnScanWindow, kTileAnimSetup, kTileLayerSetup})
            g.record_calls(callee);
        ASSERT_EQ(g.call(kAreaSwitchSetup, {a0}), End::Returned);
        expect_area(g, a0 & 0xFF);
        EXPECT_EQ(g.calls_of(kPaletteCycleStart).size(), 4u);
        EXPECT_EQ(g.calls_of(kTileLayerSetup).size(), 1u);
        EXPECT_EQ(g.calls_of(kTileLayerSetup)[0].ra, kAreaSwitchAfterLayers);
    }
}

// The set-up in guest cycles, its callees stood in (at no cost) and loads untimed: the first
// half (0x8013349C to 0x80133574; loads: entry bytes 1 to 7 and halfwords 8 to 18), the tail up
// to the slot loop (0x80133574 to 0x801335AC; loads: halfwords 20 and 22), four passes of a
// slot's start and the counter's test (0x801335AC to 0x801335C8), the four calls after them
// and the end (0x801335C8 to 0x801335FC; loads: ra and s0). The calls in order with their
// arguments and return addresses.
TEST(AreaTriggerBehaviour, TheSetUpsSlotPassesCostTheirBlocks)
{
    GameMachine g;
    g.time_loads(false);
    TriggerStage s(g);
    put_areas(g);
    g.put_half(kPlayerRecord + kObjX, 0x1234);
    g.put_half(kPlayerRecord + kObjY, 0x5678);
    std::vector<u32> order;
    for (u32 callee : {kPaletteCycleStart, kSpawnStatesClear, kSpawnScanWindow, kTileAnimSetup, kTileLayerSetup})
        g.record_calls(callee, 0, 0, [&order, callee](CPUState*) { order.push_back(callee); });
    for (u32 area : {0u, 2u}) {
        SCOPED_TRACE(area);
        for (int warm = 0; warm < 2; ++warm) {
            g.forget_calls();
            order.clear();
            ASSERT_EQ(g.call(kAreaSwitchSetup, {area}), End::Returned);
        }
        const u64 want = instructions_of({{kAreaSwitchSetup, kAreaSwitchSetupTail}}) - 13 +
                         instructions_of({{kAreaSwitchSetupTail, 0x801335AC}}) - 2 +
                         kPaletteSwitchSlots * instructions_of({{0x801335AC, 0x801335C8}}) +
                         instructions_of({{0x801335C8, 0x801335FC}}) - 2;
        EXPECT_EQ(g.cycles(), want);
        expect_area(g, area);
        EXPECT_EQ(order,
                  (std::vector<u32>{kPaletteCycleStart, kPaletteCycleStart, kPaletteCycleStart, kPaletteCycleStart,
                                    kSpawnStatesClear, kSpawnScanWindow, kTileAnimSetup, kTileLayerSetup}));
        const auto& slots = g.calls_of(kPaletteCycleStart);
        ASSERT_EQ(slots.size(), 4u);
        for (u32 i = 0; i < 4; ++i) {
            EXPECT_EQ(slots[i].a[0], i);
            EXPECT_EQ(slots[i].a[1], i);
            EXPECT_EQ(slots[i].ra, kAreaSwitchAfterSlot);
        }
        EXPECT_EQ(g.calls_of(kSpawnStatesClear)[0].ra, kAreaSwitchAfterClear);
        EXPECT_EQ(g.calls_of(kSpawnScanWindow)[0].ra, kAreaSwitchAfterScan);
        EXPECT_EQ(g.calls_of(kTileAnimSetup)[0].ra, kAreaSwitchAfterTileAnim);
        EXPECT_EQ(g.r[29], kStack) << "the frame released";
    }
}

TEST(AreaTriggerBehaviour, EveryBlockStartResumes)
{
    GameMachine g;
    const size_t n = std::size(kDirections);
    const auto run = [&](size_t i) {
        TriggerStage s(g);
        put_areas(g);
        put_byte(g, kMarkerSpawnByte, 1);
        u32 rec = 0;
        bool ran = false;
        if (i < n) {
            const DirectionCase& c = kDirections[i];
            put_camera(g, c.tx - 160, c.ty - 120);
            s.player_at(c.px, c.py);
            rec = s.marker(kKindTrigger, kAreaTriggerUpdate, c.param | 0x01, c.tx, c.ty);
            ran = s.run.run({{1, 0}});
        } else if (i == n) {
            put_camera(g, 0, 0);
            s.player_at(100, 150);
            rec = s.marker(kKindTrigger, kAreaTriggerUpdate, 0x42, 120, 150);
            s.run.pools_when([&](u32 f) {
                if (f == 2 || f == 4)
                    put_byte(g, kEffectRunningByte, 0);
                return true;
            });
            ran = s.run.run({{6, 0}});
        } else {
            s.player_at(100, 100);
            rec = s.marker(kKindTrigger, kAreaTriggerUpdate, 0x00, 600, 100);
            ran = s.run.run({{1, 0}});
        }
        std::string calls;
        for (const std::string& name : s.order)
            calls += name + " ";
        return std::to_string(ran) + g.bytes(rec, 64) + g.bytes(kLayerRecord0, 3 * kLayerRecordBytes) +
               g.bytes(kPlayerRecord, 0xA8) + g.bytes(kStageVars, 12) + g.bytes(kAreaHoldB, 2) + calls;
    };
    std::vector<u32> starts;
    for (u32 routine : {kAreaTriggerUpdate, kAreaTriggerWatch, kAreaTriggerSwitchBody, kAreaTriggerFinish,
                        kAreaSwitchSetupTail})
        for (u32 a : resume_rows_of(routine))
            starts.push_back(a);
    EXPECT_EQ(starts.size(), 14u);
    EXPECT_EQ(check_resumes(g, starts, n + 2, run), std::vector<u32>{});
}

} // namespace
} // namespace gametest
