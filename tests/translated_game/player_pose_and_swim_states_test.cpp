// The pose state: animation 30 once on its first frame, the cues 1 and 2 (animations 31 and 32,
// the first with its random sound) consumed in one frame, one animation step every frame. The
// swim: its sub-states' frame counts from a stroke to the fall, a stroke while settling, the
// exits at the surface and on the ground in their order, the per-frame calls. The swim motion
// step is a double that counts the stroke timer down as that step does; the other steps of the
// player helpers are doubles that only keep their calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/player_states_rig.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/tile_map_addresses.h"

namespace {

using namespace gametest;
using namespace game;

const std::vector<AnimEntry> kPoseAnim{{1, 3, 0}, {2, 3, 0}, {3, 3, 0}, {4, 3, 0}, {5, 3, 0}, {6, 3, 0}};

struct PoseRig {
    GameMachine g;
    PoseRig()
    {
        set_up_player_states(g);
        for (u32 n : {30u, 31u, 32u})
            put_player_anim(g, n, kPoseAnim);
    }
};

TEST(PlayerPose, TheFirstFrameAndTheCuesStartTheirAnimationsAndEveryFrameStepsIt)
{
    PoseRig rig;
    GameMachine& g = rig.g;
    put_player(g, 15, 0, 60, 80);
    for (u32 f : {kPlayerActionBusy, kPlayerGrapple, kPlayerBurst, kPlayerAnimLock, kPlayerLowPosture})
        put_pbyte(g, f, 3);
    g.put_word(kRngState, 0x0009);
    struct Frame {
        u8 cue;  // written into +3 before the frame (0: none)
        u8 anim;
        u8 timer;  // the animation's timer after the frame's step
    } frames[] = {{0, 30, 2}, {0, 30, 1}, {1, 31, 2}, {0, 31, 1}, {2, 32, 2}, {0, 32, 1}, {0, 32, 3}};
    int i = 0;
    for (const Frame& f : frames) {
        if (f.cue != 0)
            put_pbyte(g, kPlayerSubState, f.cue);
        ASSERT_EQ(player_frame(g, kPlayerPose), End::Returned) << i;
        EXPECT_EQ(pbyte(g, kObjAnimNumber), f.anim) << i;
        EXPECT_EQ(pbyte(g, kObjFrameTimer), f.timer) << i;
        EXPECT_EQ(pbyte(g, kPlayerSubState), 0) << i;
        ++i;
    }
    EXPECT_EQ(pbyte(g, kPlayerSubState2), 1);
    EXPECT_EQ(pbyte(g, kPlayerAirborne), 1);
    for (u32 f : {kPlayerActionBusy, kPlayerGrapple, kPlayerBurst, kPlayerAnimLock, kPlayerLowPosture})
        EXPECT_EQ(pbyte(g, f), 0) << f;
    u32 state = 0x0009;
    EXPECT_EQ(rng_step(state), 9u);
    EXPECT_EQ(g.word(kRngState), state) << "one number drawn";
    ASSERT_EQ(g.calls_of(kSfxPlay).size(), 1u);
    EXPECT_EQ(g.calls_of(kSfxPlay)[0].a[0], 77u) << "9: not below 8, odd";
}

// Cue 1's sound over the low four bits of the random number: 4 for 0-7, 78 for the even and 77
// for the odd of 8-15 (a state below 0x5556 gives its own low half as the number).
TEST(PlayerPose, TheCueSoundFollowsTheRandomNumber)
{
    for (u32 r = 0; r < 16; ++r) {
        PoseRig rig;
        GameMachine& g = rig.g;
        put_player(g, 15, 1, 60, 80);
        put_pbyte(g, kPlayerSubState2, 1);
        g.put_word(kRngState, 0x120 + r);
        ASSERT_EQ(player_frame(g, kPlayerPose), End::Returned);
        ASSERT_EQ(g.calls_of(kSfxPlay).size(), 1u);
        EXPECT_EQ(g.calls_of(kSfxPlay)[0].a[0], r < 8 ? 4u : r % 2 == 0 ? 78u : 77u) << r;
    }
}

TEST(PlayerPose, ACueBeforeTheSetUpPlaysOneFrame)
{
    PoseRig rig;
    GameMachine& g = rig.g;
    put_player(g, 15, 2, 60, 80);
    ASSERT_EQ(player_frame(g, kPlayerPose), End::Returned);
    EXPECT_EQ(pbyte(g, kObjAnimNumber), 32);
    ASSERT_EQ(player_frame(g, kPlayerPose), End::Returned);
    EXPECT_EQ(pbyte(g, kObjAnimNumber), 30);
    EXPECT_EQ(pbyte(g, kPlayerSubState2), 1);
}

struct SwimRig {
    GameMachine g;
    SwimRig()
    {
        put_substate_tables(g);
        record_player_helpers(g);
        g.record_calls(kPlayerSwimMotion, 0, 0, [this](CPUState*) {
            const u8 t = byte_at(g, kPlayerRecord + kPlayerStrokeTimer);
            if (t != 0)
                put_byte(g, kPlayerRecord + kPlayerStrokeTimer, static_cast<u8>(t - 1));
        });
        g.put_half(kSurfaceLineY, 100);
    }
    std::vector<u32> indexes_of(u32 callee) const
    {
        std::vector<u32> v;
        for (const auto& c : g.calls_of(callee))
            v.push_back(c.a[1]);
        return v;
    }
};

// A stroke just before frame 1: 5 frames of sub-state 0, sub-state 1 up to frame 56 (the
// timer of 55 seen non-zero through frame 55), 5 frames of sub-state 2, the fall.
TEST(PlayerSwim, FromAStrokeToTheFallTheSubStatesRunTheirFrames)
{
    SwimRig rig;
    GameMachine& g = rig.g;
    put_player(g, 16, 0, 60, 200);
    put_pbyte(g, kPlayerStrokeTimer, 55);
    std::vector<u8> subs;
    int frames = 0;
    while (pbyte(g, kPlayerState) == 16 && frames < 100) {
        subs.push_back(pbyte(g, kPlayerSubState));
        ASSERT_EQ(player_frame(g, kPlayerSwim), End::Returned);
        ++frames;
    }
    std::vector<u8> expected(5, 0);
    expected.insert(expected.end(), 51, 1);
    expected.insert(expected.end(), 5, 2);
    EXPECT_EQ(subs, expected);
    EXPECT_EQ(frames, 61);
    EXPECT_EQ(pbyte(g, kPlayerState), 4);
    EXPECT_EQ(pbyte(g, kPlayerSubState), 0);
    EXPECT_EQ(pbyte(g, kPlayerSubState2), 0);
    EXPECT_EQ(rig.indexes_of(kPlayerAnimByState), (std::vector<u32>{23, 21, 23, 6}));
    std::vector<u32> steps(5, 23);
    steps.insert(steps.end(), 51, 21);
    EXPECT_EQ(rig.indexes_of(kPlayerAnimStepByState), steps) << "sub-state 2 does not step";
    for (u32 callee : {kPlayerFaceInput, kPlayerSwimMotion, kPlayerTryStroke, kPlayerTryLadder, kPlayerShotCheck}) {
        EXPECT_EQ(g.calls_of(callee).size(), 61u) << std::hex << callee;
        for (const auto& c : g.calls_of(callee))
            EXPECT_EQ(c.a[0], kPlayerRecord);
    }
}

TEST(PlayerSwim, AStrokeWhileSettlingReturnsToTheStrokeInTheSameFrame)
{
    SwimRig rig;
    GameMachine& g = rig.g;
    put_player(g, 16, 2, 60, 200);
    ASSERT_EQ(player_frame(g, kPlayerSwim), End::Returned);
    ASSERT_EQ(player_frame(g, kPlayerSwim), End::Returned);
    EXPECT_EQ(pbyte(g, kPlayerTimer), 3);
    put_pbyte(g, kPlayerStrokeTimer, 55);
    g.forget_calls();
    ASSERT_EQ(player_frame(g, kPlayerSwim), End::Returned);
    EXPECT_EQ(pbyte(g, kPlayerSubState), 1);
    EXPECT_EQ(pbyte(g, kPlayerSubState2), 1);
    EXPECT_EQ(rig.indexes_of(kPlayerAnimByState), std::vector<u32>{21});
    EXPECT_EQ(rig.indexes_of(kPlayerAnimStepByState), std::vector<u32>{21});
    EXPECT_EQ(pbyte(g, kPlayerTimer), 3) << "the settling count is left";
}

// One frame of sub-state 1 (its set-up done, the stroke timer running): the surface exit
// within 8 pixels below the line with up held and a jump newly pressed, the ground after it.
TEST(PlayerSwim, TheSurfaceAndTheGroundEndTheSwimInTheirOrder)
{
    struct Case {
        const char* what;
        i16 y;
        u16 held, pressed;
        u8 contact;
        u8 state;
        std::vector<u32> anims;
    } cases[] = {
        {"at the line + 7", 107, kPadUp, 0x20, 0, 3, {4}},
        {"at the line - 20", 80, kPadUp, 0x40, 0, 3, {4}},
        {"at the line + 8", 108, kPadUp, 0x20, 0, 16, {}},
        {"up not held", 104, kPadRight, 0x20, 0, 16, {}},
        {"no new press", 104, kPadUp, 0x0F, 0, 16, {}},
        {"on the ground", 150, 0, 0, kContactFloor, 0, {2}},
        {"the ground after the surface", 104, kPadUp, 0x60, kContactFloor, 0, {4, 2}},
    };
    for (const Case& c : cases) {
        SwimRig rig;
        GameMachine& g = rig.g;
        put_player(g, 16, 1, 60, c.y);
        put_pbyte(g, kPlayerSubState2, 1);
        put_pbyte(g, kPlayerStrokeTimer, 20);
        put_phalf(g, kPlayerPadHeld, c.held);
        put_phalf(g, kPlayerPadPressed, c.pressed);
        put_pbyte(g, kPlayerContact, c.contact);
        ASSERT_EQ(player_frame(g, kPlayerSwim), End::Returned) << c.what;
        EXPECT_EQ(pbyte(g, kPlayerState), c.state) << c.what;
        EXPECT_EQ(pbyte(g, kPlayerSubState), c.state == 16 ? 1 : 0) << c.what;
        EXPECT_EQ(pbyte(g, kPlayerSubState2), c.state == 16 ? 1 : 0) << c.what;
        EXPECT_EQ(rig.indexes_of(kPlayerAnimByState), c.anims) << c.what;
        // The calls in their order, the shot test last.
        EXPECT_EQ(g.m.sequence_of({kPlayerSwimStroke, kPlayerFaceInput, kPlayerSwimMotion, kPlayerTryStroke,
                                   kPlayerTryLadder, kPlayerShotCheck}),
                  (std::vector<u32>{kPlayerSwimStroke, kPlayerFaceInput, kPlayerSwimMotion, kPlayerTryStroke,
                                    kPlayerTryLadder, kPlayerShotCheck}))
            << c.what;
    }
}

} // namespace
