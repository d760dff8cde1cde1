// The player on a ladder: letting go (a jump press or no ladder tile) into the fall without
// the shot test; the climb up a ladder of the test's own map at 1.25 pixels a frame (2.5 with
// stage flag 17) to the frame whose tile 10 pixels above is empty, where the climb off the top
// begins with y on the tile row + 6; the change of direction restarting the other animation
// at the pose's entry in the same frame; the foot of the ladder; the climbs off the top and on
// from above moved by their scripts' parameters; the hold's countdown; a path's cycles; an
// interrupt at each resume point of the climb.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/player_states_rig.h"
#include "tests/translated_game/tile_map_fixtures.h"
#include "translated_game/tile_map_addresses.h"

namespace {

using namespace gametest;
using namespace game;

constexpr i16 kLadderX = 37;   // tile column 2: its centre is 40
constexpr i16 kFootY = 100;    // tile row 6
// Rows 3-7 of column 2 are ladder (y 48-127), row 2 above them is empty.
constexpr u8 kLadderAttr = 15;

// Twelve entries of 3 ticks each, their parameters 0..11 (the entry a change of direction
// restarts the other side's animation at).
std::vector<AnimEntry> climb_script(u16 first_frame)
{
    std::vector<AnimEntry> s;
    for (u16 i = 0; i < 30; ++i)
        s.push_back({static_cast<u16>(first_frame + i), 3, static_cast<u8>(i % 12)});
    return s;
}

void put_ladder_map(GameMachine& g)
{
    TileMap map = tile_map_of({"....", "....", "....", "..L.", "..L.", "..L.", "..L.", "..L.", "...."},
                              {{'.', 0}, {'L', 1}});
    map.attrs[1] = kLadderAttr;
    put_tile_map(g, map);
}

struct Rig {
    GameMachine g;
    Rig()
    {
        put_substate_tables(g);
        record_player_helpers(g);
        put_ladder_map(g);
        put_player_anim(g, 14, climb_script(0x100));
        put_player_anim(g, 15, climb_script(0x200));
    }
};

// The attribute of the test's map at a pixel.
u32 map_attr(i32 x, i32 y)
{
    const i32 tx = x >> 4, ty = y >> 4;
    return tx == 2 && ty >= 3 && ty <= 7 ? kLadderAttr : 0;
}

TEST(PlayerLadder, AJumpPressOrNoLadderTileLetsGoIntoTheFallWithoutTheShotTest)
{
    struct Case {
        const char* what;
        u16 pressed;
        u8 ladder_tile;
    } cases[] = {
        {"jump button 0x20", 0x20, 1},
        {"jump button 0x40", 0x40, 1},
        {"the ladder column ended", 0, 0},
        {"both at once", 0x60, 0},
    };
    for (const Case& c : cases) {
        Rig rig;
        GameMachine& g = rig.g;
        put_player(g, 6, 1, kLadderX, kFootY);
        put_phalf(g, kPlayerPadPressed, c.pressed);
        put_phalf(g, kPlayerPadHeld, kPadUp);
        put_pbyte(g, kPlayerLadderTile, c.ladder_tile);
        put_pbyte(g, kPlayerOnLadder, 1);
        put_pbyte(g, kPlayerSubState2, 7);
        put_pword(g, kObjVy, 0x14000);
        const u32 y = pword(g, kObjY);
        ASSERT_EQ(player_frame(g, kPlayerLadder), End::Returned) << c.what;
        EXPECT_EQ(pbyte(g, kPlayerState), 4) << c.what;
        EXPECT_EQ(pbyte(g, kPlayerSubState), 0) << c.what;
        EXPECT_EQ(pbyte(g, kPlayerSubState2), 0) << c.what;
        EXPECT_EQ(pbyte(g, kPlayerOnLadder), 0) << c.what;
        EXPECT_EQ(pword(g, kObjVy), 0u) << c.what;
        EXPECT_EQ(pword(g, kObjY), y) << c.what << ": no climbing step";
        ASSERT_EQ(g.calls_of(kPlayerFall).size(), 1u) << c.what;
        EXPECT_EQ(g.calls_of(kPlayerFall)[0].a[0], kPlayerRecord) << c.what;
        EXPECT_TRUE(g.calls_of(kPlayerShotCheck).empty()) << c.what;
    }
}

// The climb from the foot of the ladder with up held: the grab frame centres x and starts
// animation 14; every climbing frame moves y up by 1.25 pixels (2.5 with stage flag 17) and
// steps the animation once (twice); the frame whose integer y less 10 lies in the empty row
// above the ladder hands over to state 9 with y on its tile row + 6, the fraction kept.
TEST(PlayerLadder, TheClimbUpMovesAtItsRateToTheTopOfTheLadder)
{
    for (u8 fast : {0, 1}) {
        Rig rig;
        GameMachine& g = rig.g;
        put_byte(g, kStageFlagFastLadder, fast);
        put_player(g, 6, 0, kLadderX, kFootY);
        put_phalf(g, kPlayerPadHeld, kPadUp);
        put_pbyte(g, kPlayerLadderTile, 1);
        ASSERT_EQ(player_frame(g, kPlayerLadder), End::Returned);
        EXPECT_EQ(phalf(g, kObjXPixel), 40);
        EXPECT_EQ(pbyte(g, kPlayerSubState), 1);
        EXPECT_EQ(pbyte(g, kPlayerAirborne), 1);
        EXPECT_EQ(pbyte(g, kPlayerOnLadder), 1);
        EXPECT_EQ(pbyte(g, kObjAnimNumber), 14);

        ScriptModel anim{climb_script(0x100)};
        anim.start();
        const i32 steps = fast ? 2 : 1;
        i32 y = kFootY << 16;
        int frames = 0;
        bool top = false;
        while (!top) {
            ASSERT_LT(frames, 60) << "fast " << int(fast);
            ASSERT_EQ(player_frame(g, kPlayerLadder), End::Returned);
            ++frames;
            y -= steps * 0x14000;
            for (int s = 0; s < steps; ++s)
                anim.step();
            top = map_attr(40, (y >> 16) - 10) == 0;
            EXPECT_EQ(pword(g, kObjVy), 0x14000u);
            EXPECT_EQ(pword(g, kObjAnimEntry), script_of(14) + 4 * static_cast<u32>(anim.at)) << frames;
            if (!top) {
                EXPECT_EQ(static_cast<i32>(pword(g, kObjY)), y) << frames;
                EXPECT_EQ(pbyte(g, kPlayerState), 6) << frames;
            }
        }
        // y must come below 58 (58 - 10 is the ladder's top row, 48-63): more than 42
        // pixels, 34 frames at 1.25, 17 at 2.5.
        EXPECT_EQ(frames, fast ? 17 : 34);
        EXPECT_EQ(pbyte(g, kPlayerState), 9);
        EXPECT_EQ(pbyte(g, kPlayerSubState), 0);
        EXPECT_EQ(phalf(g, kObjYPixel), (((y >> 16) & 0x1FF0) + 6));
        EXPECT_EQ(pword(g, kObjY) & 0xFFFF, static_cast<u32>(y) & 0xFFFF) << "the fraction stays";
        EXPECT_EQ(g.calls_of(kPlayerShotCheck).size(), static_cast<size_t>(frames + 1));
        for (const auto& call : g.calls_of(kPlayerShotCheck))
            EXPECT_EQ(call.a[0], kPlayerRecord);
    }
}

TEST(PlayerLadder, AChangeOfDirectionRestartsTheOtherSideAtThePoseAndClimbsInTheSameFrame)
{
    struct Case {
        const char* what;
        u8 sub;
        u16 held;
        u8 anim_after, sub_after;
        i32 dy;  // 16.16, of y
    } cases[] = {
        {"up side, down held", 1, kPadDown, 15, 2, 0x14000},
        {"down side, up held", 2, kPadUp, 14, 1, -0x14000},
    };
    for (const Case& c : cases) {
        for (u8 entry : {0, 5, 11}) {
            Rig rig;
            GameMachine& g = rig.g;
            put_player(g, 6, c.sub, 40, kFootY - 20);
            put_pbyte(g, kPlayerLadderTile, 1);
            put_pbyte(g, kObjFrameParam, entry);
            put_pbyte(g, kObjFrameTimer, 5);
            put_phalf(g, kPlayerPadHeld, c.held);
            const u32 y = pword(g, kObjY);
            ASSERT_EQ(player_frame(g, kPlayerLadder), End::Returned) << c.what;
            EXPECT_EQ(pbyte(g, kObjAnimNumber), c.anim_after) << c.what;
            EXPECT_EQ(pbyte(g, kPlayerSubState), c.sub_after) << c.what;
            // Started at `entry` (obj_anim_set_at leaves the timer as it was), then stepped once
            // by the climbing frame.
            EXPECT_EQ(pword(g, kObjAnimEntry), script_of(c.anim_after) + 4 * entry) << c.what << " " << int(entry);
            EXPECT_EQ(pbyte(g, kObjFrameTimer), 4) << c.what;
            EXPECT_EQ(static_cast<i32>(pword(g, kObjY)), static_cast<i32>(y) + c.dy) << c.what;
            EXPECT_EQ(pbyte(g, kPlayerState), 6) << c.what;
        }
    }
}

// Down or no direction on the down side ends the climb on the ground; no direction on the up
// side tests nothing and does not move; a word with up and down held counts as neither. With
// stage flag 17 a climb down moves and steps the animation twice.
TEST(PlayerLadder, TheFootOfTheLadderIsTestedOnlyOnTheDownSide)
{
    struct Case {
        const char* what;
        u8 sub;
        u16 held;
        u8 contact;
        u8 state_after;
        i32 dy;
        u8 fast = 0;
    } cases[] = {
        {"down side, nothing held, on the ground", 2, 0, kContactFloor, 0, 0},
        {"down side, down held, on the ground", 2, kPadDown, kContactFloor, 0, 0x14000},
        {"down side, down held, in the air", 2, kPadDown, 0, 6, 0x14000},
        {"down side, up and down held, on the ground", 2, kPadUp | kPadDown, kContactFloor, 0, 0},
        {"up side, nothing held, on the ground", 1, 0, kContactFloor, 6, 0},
        {"up side, up and down held, on the ground", 1, kPadUp | kPadDown, kContactFloor, 6, 0},
        {"down side, down held, in the air, flag 17: twice", 2, kPadDown, 0, 6, 0x28000, 1},
        {"down side, down held, on the ground, flag 17: twice", 2, kPadDown, kContactFloor, 0, 0x28000, 1},
        {"down side, nothing held, flag 17: no move", 2, 0, kContactFloor, 0, 0, 1},
    };
    for (const Case& c : cases) {
        Rig rig;
        GameMachine& g = rig.g;
        put_byte(g, kStageFlagFastLadder, c.fast);
        put_player(g, 6, c.sub, 40, kFootY);
        put_pbyte(g, kPlayerLadderTile, 1);
        put_pbyte(g, kPlayerOnLadder, 1);
        put_pbyte(g, kPlayerAirborne, 1);
        put_pbyte(g, kPlayerContact, c.contact);
        put_phalf(g, kPlayerPadHeld, c.held);
        put_player_anim(g, 15, climb_script(0x200));
        g.call(kObjAnimSet, {kPlayerRecord, 15});
        const u32 y = pword(g, kObjY);
        const u32 entry = pword(g, kObjAnimEntry);
        ASSERT_EQ(player_frame(g, kPlayerLadder), End::Returned) << c.what;
        EXPECT_EQ(pbyte(g, kPlayerState), c.state_after) << c.what;
        EXPECT_EQ(pbyte(g, kPlayerSubState), c.state_after == 0 ? 0 : c.sub) << c.what;
        EXPECT_EQ(pbyte(g, kPlayerOnLadder), c.state_after == 0 ? 0 : 1) << c.what;
        EXPECT_EQ(pbyte(g, kPlayerAirborne), c.state_after == 0 ? 0 : 1) << c.what;
        EXPECT_EQ(static_cast<i32>(pword(g, kObjY)), static_cast<i32>(y) + c.dy) << c.what;
        if (c.dy == 0) {
            EXPECT_EQ(pword(g, kObjAnimEntry), entry) << c.what << ": the animation does not advance";
        } else {
            ScriptModel anim{climb_script(0x200)};
            anim.start();
            for (int step = 0; step < (c.fast ? 2 : 1); ++step)
                anim.step();
            EXPECT_EQ(pword(g, kObjAnimEntry), script_of(15) + 4 * static_cast<u32>(anim.at)) << c.what;
            EXPECT_EQ(pbyte(g, kObjFrameTimer), anim.timer) << c.what;
        }
    }
}

// Animations 12 and 13: the player moved on frames whose parameter is non-zero by exactly
// that many pixels, the end on the script's last entry.
TEST(PlayerLadder, TheClimbsOffTheTopAndOnFromAboveFollowTheirScripts)
{
    const std::vector<AnimEntry> script{{0x10, 1, 3}, {0x11, 2, 0}, {0x12, 1, 5}, {0x13, 1, 1}, {0x8014, 1, 2}};
    struct Case {
        const char* what;
        u32 handler;
        u8 state, anim;
        i32 sign;
        u8 state_after, airborne_after;
    } cases[] = {
        {"off the top", kPlayerLadderExitTop, 9, 12, -1, 0, 0},
        {"on from above", kPlayerLadderEnterTop, 10, 13, +1, 6, 1},
    };
    for (const Case& c : cases) {
        Rig rig;
        GameMachine& g = rig.g;
        put_player_anim(g, c.anim, script);
        put_player(g, c.state, 0, 37, 60);
        put_pbyte(g, kPlayerOnLadder, 1);
        put_pbyte(g, kPlayerAirborne, c.state == 9 ? 1 : 0);
        ScriptModel anim{script};
        anim.start();
        i32 y = 60;
        int frames = 0;
        do {
            ASSERT_EQ(player_frame(g, c.handler), End::Returned) << c.what;
            ++frames;
            anim.step();
            y += c.sign * anim.param();
            EXPECT_EQ(phalf(g, kObjYPixel), y) << c.what << " frame " << frames;
            EXPECT_EQ(pbyte(g, kObjAnimNumber), c.anim) << c.what;
        } while (!anim.last());
        EXPECT_EQ(frames, 5) << c.what;
        EXPECT_EQ(phalf(g, kObjXPixel), c.state == 10 ? 40 : 37) << c.what << ": only the climb on is centred";
        EXPECT_EQ(pbyte(g, kPlayerState), c.state_after) << c.what;
        EXPECT_EQ(pbyte(g, kPlayerSubState), 0) << c.what;
        EXPECT_EQ(pbyte(g, kPlayerAirborne), c.airborne_after) << c.what;
        EXPECT_EQ(pbyte(g, kPlayerOnLadder), c.state == 9 ? 0 : 1) << c.what;
    }
}

TEST(PlayerLadder, TheHoldCountsDownIntoTheGrabWithTheShotTestEveryFrame)
{
    Rig rig;
    GameMachine& g = rig.g;
    put_player_anim(g, 36, climb_script(0x300));
    put_player(g, 11, 0, 45, 80);
    g.call(kObjAnimSet, {kPlayerRecord, 36});
    put_pbyte(g, kPlayerAnimLockCount, 3);
    put_pbyte(g, kPlayerAnimLock, 1);
    const u8 kTimers[] = {2, 1, 3};  // 3-tick entries: the third step moves on to the next
    for (int frame = 1; frame <= 3; ++frame) {
        ASSERT_EQ(player_frame(g, kPlayerLadderHold), End::Returned);
        EXPECT_EQ(phalf(g, kObjXPixel), 40);
        EXPECT_EQ(pbyte(g, kPlayerAnimLockCount), 3 - frame);
        EXPECT_EQ(pbyte(g, kPlayerState), frame < 3 ? 11 : 6) << frame;
        EXPECT_EQ(pbyte(g, kPlayerAnimLock), frame < 3 ? 1 : 0) << frame;
        EXPECT_EQ(g.calls_of(kPlayerShotCheck).size(), static_cast<size_t>(frame));
        EXPECT_EQ(pbyte(g, kObjFrameTimer), kTimers[frame - 1]) << frame;
    }
    EXPECT_EQ(pbyte(g, kPlayerSubState), 0);
}

// Untimed loads: the let-go path runs the entry block (its one load), the let-go block and
// the closing block (its two loads); player_fall is a double.
TEST(PlayerLadder, TheLetGoPathCostsItsBlocks)
{
    Rig rig;
    GameMachine& g = rig.g;
    g.time_loads(false);
    for (int warm = 0; warm < 2; ++warm) {
        put_player(g, 6, 1, 40, 80);
        put_phalf(g, kPlayerPadPressed, 0x20);
        ASSERT_EQ(player_frame(g, kPlayerLadder), End::Returned);
    }
    EXPECT_EQ(g.cycles(), instructions_of({{kPlayerLadder, 0x8010C854}, {0x8010C898, 0x8010C8B8},
                                           {0x8010C8B8, kPlayerLadderGrab}}) -
                              3);
}

TEST(PlayerLadder, AnInterruptAtAResumePointOfTheClimbLeavesTheSameFrame)
{
    // Up one step and two, up onto the top, and down (the turn to the down side).
    struct Case {
        u16 held;
        u8 fast;
        i16 y;
    } cases[] = {{kPadUp, 0, kFootY}, {kPadUp, 1, kFootY}, {kPadUp, 1, 59}, {kPadDown, 0, kFootY}};
    Rig rig;
    GameMachine& g = rig.g;
    const auto run = [&](size_t i) {
        const Case& c = cases[i];
        put_byte(g, kStageFlagFastLadder, c.fast);
        put_player(g, 6, 1, 40, c.y);
        put_pbyte(g, kPlayerLadderTile, 1);
        put_phalf(g, kPlayerPadHeld, c.held);
        g.call(kObjAnimSet, {kPlayerRecord, 14});
        const End end = player_frame(g, kPlayerLadderClimbUp);
        return std::to_string(static_cast<int>(end)) + g.bytes(kPlayerRecord, kPlayerRecordBytes);
    };
    const std::vector<u32> starts{0x8010C960, 0x8010C970, 0x8010C994, 0x8010C99C, 0x8010C9B0, 0x8010C9B8, 0x8010C9CC};
    EXPECT_EQ(check_resumes(g, starts, std::size(cases), run), std::vector<u32>{});
}

} // namespace
