// The door-zone controller's routines one by one, the callees stood in by recording doubles:
// its dispatchers, the zone watch at the zones' edges, the entering and its countdown, the
// room's build and the stage's rebuild from a zone entry, the waits of the room and the return,
// the entering effect, the room file's load and poll, a path's cycles and its resume points.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "tests/translated_game/game_records.h"
#include "tests/translated_game/object_fixtures.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/cd_request_addresses.h"
#include "translated_game/controller_object_addresses.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/player_addresses.h"
#include "translated_game/renderer_addresses.h"
#include "translated_game/spawn_addresses.h"
#include "translated_game/stage_animation_addresses.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u32 kV0 = 2;
// Record 5 of its pool, clear of record 9, which the effect test uses for the spawned effect.
const u32 kController = record_of(kPoolFx, 5);
constexpr u32 kAreaBytes = kStageVars + kStageTileAnimSet;

using Zone = ZoneEntry;

// Zone i: doors 200 pixels apart, each with its own room numbers.
Zone zone_of(u32 i)
{
    // Most fields depend on i, so a routine that reads another zone's entry gives a wrong number.
    // With doors 200 pixels apart and a zone reaching 23 pixels to each side, no two of these
    // zones can hold the player at once; the test of two such zones moves one on purpose.
    const i16 n = static_cast<i16>(i);
    return Zone{static_cast<i16>(300 + 200 * n), static_cast<i16>(400 + 8 * n), static_cast<u8>(2 + n), static_cast<u8>(i & 1),
                static_cast<u8>(1 + (i & 1)), static_cast<u8>(i & 2), {static_cast<u8>(1 + n), static_cast<u8>(2 + n), static_cast<u8>(3 + n)},
                static_cast<i16>(40 + n), static_cast<i16>(150 + n), static_cast<i16>(-16 - n), static_cast<i16>(2048 + n),
                static_cast<i16>(100 + n), static_cast<i16>(-200 - n), static_cast<i16>(3000 + n), static_cast<i16>(-4000 - n),
                static_cast<u8>(60 + n), static_cast<u8>(90 + n), static_cast<i16>(1000 + 10 * n)};
}

u32 zone_entry(u32 i)
{
    return kZoneTable + kZoneEntryBytes * i;
}

// The machine gives halves as unsigned, while room and camera positions can be negative; without
// the cast, -16 would read back as 65520.
i16 half_at(const GameMachine& g, u32 address)
{
    return static_cast<i16>(g.half(address));
}

// The game's data the controller reads, its record and the player, the callees that belong to
// other areas stood in.
struct Rig {
    GameMachine g;
    std::vector<Zone> zones;

    Rig()
    {
        g.put_bytes(kDoorStateTable, door_zone_tables_bytes());
        for (u32 i = 0; i < kZoneCount; ++i) {
            zones.push_back(zone_of(i));
            g.put_bytes(zone_entry(i), zone_entry_bytes(zones.back()));
            // Zone i is tied to bit i of the flag byte. The zones run from 0 to 7, so one byte
            // holds them all, and 0xFF means every door is done.
            put_byte(g, kZoneBitTable + i, static_cast<u8>(1u << i));
        }
        // Everything but the in-use and kind bytes starts at zero, so state, sub-state, step, zone
        // index and zone entry are 0 until a test sets them.
        g.put_bytes(kController, std::string(64, '\0'));
        put_byte(g, kController + kObjInUse, 1);
        put_byte(g, kController + kObjKind, kKindDoorZone);
        g.put_bytes(kPlayerRecord, std::string(kPlayerRecordBytes, '\0'));
        put_byte(g, kPlayerRecord + kObjInUse, 1);
        // Two bits are set so that a test can tell clearing bit 0, which leaves 0x40, from
        // clearing the whole byte.
        put_byte(g, kPlayerRecord + kObjFlip, 0x41);
        // These callees are recorded and not run, so a test sees their arguments and order without
        // needing the data they would read.
        for (u32 callee : {kPlayerForceState, kStageListApplyOrigin, kSfxPlayPanned, kEffectStart, kCdRequestStart,
                           kFadeSetAll, kFadeReset, kPaletteCycleStart, kTileAnimSetup, kTileLayerSetup,
                           kSpawnScanWindow, kBgmRequest, kPlayerRelease})
            g.record_calls(callee);
        // The 2 asks for two stack words to be kept as well: this callee is called with six
        // arguments, and the last two travel on the stack.
        g.record_calls(kLinkedEffectSpawn, 2);
        // By default the room's file is not in yet. A test that needs it calls cd_done(1) later,
        // and the newer double replaces this one.
        cd_done(0);
    }
    void cd_done(u32 v0) { g.record_calls(kCdRequestDone, 0, v0); }
    void set(u32 field, u8 v) { put_byte(g, kController + field, v); }
    u8 at(u32 field) const { return byte_at(g, kController + field); }
    void player_at(i16 x, i16 y)
    {
        g.put_half(kPlayerRecord + kObjXPixel, static_cast<u16>(x));
        g.put_half(kPlayerRecord + kObjYPixel, static_cast<u16>(y));
    }
    void call(u32 routine)
    {
        // Earlier calls are dropped first, so the counts and arguments a test reads belong to this
        // one call of the routine.
        g.forget_calls();
        // A failing ASSERT leaves this helper and not the test, which then goes on with its own
        // checks.
        ASSERT_EQ(g.call(routine, {kController}), End::Returned);
    }
    // state, sub-state, step
    std::array<u8, 3> states() const { return {at(kObjState), at(kObjSubState), at(kObjByte3)}; }
    // The three holds of the player come first, then the cycle lock, the start lock and the exit
    // request; the arrays it is compared with depend on that order.
    std::array<u8, 6> holds_and_locks() const
    {
        return {byte_at(g, kPlayerRecord + kPlayerHoldA), byte_at(g, kPlayerRecord + kPlayerHoldB),
                byte_at(g, kPlayerRecord + kPlayerHoldC), byte_at(g, kVariantCycleLock), byte_at(g, kStartLock),
                byte_at(g, kExitRequest)};
    }
    // a0 of each call, for callees that take one argument.
    std::vector<u32> a0_of(u32 callee) const
    {
        std::vector<u32> out;
        for (const auto& c : g.calls_of(callee))
            out.push_back(c.a[0]);
        return out;
    }
    // Only the first two arguments of each call, in the order of the calls. The tests that care
    // about further arguments read the recorded call itself.
    std::vector<std::array<u32, 2>> args_of(u32 callee) const
    {
        std::vector<std::array<u32, 2>> out;
        for (const auto& c : g.calls_of(callee))
            out.push_back({c.a[0], c.a[1]});
        return out;
    }
};

using Args = std::vector<std::array<u32, 2>>;
// All six bytes set, as finding a zone leaves them, and all six clear, as the end of the return
// does.
constexpr std::array<u8, 6> kHeld{1, 1, 1, 1, 1, 1}, kFree{0, 0, 0, 0, 0, 0};

TEST(DoorZoneController, DispatchersCallTheHandlerOfTheirByte)
{
    struct Case {
        u32 dispatcher, field;
        // Indexed by the value of the byte: entry n is the routine expected for n.
        std::vector<u32> handlers;
    };
    const Case cases[] = {
        {kDoorZoneRun, kObjState, {kDoorZoneStart, kDoorZoneState1, kDoorRoomInRun, kDoorRoomRun, kDoorReturnRun}},
        {kDoorRoomInRun, kObjSubState, {kDoorRoomBlackout, kDoorRoomBuild, kDoorRoomOpened}},
        {kDoorReturnRun, kObjSubState, {kDoorReturn, kDoorReturnDone}},
        {kDoorRoomRun, kObjSubState, {kDoorRoomWait, kDoorRoomObjectWait, kDoorRoomLeave}},
        // State 1 tests its sub-state for 0 alone: 1 and 7 both enter.
        {kDoorZoneState1, kObjSubState, {kDoorZoneWatch, kDoorZoneEnter}},
    };
    for (const Case& c : cases)
        for (u32 value = 0; value < c.handlers.size() + (c.dispatcher == kDoorZoneState1 ? 1 : 0); ++value) {
            // A new machine for each value, because some routines are a dispatcher in one row and
            // a handler in another. A double left over from the first row would stand in for the
            // very routine the second row wants to run.
            Rig rig;
            for (u32 h : c.handlers)
                rig.g.record_calls(h);
            // State 1 gets a third round with the byte at 7 where other dispatchers would see 2.
            const u8 byte = static_cast<u8>(value == 2 && c.dispatcher == kDoorZoneState1 ? 7 : value);
            rig.set(c.field, byte);
            const std::string before = rig.g.bytes(kController, 64);
            rig.call(c.dispatcher);
            // For the extra round of state 1 this gives min(2, 1) = 1, so 7 is expected to reach
            // the same handler as 1.
            const u32 chosen = std::min<u32>(value, static_cast<u32>(c.handlers.size()) - 1);
            for (u32 i = 0; i < c.handlers.size(); ++i) {
                const auto& calls = rig.g.calls_of(c.handlers[i]);
                ASSERT_EQ(calls.size(), i == chosen ? 1u : 0u) << std::hex << c.dispatcher << " " << int(byte);
                if (i == chosen) {
                    EXPECT_EQ(calls[0].a[0], kController);
                }
            }
            // With its handlers stood in, a dispatcher has no business writing the record; any
            // change of state comes from the handlers.
            EXPECT_EQ(rig.g.bytes(kController, 64), before);
        }
}

TEST(DoorZoneController, StateZeroDrawsTheDoneDoorsInZoneOrder)
{
    // None, all, zones 0 and 2, and zone 7 alone, so both ends of the byte are covered.
    const u8 flags[] = {0x00, 0xFF, 0x05, 0x80};
    for (u8 f : flags) {
        Rig rig;
        put_byte(rig.g, kKindFlagBits, f);
        // The 9 and 3 must come through unchanged: this step moves the state from 0 to 1 and
        // leaves the other two bytes alone.
        rig.set(kObjSubState, 9);
        rig.set(kObjByte3, 3);
        rig.call(kDoorZoneStart);
        std::vector<u32> expected;
        for (u32 i = 0; i < kZoneCount; ++i)
            if (f & (1u << i))
                expected.push_back(rig.zones[i].done_list);
        EXPECT_EQ(rig.a0_of(kStageListApplyOrigin), expected) << int(f);
        EXPECT_EQ(rig.states(), (std::array<u8, 3>{1, 9, 3})) << int(f);
    }
}

TEST(DoorZoneController, TheZoneWatchTakesTheFirstZoneThatHoldsThePlayer)
{
    const Zone z0 = zone_of(0), z1 = zone_of(1);
    struct Case {
        const char* name;
        i16 x, y;
        // The flag byte with the done zones' bits. A done zone is passed over: 0x02 hides zone 1,
        // while 0xFD hides all the others and leaves it open.
        u8 done;
        int zone;  // -1: none
    };
    // The rows sit on both sides of each edge. Sideways a zone holds the player up to 23 pixels
    // from the door and not at 24; downwards it runs from top to top + 47, so 48 lines.
    const Case cases[] = {
        {"23 left", static_cast<i16>(z0.door_x - 23), z0.top, 0, 0},
        {"23 right", static_cast<i16>(z0.door_x + 23), static_cast<i16>(z0.top + 47), 0, 0},
        {"24 left", static_cast<i16>(z0.door_x - 24), z0.top, 0, -1},
        {"24 right", static_cast<i16>(z0.door_x + 24), z0.top, 0, -1},
        {"above the top", z0.door_x, static_cast<i16>(z0.top - 1), 0, -1},
        {"top + 48", z0.door_x, static_cast<i16>(z0.top + 48), 0, -1},
        {"zone 1", z1.door_x, static_cast<i16>(z1.top + 10), 0, 1},
        {"zone 1 done", z1.door_x, static_cast<i16>(z1.top + 10), 0x02, -1},
        {"zone 1, others done", z1.door_x, static_cast<i16>(z1.top + 10), 0xFD, 1},
        {"the last zone", zone_of(7).door_x, zone_of(7).top, 0, 7},
        {"far off", -30000, -30000, 0, -1},
    };
    for (const Case& c : cases) {
        Rig rig;
        put_byte(rig.g, kKindFlagBits, c.done);
        rig.player_at(c.x, c.y);
        rig.call(kDoorZoneWatch);
        if (c.zone < 0) {
            // Without a zone the watch must leave no trace: no entry stored, no hold or lock set,
            // the player not moved.
            EXPECT_EQ(rig.states(), (std::array<u8, 3>{0, 0, 0})) << c.name;
            EXPECT_EQ(rig.g.word(kController + kDoorZoneEntry), 0u) << c.name;
            EXPECT_EQ(rig.holds_and_locks(), kFree) << c.name;
            EXPECT_TRUE(rig.g.calls_of(kPlayerForceState).empty()) << c.name;
            continue;
        }
        // Later steps find the zone through this stored address, and its bit in the flag byte
        // through the index, so both have to be written here.
        EXPECT_EQ(rig.g.word(kController + kDoorZoneEntry), zone_entry(c.zone)) << c.name;
        EXPECT_EQ(rig.at(kDoorZoneIndex), c.zone) << c.name;
        EXPECT_EQ(rig.states(), (std::array<u8, 3>{0, 1, 0})) << c.name;
        EXPECT_EQ(rig.holds_and_locks(), kHeld) << c.name;
        // The player is sent to the door's x, and the flip passed along is the one he already had.
        EXPECT_EQ(rig.args_of(kPlayerForceState), (Args{{static_cast<u32>(rig.zones[c.zone].door_x), 0x41}})) << c.name;
    }
    // Two zones that both hold the player: the lower index.
    Rig rig;
    // Doors at x and x + 10 with the same top, and the player at x + 5: he is 5 pixels from each,
    // so only the order of the search decides.
    Zone twin = zone_of(1);
    twin.door_x = z0.door_x + 10;
    twin.top = z0.top;
    rig.g.put_bytes(zone_entry(1), zone_entry_bytes(twin));
    rig.player_at(static_cast<i16>(z0.door_x + 5), static_cast<i16>(z0.top + 5));
    rig.call(kDoorZoneWatch);
    EXPECT_EQ(rig.at(kDoorZoneIndex), 0);
}

TEST(DoorZoneController, EnteringWaitsForTheArrivalThenThirtyFrames)
{
    Rig rig;
    rig.set(kObjState, 1);
    rig.set(kObjSubState, 1);
    rig.g.put_word(kController + kDoorZoneEntry, zone_entry(3));
    put_byte(rig.g, kPlayerRecord + kObjVisible, 1);
    // Arrival means exactly 1. A value of 2 has to wait just like 0, which a plain test for
    // non-zero would get wrong.
    for (u8 arrived : {0, 2}) {
        put_byte(rig.g, kPlayerRecord + kPlayerArrived, arrived);
        rig.call(kDoorZoneEnter);
        EXPECT_EQ(rig.states(), (std::array<u8, 3>{1, 1, 0}));
        EXPECT_EQ(byte_at(rig.g, kPlayerRecord + kObjVisible), 1);
        EXPECT_TRUE(rig.g.calls_of(kSfxPlayPanned).empty());
    }
    put_byte(rig.g, kPlayerRecord + kPlayerArrived, 1);
    rig.call(kDoorZoneEnter);
    EXPECT_EQ(byte_at(rig.g, kPlayerRecord + kObjVisible), 0);
    EXPECT_EQ(rig.args_of(kLinkedEffectSpawn), (Args{{kController, kController}}));
    EXPECT_EQ(rig.args_of(kSfxPlayPanned), (Args{{kPlayerRecord, kDoorEnterSound}}));
    EXPECT_EQ(rig.states(), (std::array<u8, 3>{1, 1, 1}));
    // The call that sees the arrival sets the countdown and does not lower it, so the closing
    // takes 30 further calls.
    EXPECT_EQ(rig.at(kDoorCountdown), 30);
    // The closing transition on the 30th frame after the arrival.
    for (int frame = 1; frame < 30; ++frame) {
        rig.call(kDoorZoneEnter);
        ASSERT_TRUE(rig.g.calls_of(kEffectStart).empty()) << frame;
        ASSERT_EQ(rig.at(kDoorCountdown), 30 - frame);
    }
    rig.call(kDoorZoneEnter);
    EXPECT_EQ(rig.a0_of(kEffectStart), std::vector<u32>{kModeClosing});
    // The room's file is asked for on the same frame as the closing transition starts, so it can
    // load while the screen closes.
    EXPECT_EQ(rig.a0_of(kCdRequestStart), std::vector<u32>{rig.zones[3].cd_file});
    EXPECT_EQ(rig.states(), (std::array<u8, 3>{2, 0, 0}));
    // The request needs to know where its chunks and images go, so both targets must be set by the
    // time the load starts.
    EXPECT_EQ(rig.g.word(kCdCopyTargets), kTitleChunkTable);
    EXPECT_EQ(rig.g.word(kCdImageTargets), kTitleChunkParams);
}

TEST(DoorZoneController, TheEnteringEffectTakesThePlayersPosition)
{
    const u32 effect = record_of(kPoolFx, 9);
    // The second round has the spawn give 0, as when there is no record to be had. The routine
    // must then write nothing, which the copy of the whole pool checks.
    for (u32 v0 : {effect, 0u}) {
        Rig rig;
        // Filled with 0x77 so that a field the routine does not write can be told from one it sets
        // to 0.
        rig.g.put_bytes(effect, std::string(64, '\x77'));
        // Whole 32-bit positions with a fraction in the low half. Copying the pixel half alone
        // would lose 0x4567 and 0x8001.
        rig.g.put_word(kPlayerRecord + kObjX, 0x01234567);
        rig.g.put_word(kPlayerRecord + kObjY, 0xFEDC8001);
        rig.g.record_calls(kLinkedEffectSpawn, 2, v0);
        const std::string before = rig.g.bytes(kPoolFx.base, kPoolFx.records * 64);
        // Called directly because the routine takes a second argument, the flip for the effect,
        // which the rig's own call does not pass.
        ASSERT_EQ(rig.g.call(kDoorEffectPlace, {kController, 0xC1}), End::Returned);
        const auto& calls = rig.g.calls_of(kLinkedEffectSpawn);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ((std::array<u32, 4>{calls[0].a[0], calls[0].a[1], calls[0].a[2], calls[0].a[3]}),
                  (std::array<u32, 4>{kController, kController, 0, 0}));
        EXPECT_EQ(calls[0].stack, (std::vector<u32>{0, 1}));
        if (v0 == 0) {
            EXPECT_EQ(rig.g.bytes(kPoolFx.base, kPoolFx.records * 64), before);
            continue;
        }
        // Built from the same filler, then changed at just the fields the routine may write;
        // comparing all 64 bytes also catches a stray write.
        std::string expected(64, '\x77');
        expected[kObjAnimBank] = static_cast<char>(145);
        expected[kObjMapContact] = 9;
        expected[kObjParam] = 0;
        expected[kObjDrawLayer] = 5;
        expected[kObjFlip] = static_cast<char>(0xC1);
        const std::string x = rig.g.bytes(kPlayerRecord + kObjX, 4), y = rig.g.bytes(kPlayerRecord + kObjY, 4);
        expected.replace(kObjX, 4, x);
        expected.replace(kObjY, 4, y);
        EXPECT_EQ(rig.g.bytes(effect, 64), expected);
    }
}

TEST(DoorZoneController, TheRoomFileIsLoadedAndPolled)
{
    // The result must be exactly 0 or 1. 7 shows that other values are turned into 1, and
    // 0x80000000 that the whole word is tested and not its low byte.
    for (u32 done : {0u, 1u, 7u, 0x80000000u}) {
        Rig rig;
        rig.cd_done(done);
        // The four arguments are given so that they can be found again at the poll: the routine
        // must pass them on untouched.
        ASSERT_EQ(rig.g.call(kDoorRoomLoaded, {0x11, 0x22, 0x33, 0x44}), End::Returned);
        EXPECT_EQ(rig.g.r[kV0], done != 0 ? 1u : 0u) << done;
        const auto& calls = rig.g.calls_of(kCdRequestDone);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ((std::array<u32, 4>{calls[0].a[0], calls[0].a[1], calls[0].a[2], calls[0].a[3]}),
                  (std::array<u32, 4>{0x11, 0x22, 0x33, 0x44}));
    }
}

// The path that finds the file in, loads untimed: the routine's nine instructions less the load
// of ra, and nothing of the double's.
TEST(DoorZoneController, TheFilePollCostsItsBlocks)
{
    Rig rig;
    rig.cd_done(1);
    // Load delays are left out, so the count depends on the number of instructions alone.
    rig.g.time_loads(false);
    // Run twice because the processor has an instruction cache, and the first pass can cost extra
    // to fill it.
    for (int warm = 0; warm < 2; ++warm)
        ASSERT_EQ(rig.g.call(kDoorRoomLoaded), End::Returned);
    EXPECT_EQ(rig.g.cycles(), instructions_of({{kDoorRoomLoaded, 0x801348E4}}) - 1);
}

TEST(DoorZoneController, TheBlackoutWaitsForTheTransitionAndSavesTheDisplays)
{
    // First with the transition still running, where the displays must stay as they are, then with
    // it over.
    for (u8 running : {1, 0}) {
        Rig rig;
        rig.set(kObjState, 2);
        put_byte(rig.g, kModeTaskRunning, running);
        for (u32 layer : {kLayerRecord0, kLayerRecord1, kLayerRecord2})
            put_byte(rig.g, layer + kLayerEnable, 1);
        // Two different values, so that saving the displays into each other's place would be
        // noticed.
        put_byte(rig.g, kStatusDisplayB, 0x3C);
        put_byte(rig.g, kStatusDisplayA, 0xA5);
        rig.call(kDoorRoomBlackout);
        // The file is polled in both rounds: the load has to be kept going while the transition is
        // still running.
        EXPECT_EQ(rig.g.calls_of(kCdRequestDone).size(), 1u);
        const u8 left = running ? 1 : 0;
        for (u32 layer : {kLayerRecord0, kLayerRecord1, kLayerRecord2})
            EXPECT_EQ(byte_at(rig.g, layer + kLayerEnable), left);
        EXPECT_EQ(byte_at(rig.g, kStatusDisplayB), running ? 0x3C : 0);
        EXPECT_EQ(byte_at(rig.g, kStatusDisplayA), running ? 0xA5 : 0);
        // The displays are blanked just after this copy is made. The room's build puts the values
        // back from here, so saving has to come before clearing.
        EXPECT_EQ(rig.at(kDoorSavedDisplayB), running ? 0 : 0x3C);
        EXPECT_EQ(rig.at(kDoorSavedDisplayA), running ? 0 : 0xA5);
        // No fade may start while the transition runs. Afterwards there is one call, with 0 and
        // -32, the latter as a 32-bit word.
        EXPECT_EQ(rig.args_of(kFadeSetAll), running ? Args{} : (Args{{0, static_cast<u32>(-32)}}));
        EXPECT_EQ(rig.states(), (std::array<u8, 3>{2, static_cast<u8>(running ? 0 : 1), 0}));
    }
}

// What the room's build leaves of the zone entry: layers, area, player, camera and limits.
void expect_room_of(const Rig& rig, const Zone& z, u8 saved_b, u8 saved_a)
{
    const GameMachine& g = rig.g;
    EXPECT_EQ(byte_at(g, kLayerRecord0 + kLayerEnable), 1);
    EXPECT_EQ(byte_at(g, kLayerRecord0 + kLayerDepth), z.depth);
    EXPECT_EQ(byte_at(g, kLayerRecord0 + kLayerMode), z.x_mode);
    EXPECT_EQ(byte_at(g, kLayerRecord1 + kLayerEnable), z.layer1);
    EXPECT_EQ(byte_at(g, kLayerRecord2 + kLayerEnable), z.layer2);
    for (u32 i = 0; i < 3; ++i)
        EXPECT_EQ(byte_at(g, kAreaBytes + i), z.area[i]);
    EXPECT_EQ(half_at(g, kPlayerRecord + kObjXPixel), z.room_x);
    EXPECT_EQ(half_at(g, kPlayerRecord + kObjYPixel), z.room_y);
    EXPECT_EQ(half_at(g, kLayerRecord0 + kLayerX), z.camera_x);
    EXPECT_EQ(half_at(g, kLayerRecord0 + kLayerY), z.camera_y);
    // Each limit of the zone is expected in two fields 8 bytes apart, 18 and 26 for instance.
    // Setting one and not the other would leave the layer with two different limits.
    const std::pair<u32, i16> limits[] = {{20, z.limit20}, {28, z.limit20}, {18, z.limit18}, {26, z.limit18},
                                          {24, z.limit24}, {32, z.limit24}, {22, z.limit22}, {30, z.limit22}};
    for (const auto& [field, v] : limits)
        EXPECT_EQ(half_at(g, kLayerRecord0 + field), v) << field;
    EXPECT_EQ(byte_at(g, kStatusDisplayB), saved_b);
    EXPECT_EQ(byte_at(g, kStatusDisplayA), saved_a);
    // The entering step hid the player, so the build has to show him again in the room.
    EXPECT_EQ(byte_at(g, kPlayerRecord + kObjVisible), 1);
    // Stays at 1 until the opening transition is over; the step after the build clears it.
    EXPECT_EQ(byte_at(g, kTransitionHold), 1);
}

TEST(DoorZoneController, TheRoomIsBuiltOnceItsFileIsIn)
{
    Rig rig;
    rig.set(kObjState, 2);
    rig.set(kObjSubState, 1);
    // Stands for what the blackout saved; the build must bring back 0x11 to display B and 0x22 to
    // display A.
    rig.set(kDoorSavedDisplayB, 0x11);
    rig.set(kDoorSavedDisplayA, 0x22);
    rig.g.put_word(kController + kDoorZoneEntry, zone_entry(5));
    // The low halves are the fractions, 0xABCD and 0xDCBA. The build must replace the pixel halves
    // alone.
    rig.g.put_word(kPlayerRecord + kObjX, 0x1234ABCD);
    rig.g.put_word(kPlayerRecord + kObjY, 0x5678DCBA);
    const std::string layers = rig.g.bytes(kLayerRecord0, 3 * kLayerRecordBytes);
    rig.call(kDoorRoomBuild);
    // While the file is missing, the build may not touch the layers or move on: it is called again
    // each frame until the poll says yes.
    EXPECT_EQ(rig.g.bytes(kLayerRecord0, 3 * kLayerRecordBytes), layers);
    EXPECT_EQ(rig.states(), (std::array<u8, 3>{2, 1, 0}));
    EXPECT_TRUE(rig.g.calls_of(kEffectStart).empty());

    rig.cd_done(1);
    rig.call(kDoorRoomBuild);
    expect_room_of(rig, rig.zones[5], 0x11, 0x22);
    // The fractions of the position stay.
    EXPECT_EQ(rig.g.half(kPlayerRecord + kObjX), 0xABCD);
    EXPECT_EQ(rig.g.half(kPlayerRecord + kObjY), 0xDCBA);
    EXPECT_EQ(rig.args_of(kPaletteCycleStart), (Args{{0, 0}, {1, 1}, {2, 2}, {3, 3}}));
    EXPECT_EQ(rig.a0_of(kEffectStart), std::vector<u32>{kModeOpening});
    // The order matters as well as the calls: fade, palettes, tiles and spawns are all set up
    // before the opening transition, which starts to show the room.
    EXPECT_EQ(rig.g.m.sequence_of({kFadeReset, kPaletteCycleStart, kTileAnimSetup, kTileLayerSetup, kSpawnScanWindow,
                                   kEffectStart}),
              (std::vector<u32>{kFadeReset, kPaletteCycleStart, kPaletteCycleStart, kPaletteCycleStart,
                                kPaletteCycleStart, kTileAnimSetup, kTileLayerSetup, kSpawnScanWindow, kEffectStart}));
    EXPECT_EQ(rig.states(), (std::array<u8, 3>{2, 2, 0}));
}

TEST(DoorZoneController, TheOpenedRoomLetsThePlayerFaceRight)
{
    for (u8 running : {1, 0}) {
        Rig rig;
        rig.set(kObjState, 2);
        rig.set(kObjSubState, 2);
        // A leftover value that has to be 0 once the room is open; it must stay out of the room's
        // own steps.
        rig.set(kObjByte4, 6);
        put_byte(rig.g, kModeTaskRunning, running);
        put_byte(rig.g, kTransitionHold, 1);
        for (u32 f : {kPlayerHoldA, kPlayerHoldB, kPlayerHoldC})
            put_byte(rig.g, kPlayerRecord + f, 1);
        // A negative x checks that the position is passed sign-extended: -77 must arrive as
        // 0xFFFFFFB3 and not as 0xFFB3.
        rig.player_at(-77, 10);
        rig.call(kDoorRoomOpened);
        if (running) {
            EXPECT_EQ(rig.states(), (std::array<u8, 3>{2, 2, 0}));
            EXPECT_EQ(byte_at(rig.g, kTransitionHold), 1);
            EXPECT_EQ(byte_at(rig.g, kPlayerRecord + kObjFlip), 0x41);
            EXPECT_TRUE(rig.g.calls_of(kPlayerForceState).empty());
            continue;
        }
        EXPECT_EQ(byte_at(rig.g, kTransitionHold), 0);
        for (u32 f : {kPlayerHoldA, kPlayerHoldB, kPlayerHoldC})
            EXPECT_EQ(byte_at(rig.g, kPlayerRecord + f), 0);
        // Bit 0 goes and bit 0x40 stays. The call checked next must already carry the new value,
        // 0x40.
        EXPECT_EQ(byte_at(rig.g, kPlayerRecord + kObjFlip), 0x40);
        EXPECT_EQ(rig.args_of(kPlayerForceState), (Args{{static_cast<u32>(-77), 0x40}}));
        EXPECT_EQ(rig.states(), (std::array<u8, 3>{3, 0, 0}));
        EXPECT_EQ(rig.at(kObjByte4), 0);
    }
}

TEST(DoorZoneController, TheRoomWaitsForItsBitAndPicksTheLastMarkedObject)
{
    // An object laid in the pool for a case: its record number, its kind and its mark. Objects of
    // kind 0 count for the room, and a mark of exactly 1 makes one the choice.
    struct P4 {
        u32 index;
        u8 kind, mark;
    };
    struct Case {
        const char* name;
        u8 done;
        std::vector<P4> objects;
        std::array<u8, 3> after;
        int chosen;  // -1 none
        bool walks;
    };
    // The controller's zone is 3, so its bit is 0x08 and 0xF7 is every bit but that one. With the
    // bit set there are three ways on: no object of kind 0 sends the player off at once, a marked
    // one is stored and waited for, and unmarked ones keep the room waiting. In the fourth row
    // record 6 wins over 1 for being later, and record 7 does not count, its kind being 9.
    const Case cases[] = {
        {"bit clear", 0xF7, {{2, 0, 1}}, {3, 0, 0}, -1, false},
        {"no room object", 0x08, {{2, 5, 1}}, {3, 2, 0}, -1, true},
        {"none marked", 0x08, {{1, 0, 0}, {4, 0, 2}}, {3, 0, 0}, -1, false},
        {"the later of two", 0x08, {{1, 0, 1}, {3, 0, 0}, {6, 0, 1}, {7, 9, 1}}, {3, 1, 0}, 6, false},
        {"the first record", 0xFF, {{0, 0, 1}}, {3, 1, 0}, 0, false},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.set(kObjState, 3);
        rig.set(kDoorZoneIndex, 3);
        put_byte(rig.g, kKindFlagBits, c.done);
        for (const P4& o : c.objects) {
            const u32 rec = record_of(kPoolP4, o.index);
            put_byte(rig.g, rec + kObjInUse, 1);
            put_byte(rig.g, rec + kObjKind, o.kind);
            put_byte(rig.g, rec + kObjParam, o.mark);
        }
        rig.player_at(123, 45);
        rig.call(kDoorRoomWait);
        EXPECT_EQ(rig.states(), c.after) << c.name;
        // Zero unless an object was chosen. The next step reads this address to see whether the
        // object's record is free, so it must be the record itself and not its number.
        EXPECT_EQ(rig.g.word(kController + kDoorRoomObject), c.chosen < 0 ? 0u : record_of(kPoolP4, c.chosen)) << c.name;
        EXPECT_EQ(rig.args_of(kPlayerForceState), c.walks ? (Args{{123, 0x41}}) : Args{}) << c.name;
    }
}

TEST(DoorZoneController, TheRoomEndsWhenThePlayerIsGone)
{
    struct Case {
        u8 player_in_use, done, after;
        bool freed;
    };
    // Zone 3's bit is 0x08. With the player gone it is taken out, 0x0F to 0x07, so the door is
    // open again; in 0xF0 it was clear already and must not be flipped on.
    const Case cases[] = {{1, 0x0F, 0x0F, false}, {0, 0x0F, 0x07, true}, {0, 0xF0, 0xF0, true}};
    for (const Case& c : cases) {
        Rig rig;
        // Sub-state 0 leads to this handler, stood in so that the test sees only what the run
        // itself does around it.
        rig.g.record_calls(kDoorRoomWait);
        rig.set(kObjState, 3);
        rig.set(kDoorZoneIndex, 3);
        put_byte(rig.g, kKindFlagBits, c.done);
        put_byte(rig.g, kPlayerRecord + kObjInUse, c.player_in_use);
        rig.call(kDoorRoomRun);
        // The handler is called in each case, the player gone or not; the test for the player does
        // not replace it.
        EXPECT_EQ(rig.g.calls_of(kDoorRoomWait).size(), 1u);
        EXPECT_EQ(byte_at(rig.g, kKindFlagBits), c.after);
        EXPECT_EQ(rig.at(kObjInUse), c.freed ? 0 : 1);
    }
}

TEST(DoorZoneController, TheRoomObjectWaitWalksThePlayerOnceItIsFree)
{
    const u32 object = record_of(kPoolP4, 4);
    struct Case {
        u8 object_in_use, player_in_use;
        bool walks;
    };
    // Both conditions count: the object's record must be free and the player's still in use. A
    // player who is gone is not walked, as the room's run ends the controller in that case.
    for (const Case& c : {Case{1, 1, false}, Case{0, 0, false}, Case{0, 1, true}}) {
        Rig rig;
        rig.set(kObjState, 3);
        rig.set(kObjSubState, 1);
        // A step that is not 0, to show that it is reset when the player starts to walk and kept
        // while waiting.
        rig.set(kObjByte3, 5);
        rig.g.put_word(kController + kDoorRoomObject, object);
        put_byte(rig.g, object + kObjInUse, c.object_in_use);
        put_byte(rig.g, kPlayerRecord + kObjInUse, c.player_in_use);
        rig.player_at(-5, 5);
        rig.call(kDoorRoomObjectWait);
        EXPECT_EQ(rig.args_of(kPlayerForceState), c.walks ? (Args{{static_cast<u32>(-5), 0x41}}) : Args{});
        EXPECT_EQ(rig.states(), c.walks ? (std::array<u8, 3>{3, 2, 0}) : (std::array<u8, 3>{3, 1, 5}));
    }
}

TEST(DoorZoneController, LeavingTheRoomHoldsTheLocksEveryFrame)
{
    Rig rig;
    rig.set(kObjState, 3);
    rig.set(kObjSubState, 2);
    for (int frame = 0; frame < 3; ++frame) {
        // Cleared before each call, as if something else had released them. The step has to set
        // them again every frame and not just on its first.
        put_byte(rig.g, kVariantCycleLock, 0);
        put_byte(rig.g, kExitRequest, 0);
        rig.call(kDoorRoomLeave);
        EXPECT_EQ(rig.states(), (std::array<u8, 3>{3, 2, 0}));
        // The first two holds stay 0 and the third is set: this step does not freeze the player
        // fully as the zone watch does, since he has to walk out.
        EXPECT_EQ(rig.holds_and_locks(), (std::array<u8, 6>{0, 0, 1, 1, 1, 1}));
        EXPECT_TRUE(rig.g.calls_of(kEffectStart).empty());
    }
    // His arrival ends the step in the same call: the closing transition starts and the state
    // moves to 4, the return.
    put_byte(rig.g, kPlayerRecord + kPlayerArrived, 1);
    rig.call(kDoorRoomLeave);
    EXPECT_EQ(rig.states(), (std::array<u8, 3>{4, 0, 0}));
    EXPECT_EQ(rig.a0_of(kEffectStart), std::vector<u32>{kModeClosing});
}

TEST(DoorZoneController, TheReturnRebuildsTheStageAtTheDoor)
{
    Rig rig;
    rig.set(kObjState, 4);
    rig.g.put_word(kController + kDoorZoneEntry, zone_entry(6));
    // Any address but 0 will do: the return must clear it.
    rig.g.put_word(kHudTarget, 0x8015E23C);
    put_byte(rig.g, kModeTaskRunning, 1);
    const std::string layers = rig.g.bytes(kLayerRecord0, 3 * kLayerRecordBytes);
    rig.call(kDoorReturn);
    // The first call finds the transition running and may change nothing; the stage is rebuilt
    // behind a closed screen.
    EXPECT_EQ(rig.g.bytes(kLayerRecord0, 3 * kLayerRecordBytes), layers);
    EXPECT_TRUE(rig.g.calls_of(kEffectStart).empty());

    put_byte(rig.g, kModeTaskRunning, 0);
    rig.call(kDoorReturn);
    const Zone& z = rig.zones[6];
    const GameMachine& g = rig.g;
    EXPECT_EQ(byte_at(g, kLayerRecord0 + kLayerEnable), 1);
    // Unlike the room's, these layer settings are fixed numbers and do not come from the zone
    // entry.
    EXPECT_EQ(byte_at(g, kLayerRecord0 + kLayerDepth), 1);
    EXPECT_EQ(byte_at(g, kLayerRecord0 + kLayerMode), 0);
    EXPECT_EQ(byte_at(g, kLayerRecord1 + kLayerEnable), 1);
    EXPECT_EQ(byte_at(g, kLayerRecord2 + kLayerEnable), 1);
    for (u32 i = 0; i < 3; ++i)
        EXPECT_EQ(byte_at(g, kAreaBytes + i), 0);
    EXPECT_EQ(half_at(g, kPlayerRecord + kObjXPixel), z.door_x);
    // Halfway down the zone's 48 lines and right at the door. The zone watch would take the player
    // again from here, were it not that the room was left with the zone's bit set, and a done zone
    // is passed over.
    EXPECT_EQ(half_at(g, kPlayerRecord + kObjYPixel), z.top + 24);
    EXPECT_EQ(byte_at(g, kPlayerRecord + kPlayerHoldB), 1);
    EXPECT_EQ(byte_at(g, kPlayerRecord + kPlayerHoldA), 1);
    const std::pair<u32, i16> halves[] = {{20, 1280}, {28, 1280}, {8, 3584}, {18, 1456}, {26, 1456},
                                          {24, 3584}, {32, 3584}, {22, 3584}, {30, 3584}, {6, z.return_camera_x}};
    // The last pair is the one taken from the zone, where the camera stands on the return; the
    // others are the same for each door.
    for (const auto& [field, v] : halves)
        EXPECT_EQ(half_at(g, kLayerRecord0 + field), v) << field;
    EXPECT_EQ(g.word(kHudTarget), 0u);
    EXPECT_EQ(rig.args_of(kPaletteCycleStart), (Args{{0, 0}, {1, 1}, {2, 2}, {3, 3}}));
    EXPECT_EQ(rig.args_of(kPlayerForceState), (Args{{static_cast<u32>(z.door_x), 0x41}}));
    // Just the list of the door that was left, and not those of all the done doors that state 0
    // draws.
    EXPECT_EQ(rig.a0_of(kStageListApplyOrigin), std::vector<u32>{z.done_list});
    EXPECT_EQ(rig.a0_of(kEffectStart), std::vector<u32>{kModeOpening});
    EXPECT_EQ(rig.a0_of(kBgmRequest), std::vector<u32>{kDoorMusic});
    // The player is placed and the done door drawn before the spawn scan and the opening
    // transition; the music is asked for last.
    EXPECT_EQ(g.m.sequence_of({kPaletteCycleStart, kTileAnimSetup, kTileLayerSetup, kPlayerForceState,
                               kStageListApplyOrigin, kSpawnScanWindow, kEffectStart, kBgmRequest}),
              (std::vector<u32>{kPaletteCycleStart, kPaletteCycleStart, kPaletteCycleStart, kPaletteCycleStart,
                                kTileAnimSetup, kTileLayerSetup, kPlayerForceState, kStageListApplyOrigin,
                                kSpawnScanWindow, kEffectStart, kBgmRequest}));
    EXPECT_EQ(rig.states(), (std::array<u8, 3>{4, 1, 0}));
}

TEST(DoorZoneController, TheReturnEndsOnceTheTransitionAndTheMusicAreIdle)
{
    struct Case {
        u8 running, loading, done;
        bool released, freed;
    };
    // Either byte alone is enough to hold the return back. When both are 0, the flags decide the
    // end: 0x7F still has zone 7 to do, so the controller goes back to watching, while 0xFF frees
    // it.
    const Case cases[] = {{1, 0, 0x7F, false, false}, {0, 1, 0x7F, false, false}, {1, 1, 0xFF, false, false},
                          {0, 0, 0x7F, true, false}, {0, 0, 0xFF, true, true}};
    for (const Case& c : cases) {
        Rig rig;
        rig.set(kObjState, 4);
        rig.set(kObjSubState, 1);
        // Kept at 2 while waiting, and back to 0 on the release.
        rig.set(kObjByte3, 2);
        put_byte(rig.g, kModeTaskRunning, c.running);
        put_byte(rig.g, kBgmLoading, c.loading);
        put_byte(rig.g, kKindFlagBits, c.done);
        for (u32 a : {kPlayerRecord + kPlayerHoldA, kPlayerRecord + kPlayerHoldB, kPlayerRecord + kPlayerHoldC,
                      kVariantCycleLock, kStartLock, kExitRequest})
            put_byte(rig.g, a, 1);
        rig.call(kDoorReturnDone);
        EXPECT_EQ(rig.g.calls_of(kPlayerRelease).size(), c.released ? 1u : 0u);
        EXPECT_EQ(rig.holds_and_locks(), c.released ? kFree : kHeld);
        // A freed record's state bytes are cleared by the free.
        EXPECT_EQ(rig.states(), c.freed ? (std::array<u8, 3>{0, 0, 0})
                                : c.released ? (std::array<u8, 3>{1, 0, 0}) : (std::array<u8, 3>{4, 1, 2}));
        EXPECT_EQ(rig.at(kObjInUse), c.freed ? 0 : 1);
    }
}

// The long routines taken at each of their block starts by an interrupt leave what they leave
// without it.
TEST(DoorZoneController, ResumePointsLeaveTheSameRecords)
{
    Rig rig;
    // With the file in, the build runs through to its end and does not stop at the poll.
    rig.cd_done(1);
    const u32 routines[] = {kDoorRoomBuild, kDoorReturn, kDoorZoneWatch, kDoorZoneStart};
    auto run = [&](size_t i) {
        // The same machine is used for run after run, so each one lays the player and the
        // controller anew; otherwise it would start from what the last one left.
        rig.g.forget_calls();
        rig.g.put_bytes(kPlayerRecord, std::string(kPlayerRecordBytes, '\0'));
        put_byte(rig.g, kPlayerRecord + kObjInUse, 1);
        put_byte(rig.g, kPlayerRecord + kObjFlip, 0x41);
        rig.g.put_bytes(kController, std::string(64, '\0'));
        rig.set(kObjInUse, 1);
        rig.g.put_word(kController + kDoorZoneEntry, zone_entry(2));
        // Bits 0, 3 and 5. The start draws those three doors, while zone 4, where the player is
        // put, stays open for the watch to take.
        put_byte(rig.g, kKindFlagBits, 0x29);
        rig.player_at(rig.zones[4].door_x, rig.zones[4].top);
        // EXPECT and not ASSERT, because googletest allows ASSERT only where the function returns
        // nothing, and this one returns a string.
        EXPECT_EQ(rig.g.call(routines[i], {kController}), End::Returned);
        // What is compared between the interrupted and the plain run: the controller, the layers,
        // the player, the area's bytes, and how many palette cycles were started, so that a call
        // made twice or skipped shows too.
        return rig.g.bytes(kController, 64) + rig.g.bytes(kLayerRecord0, 3 * kLayerRecordBytes) +
               rig.g.bytes(kPlayerRecord, kPlayerRecordBytes) + rig.g.bytes(kAreaBytes, 3) +
               std::to_string(rig.g.calls_of(kPaletteCycleStart).size());
    };
    // Addresses of block starts inside the four routines. They are tied to the program's code, and
    // each has to be reached by at least one of the runs to be worth anything as a check.
    const std::vector<u32> starts{0x8013414C, 0x8013425C, 0x80134284, 0x8013429C, 0x801342A4, 0x801342B4,
                                  0x801342BC, 0x801346D0, 0x801346E8, 0x801346F0, 0x80134700, 0x8013470C,
                                  0x80134714, 0x80134720, 0x80134728, 0x80133F4C, 0x80133E1C};
    EXPECT_EQ(check_resumes(rig.g, starts, std::size(routines), run), std::vector<u32>{});
}

} // namespace
