// The scene task: the clears of every start, the boot byte consumed by the first start with
// state 0 and a later start going to state 1, the handler of the state read from the game's
// table once a frame (a state changed by a handler taking effect at the next call); the movie
// step's states; the frame's handler by the signed sub-state, the fade's palette flag, the
// module's entry, the camera wrap and the drawing in order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/object_fixtures.h"
#include "translated_game/object_addresses.h"
#include "translated_game/scene_addresses.h"

namespace {

using namespace gametest;
using namespace game;

// The handlers the tables name: stand-ins at addresses of their own.
constexpr u32 handler(u32 i)
{
    return 0x80074000 + 0x10 * i;
}
constexpr u32 kModule = 0x80074800;

void lay_tables(GameMachine& g)
{
    for (u32 i = 0; i < 5; ++i)
        g.put_word(kSceneStateTable + 4 * i, handler(i));
    for (u32 i = 0; i < 4; ++i)
        g.put_word(kSceneSubstateTable + 4 * i, handler(8 + i));
}

std::vector<u32> handlers()
{
    std::vector<u32> h;
    for (u32 i = 0; i < 12; ++i)
        h.push_back(handler(i));
    return h;
}

TEST(SceneTask, StartsAsTheBootByteAndTheStateSayThenRunsAHandlerAFrame)
{
    struct Case {
        const char* what;
        u8 state, boot;
        u8 state_after, boot_after;
        std::vector<u32> calls;  // the handlers and sleeps of three frames
    };
    const u32 s = kTaskSleep;
    const Case cases[] = {
        {"the first start after power-on: state 0 run, the boot byte cleared", 0, 1, 0, 0,
         {handler(0), s, handler(0), s, handler(3), s}},
        {"a later start with state 0 goes to state 1", 0, 0, 1, 0, {handler(1), s, handler(1), s, handler(3), s}},
        {"state 4: the boot byte not looked at", 4, 0, 4, 0, {handler(4), s, handler(4), s, handler(3), s}},
        {"state 2 with the boot byte set: it stays set", 2, 1, 2, 1, {handler(2), s, handler(2), s, handler(3), s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameMachine g;
        lay_tables(g);
        g.put_word(kBootFlagPtr, kBootFlag);
        put_byte(g, kBootFlag, c.boot);
        put_byte(g, kSceneState, c.state);
        put_byte(g, kSceneSubstate, 0x55);
        for (u32 a : kSceneBytes)
            put_byte(g, a, 0xAA);
        for (u32 a : kSceneWords)
            g.put_word(a, 0xAAAAAAAA);
        for (u32 h : handlers())
            g.record_calls(h);
        // The second frame's handler moves the state to 3; the third frame's sleep ends the run.
        u32 sleeps = 0;
        u8 state_seen = 0, boot_seen = 0;
        g.record_calls(kTaskSleep, 0, 0, [&](CPUState*) {
            if (++sleeps == 1) {
                state_seen = byte_at(g, kSceneState);
                boot_seen = byte_at(g, kBootFlag);
            }
            if (sleeps == 2)
                put_byte(g, kSceneState, 3);
            if (sleeps == 3)
                g.m.stop();
        });
        EXPECT_EQ(g.call(kSceneTask), End::Stopped);
        std::vector<u32> order = handlers();
        order.push_back(kTaskSleep);
        EXPECT_EQ(g.m.sequence_of(order), c.calls);
        for (const auto& call : g.calls_of(kTaskSleep))
            EXPECT_EQ(call.a[0], 1u);
        EXPECT_EQ(state_seen, c.state_after);
        EXPECT_EQ(boot_seen, c.boot_after);
        EXPECT_EQ(byte_at(g, kSceneSubstate), 0);
        for (u32 a : kSceneBytes)
            EXPECT_EQ(byte_at(g, a), 0) << std::hex << a;
        for (u32 a : kSceneWords)
            EXPECT_EQ(g.word(a), 0u) << std::hex << a;
    }
}

TEST(SceneMovieStep, PlaysMovie3ThenState1)
{
    GameMachine g;
    put_byte(g, kSceneState, 6);
    put_byte(g, kSceneSubstate, 2);
    g.record_calls(kMoviePlayWait, 0, 0, [&](CPUState*) {
        EXPECT_EQ(byte_at(g, kSceneState), 6) << "the state moves after the movie";
    });
    ASSERT_EQ(g.call(kSceneMovieStep), End::Returned);
    ASSERT_EQ(g.calls_of(kMoviePlayWait).size(), 1u);
    EXPECT_EQ(g.calls_of(kMoviePlayWait)[0].a[0], 3u);
    EXPECT_EQ(byte_at(g, kSceneState), 1);
    EXPECT_EQ(byte_at(g, kSceneSubstate), 0);
}

TEST(SceneFrame, RunsTheSubstateTheModuleAndTheDrawingAndWrapsTheCamera)
{
    struct Case {
        const char* what;
        u8 substate, fade;
        i16 x, x_after;
        u8 dirty_after;
        u32 handler;
    };
    const Case cases[] = {
        {"x 1279 stays", 0, 0, 1279, 1279, 0x42, handler(8)},
        {"x 1280 becomes 256", 1, 0, 1280, 256, 0x42, handler(9)},
        {"x 2000 becomes 976, once a frame", 3, 0, 2000, 976, 0x42, handler(11)},
        {"x -5 stays", 2, 0, -5, -5, 0x42, handler(10)},
        {"a fade on: the palette rebuilt", 0, 0x80, 100, 100, 1, handler(8)},
        {"sub-state -1: the word before the table", 0xFF, 1, 100, 100, 1, handler(4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameMachine g;
        lay_tables(g);
        put_byte(g, kSceneSubstate, c.substate);
        put_byte(g, kFadeFlags, c.fade);
        put_byte(g, kPaletteDirty, 0x42);
        g.put_half(kCameraX, static_cast<u16>(c.x));
        g.put_word(kModuleEntry, kModule);
        const std::vector<u32> order = {handler(4),  handler(8),  handler(9),     handler(10),      handler(11),
                                        kDrawListsClear, kModule, kObjDrawAll, kTileLayersDraw};
        for (u32 a : order)
            g.record_calls(a);
        ASSERT_EQ(g.call(kSceneFrame), End::Returned);
        EXPECT_EQ(g.m.sequence_of(order), (std::vector<u32>{c.handler, kDrawListsClear, kModule, kObjDrawAll, kTileLayersDraw}));
        EXPECT_EQ(static_cast<i16>(g.half(kCameraX)), c.x_after);
        EXPECT_EQ(byte_at(g, kPaletteDirty), c.dirty_after);
    }
}

// No fade, the camera below the wrap: every block but the two stores; six loads (the
// sub-state, its handler, the fade flags, the module's entry, the camera, ra).
TEST(SceneFrame, ThePathWithoutStoresCostsItsBlocks)
{
    GameMachine g;
    lay_tables(g);
    put_byte(g, kSceneSubstate, 0);
    put_byte(g, kFadeFlags, 0);
    g.put_half(kCameraX, 100);
    g.put_word(kModuleEntry, kModule);
    for (u32 a : {handler(8), kDrawListsClear, kModule, kObjDrawAll, kTileLayersDraw})
        g.record_calls(a);
    g.time_loads(false);
    for (int warm = 0; warm < 2; ++warm)
        ASSERT_EQ(g.call(kSceneFrame), End::Returned);
    EXPECT_EQ(g.cycles(), instructions_of({{kSceneFrame, 0x800FEB84}, {0x800FEB8C, 0x800FEBC0}, {0x800FEBC8, 0x800FEBEC}}) - 6);
}

TEST(SceneFrame, ResumesLeaveWhatTheStraightRunLeaves)
{
    GameMachine g;
    lay_tables(g);
    g.put_word(kModuleEntry, kModule);
    for (u32 a : {handler(8), handler(9), kDrawListsClear, kModule, kObjDrawAll, kTileLayersDraw})
        g.record_calls(a);
    const i16 xs[] = {1279, 1280, 2000};
    const std::vector<u32> unreached = check_resumes(
        g, {kSceneFrameAfterHandler, kSceneFrameAfterClear, kSceneFrameAfterModule, kSceneFrameAfterObjects, kSceneFrameAfterLayers},
        std::size(xs), [&](size_t i) {
            g.put_half(kCameraX, static_cast<u16>(xs[i]));
            put_byte(g, kFadeFlags, static_cast<u8>(i));
            put_byte(g, kPaletteDirty, 0);
            EXPECT_EQ(g.call(kSceneFrame), End::Returned);
            return g.bytes(kCameraX, 2) + g.bytes(kPaletteDirty, 1);
        });
    EXPECT_TRUE(unreached.empty());
}

} // namespace
