// The slide: from its first frame through the wind-up (held while the frame parameter is
// non-zero), the launch (8 pixels forward at once, 3 pixels a frame, or 4 with stage flag 15
// and a dust cloud behind the player), the 30-frame timer and the getting up into the stand,
// against the length the test works out; a wall ending it at once, a low ceiling keeping it
// going; the fast launch below the surface line; the per-frame handler's tests in order; an
// interrupt at each resume point of the launch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/player_states_rig.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/tile_map_addresses.h"

namespace {

using namespace gametest;
using namespace game;

// Animation 16: two wind-up frames with a parameter, then the slide's frame; 17: getting up.
const std::vector<AnimEntry> kSlideAnim{{1, 1, 1}, {2, 1, 1}, {3, 1, 0}, {4, 0, 0}};
const std::vector<AnimEntry> kGetUpAnim{{5, 2, 0}, {0x8006, 1, 0}};

struct Rig {
    GameMachine g;
    Rig()
    {
        set_up_player_states(g);
        put_player_anim(g, 16, kSlideAnim);
        put_player_anim(g, 17, kGetUpAnim);
    }
};

struct Slide {
    int windup_frames = 0;  // frames in sub-state 1 before the launch's
    int sliding_frames = 0; // frames in sub-state 2
    int getup_frames = 0;   // frames in sub-state 3
    i32 launch_x = 0;       // the integer x after the launch frame
};

// Runs the slide from 7/0 to the stand, frame by frame, and counts its phases; checks the
// position every sliding frame against x of the launch + the speed per frame.
Slide run_slide(GameMachine& g, u32 speed, int facing_sign)
{
    Slide s;
    int frame = 0;
    i32 x = pword(g, kObjX);
    while (pbyte(g, kPlayerState) == 7 && frame < 200) {
        const u8 sub = pbyte(g, kPlayerSubState);
        EXPECT_EQ(player_frame(g, kPlayerSlide), End::Returned);
        ++frame;
        if (sub == 1 && pbyte(g, kPlayerSubState) == 1)
            ++s.windup_frames;
        if (sub == 1 && pbyte(g, kPlayerSubState) == 2) {
            x += facing_sign * (8 << 16);
            s.launch_x = static_cast<i32>(pword(g, kObjX)) >> 16;
        }
        if (sub == 2) {
            ++s.sliding_frames;
            x += facing_sign * static_cast<i32>(speed);
        }
        if (sub == 3)
            ++s.getup_frames;
        EXPECT_EQ(static_cast<i32>(pword(g, kObjX)), x) << "frame " << frame;
    }
    return s;
}

TEST(PlayerSlide, TheSlideRunsItsLengthAndGetsUpIntoTheStand)
{
    struct Case {
        const char* what;
        u8 fast, flip;
        u32 speed;
        int sign;
    } cases[] = {
        {"facing right", 0, 0x40, 0x30000, 1},
        {"facing left", 0, 0, 0x30000, -1},
        {"fast, facing right", 1, 0x40, 0x40000, 1},
        {"fast, facing left", 1, 0, 0x40000, -1},
    };
    for (const Case& c : cases) {
        Rig rig;
        GameMachine& g = rig.g;
        put_byte(g, kStageFlagFastSlide, c.fast);
        put_player(g, 7, 0, 200, 100);
        put_pbyte(g, kObjFlip, c.flip);
        put_pbyte(g, kPlayerAnimLock, 1);
        put_pbyte(g, kPlayerAnimLockCount, 9);
        put_pbyte(g, kPlayerContact, kContactFloor);
        const Slide s = run_slide(g, c.speed, c.sign);
        // The launch waits out the two wind-up entries with a parameter; the timer of 30
        // counts down on 30 sliding frames and the 31st, at 0, gets up; animation 17 ends on
        // its second entry, two frames on.
        EXPECT_EQ(s.windup_frames, 1) << c.what;
        EXPECT_EQ(s.sliding_frames, 31) << c.what;
        EXPECT_EQ(s.getup_frames, 2) << c.what;
        EXPECT_EQ(s.launch_x, 200 + c.sign * 8) << c.what;
        const i32 length = 8 + 31 * static_cast<i32>(c.speed >> 16);
        EXPECT_EQ(phalf(g, kObjXPixel), 200 + c.sign * length) << c.what << ": 101 pixels, 132 fast";
        EXPECT_EQ(pbyte(g, kPlayerState), 0) << c.what;
        EXPECT_EQ(pbyte(g, kPlayerSubState), 0) << c.what;
        EXPECT_EQ(pbyte(g, kPlayerLowPosture), 0) << c.what;
        EXPECT_EQ(pbyte(g, kPlayerAnimLock), 0) << c.what;
        EXPECT_EQ(pbyte(g, kPlayerAnimLockCount), 0) << c.what;
        EXPECT_EQ(pword(g, kObjVx), c.sign > 0 ? c.speed : 0u - c.speed) << c.what;
        ASSERT_EQ(g.calls_of(kSfxPlay).size(), 1u) << c.what;
        EXPECT_EQ(g.calls_of(kSfxPlay)[0].a[0], 3u) << c.what;
        // Every frame of the state: the turn test, the jump test (down is not held and the
        // ceiling is high), the fall test; the slide test on the getting-up frames; the
        // contact and dust steps on the sliding frames.
        const size_t frames = static_cast<size_t>(1 + s.windup_frames + 1 + s.sliding_frames + s.getup_frames);
        EXPECT_EQ(g.calls_of(kPlayerSlideTurn).size(), frames) << c.what;
        EXPECT_EQ(g.calls_of(kPlayerTryJump).size(), frames) << c.what;
        EXPECT_EQ(g.calls_of(kPlayerTryFall).size(), frames) << c.what;
        EXPECT_EQ(g.calls_of(kPlayerSlideTest).size(), static_cast<size_t>(s.getup_frames)) << c.what;
        EXPECT_EQ(g.calls_of(kPlayerTargetContact).size(), static_cast<size_t>(s.sliding_frames)) << c.what;
        EXPECT_EQ(g.calls_of(kPlayerDustTimer).size(), static_cast<size_t>(s.sliding_frames)) << c.what;
        for (u32 callee : {kPlayerSlideTurn, kPlayerTryJump, kPlayerTryFall, kPlayerSlideTest, kPlayerTargetContact,
                           kPlayerDustTimer})
            for (const auto& call : g.calls_of(callee))
                EXPECT_EQ(call.a[0], kPlayerRecord) << c.what;
    }
}

// A wall ends the slide on the frame it is seen, before the timer counts; under a low
// ceiling a slide whose timer ran out goes on until the ceiling ends.
TEST(PlayerSlide, AWallEndsItAtOnceAndALowCeilingKeepsItGoing)
{
    struct Case {
        const char* what;
        u8 contact;
        u8 ceiling;
        int sliding_frames_before;  // sliding frames run before `contact` or the ceiling comes
        int expected_sliding;       // sliding frames until the getting up
        u8 timer_after;
    } cases[] = {
        {"a wall on the left", kContactFloor | kContactPushedLeft, 0, 5, 6, 25},
        {"a wall on the right", kContactFloor | kContactPushedRight, 0, 0, 1, 30},
        {"a low ceiling to frame 40", kContactFloor, 1, 40, 41, 0},
    };
    for (const Case& c : cases) {
        Rig rig;
        GameMachine& g = rig.g;
        put_player(g, 7, 0, 300, 100);
        put_pbyte(g, kObjFlip, 0x40);
        put_pbyte(g, kPlayerContact, kContactFloor);
        int sliding = 0;
        for (int frame = 0; frame < 100 && pbyte(g, kPlayerSubState) != 3; ++frame) {
            const u8 sub = pbyte(g, kPlayerSubState);
            if (c.ceiling)
                put_pbyte(g, kPlayerLowCeiling, sliding < c.sliding_frames_before ? 1 : 0);
            else if (sliding == c.sliding_frames_before)
                put_pbyte(g, kPlayerContact, c.contact);
            ASSERT_EQ(player_frame(g, kPlayerSlide), End::Returned) << c.what;
            if (sub == 2)
                ++sliding;
        }
        EXPECT_EQ(sliding, c.expected_sliding) << c.what;
        EXPECT_EQ(pbyte(g, kPlayerSubState), 3) << c.what;
        EXPECT_EQ(pbyte(g, kPlayerTimer), c.timer_after) << c.what;
        EXPECT_EQ(pbyte(g, kObjAnimNumber), 17) << c.what;
        // Under the ceiling the jump test was skipped on every frame of it.
        if (c.ceiling) {
            EXPECT_EQ(g.calls_of(kPlayerTryJump).size(), 1u) << c.what << ": only in the frame the ceiling ended";
        }
    }
}

TEST(PlayerSlide, HoldingDownSkipsTheJumpTestButNotTheOthers)
{
    Rig rig;
    GameMachine& g = rig.g;
    put_player(g, 7, 0, 300, 100);
    put_phalf(g, kPlayerPadHeld, kPadDown);
    for (int frame = 0; frame < 10; ++frame)
        ASSERT_EQ(player_frame(g, kPlayerSlide), End::Returned);
    EXPECT_TRUE(g.calls_of(kPlayerTryJump).empty());
    EXPECT_EQ(g.calls_of(kPlayerSlideTurn).size(), 10u);
    EXPECT_EQ(g.calls_of(kPlayerTryFall).size(), 10u);
}

// Stage flag 15: below the surface line the rising-effect counter is raised to 30 (a larger
// value stays) and no cloud is made; above it a cloud 24 pixels behind, 22 below, with the
// fields the launch gives it; a full effect pool makes none and the launch goes on.
TEST(PlayerSlide, TheFastLaunchMakesADustCloudOrRaisesTheRisingEffects)
{
    struct Case {
        const char* what;
        u8 below, effects, flip;
        bool pool_full;
        u8 effects_after;
        i32 cloud_x;  // 0: no cloud
    } cases[] = {
        {"below the line, counter 0", 1, 0, 0x40, false, 30, 0},
        {"below the line, counter 29", 1, 29, 0x40, false, 30, 0},
        {"below the line, counter 30", 1, 30, 0x40, false, 30, 0},
        {"below the line, counter 31 stays", 1, 31, 0x40, false, 31, 0},
        {"above the line, facing right", 0, 5, 0x40, false, 5, 150 - 24},
        {"above the line, facing left", 0, 5, 0, false, 5, 150 + 24},
        {"above the line, the pool full", 0, 5, 0x40, true, 5, 0},
    };
    for (const Case& c : cases) {
        Rig rig;
        GameMachine& g = rig.g;
        put_byte(g, kStageFlagFastSlide, 1);
        put_byte(g, kDustPaletteBase, 7);
        if (c.pool_full)
            for (u32 i = 0; i < kPoolFx.records; ++i)
                put_byte(g, kPoolFx.base + kPoolFx.record_bytes * i, 1);
        put_player(g, 7, 1, 150, 90);
        put_pbyte(g, kObjFlip, c.flip);
        put_pbyte(g, kPlayerBelowSurface, c.below);
        put_pbyte(g, kPlayerRiseEffects, c.effects);
        // Entry 1 with one tick left (obj_anim_set_at leaves the timer): the next step reaches
        // the launch entry.
        g.call(kObjAnimSetAt, {kPlayerRecord, 16, 1});
        put_pbyte(g, kObjFrameTimer, 1);
        const std::string pool = g.bytes(kPoolFx.base, kPoolFx.bytes());
        ASSERT_EQ(player_frame(g, kPlayerSlideLaunch), End::Returned) << c.what;
        EXPECT_EQ(pbyte(g, kPlayerSubState), 2) << c.what;
        EXPECT_EQ(pbyte(g, kPlayerRiseEffects), c.effects_after) << c.what;
        EXPECT_EQ(pword(g, kObjVx), c.flip ? 0x40000u : 0xFFFC0000u) << c.what;
        EXPECT_EQ(phalf(g, kObjXPixel), c.flip ? 158 : 142) << c.what;
        EXPECT_EQ(pbyte(g, kPlayerTimer), 30) << c.what;
        EXPECT_EQ(pbyte(g, kPlayerTimer2), 12) << c.what;
        if (c.cloud_x == 0) {
            EXPECT_EQ(g.bytes(kPoolFx.base, kPoolFx.bytes()), pool) << c.what << ": no cloud";
            continue;
        }
        const u32 cloud = kPoolFx.base;
        EXPECT_EQ(byte_at(g, cloud + kObjInUse), 1) << c.what;
        EXPECT_EQ(byte_at(g, cloud + kObjKind), 6) << c.what;
        EXPECT_EQ(byte_at(g, cloud + kObjParam), 128) << c.what;
        EXPECT_EQ(static_cast<i16>(g.half(cloud + kObjXPixel)), c.cloud_x) << c.what;
        EXPECT_EQ(static_cast<i16>(g.half(cloud + kObjYPixel)), 90 + 22) << c.what;
        EXPECT_EQ(byte_at(g, cloud + kObjAnimBank), 9) << c.what;
        EXPECT_EQ(byte_at(g, cloud + kObjFlip), c.flip) << c.what;
        EXPECT_EQ(byte_at(g, cloud + kObjProbeBox), 62) << c.what;
        EXPECT_EQ(byte_at(g, cloud + kObjPalette), 7 + 11) << c.what;
    }
}

// The rising effects' bound in guest cycles (loads untimed): a counter below 30 takes the
// store's block (0x8010CBEC to 0x8010CBFC: the 30, the store, the jump and its delay slot)
// after its test, a counter of 30 or more goes from the test straight on; every other block
// of the launch is the same for all of them.
TEST(PlayerSlide, OnlyACounterBelowTheBoundTakesTheRaise)
{
    Rig rig;
    GameMachine& g = rig.g;
    g.time_loads(false);
    put_byte(g, kStageFlagFastSlide, 1);
    struct Run {
        u8 effects, after;
    } runs[] = {{29, 30}, {29, 30}, {0, 30}, {30, 30}, {31, 31}, {255, 255}};  // the first brings the path in
    std::vector<u64> cycles;
    for (const Run& r : runs) {
        SCOPED_TRACE(static_cast<int>(r.effects));
        put_player(g, 7, 1, 150, 90);
        put_pbyte(g, kObjFlip, 0x40);
        put_pbyte(g, kPlayerBelowSurface, 1);
        put_pbyte(g, kPlayerRiseEffects, r.effects);
        g.call(kObjAnimSetAt, {kPlayerRecord, 16, 1});
        put_pbyte(g, kObjFrameTimer, 1);
        ASSERT_EQ(player_frame(g, kPlayerSlideLaunch), End::Returned);
        EXPECT_EQ(pbyte(g, kPlayerRiseEffects), r.after);
        EXPECT_EQ(pbyte(g, kPlayerSubState), 2);
        cycles.push_back(g.cycles());
    }
    const u64 raise = instructions_of({{0x8010CBEC, 0x8010CBFC}});
    EXPECT_EQ(cycles[2], cycles[1]) << "0 raised as 29 is";
    EXPECT_EQ(cycles[1] - cycles[3], raise) << "30 is not raised";
    EXPECT_EQ(cycles[4], cycles[3]);
    EXPECT_EQ(cycles[5], cycles[3]);
}

// The getting up entered at its second entry, with sp already lowered by the caller's frame:
// the same frame as from the first (the stand on the last entry, the slide test), s0 and ra
// kept in that frame.
TEST(PlayerSlide, TheGettingUpsSecondEntryRunsTheSameFrame)
{
    std::string records[2];
    for (int second = 0; second < 2; ++second) {
        Rig rig;
        GameMachine& g = rig.g;
        put_player(g, 7, 3, 150, 90);
        put_pbyte(g, kPlayerLowPosture, 1);
        g.call(kObjAnimSetAt, {kPlayerRecord, 17, 1});  // on the last entry, two ticks left
        put_pbyte(g, kObjFrameTimer, 2);
        g.r[16] = 0x12345678;
        const End end = second ? g.call(kPlayerSlideEndBody, {kPlayerRecord}, {0, kSentinel})
                               : g.call(kPlayerSlideEnd, {kPlayerRecord});
        ASSERT_EQ(end, End::Returned) << second;
        records[second] = g.bytes(kPlayerRecord, kPlayerRecordBytes);
        EXPECT_EQ(pbyte(g, kPlayerState), 0) << second;
        EXPECT_EQ(pbyte(g, kPlayerLowPosture), 0) << second;
        EXPECT_EQ(g.calls_of(kPlayerSlideTest).size(), 1u) << second;
        if (second) {
            EXPECT_EQ(g.word(kStack + 16), 0x12345678u) << "s0 kept at sp + 16";
            EXPECT_EQ(g.r[16], 0x12345678u) << "s0 given back";
        }
    }
    EXPECT_EQ(records[1], records[0]);
}

TEST(PlayerSlide, AnInterruptAtAResumePointOfTheLaunchLeavesTheSameFrame)
{
    struct Case {
        u8 fast, below, flip;
    } cases[] = {{0, 0, 0x40}, {0, 0, 0}, {1, 1, 0x40}, {1, 0, 0x40}, {1, 0, 0}};
    Rig rig;
    GameMachine& g = rig.g;
    const auto run = [&](size_t i) {
        const Case& c = cases[i];
        put_byte(g, kStageFlagFastSlide, c.fast);
        g.put_bytes(kPoolFx.base, std::string(kPoolFx.record_bytes, '\0'));
        put_player(g, 7, 1, 150, 90);
        put_pbyte(g, kObjFlip, c.flip);
        put_pbyte(g, kPlayerBelowSurface, c.below);
        g.call(kObjAnimSetAt, {kPlayerRecord, 16, 1});
        put_pbyte(g, kObjFrameTimer, 1);
        const End end = player_frame(g, kPlayerSlideLaunch);
        return std::to_string(static_cast<int>(end)) + g.bytes(kPlayerRecord, kPlayerRecordBytes) +
               g.bytes(kPoolFx.base, kPoolFx.record_bytes);
    };
    EXPECT_EQ(check_resumes(g, {0x8010CB98, 0x8010CC24, 0x8010CCBC}, std::size(cases), run), std::vector<u32>{});
}

} // namespace
