// The free-move state (facing exactly right from its first frame, the free-move step, the shot
// test and the animation step every frame), the drop (held still through the lead-in, 8 pixels
// a frame down from its end, the damage once on landing and floored at 0, the landing animation
// into the stand with the blink timer at 90, a random sound at entry and at the landing) and the
// action-animation state's five sub-states (the motion each goes on with and the state its end
// returns to, a landing before or in the end's frame). The rising and falling steps are doubles
// whose results a case scripts; the other player helpers are doubles that keep their calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/player_states_rig.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/tile_map_addresses.h"

namespace {

using namespace gametest;
using namespace game;

u32 drop_sound_of(u32 r)
{
    return (r & 15) < 8 ? 4 : (r & 1) == 0 ? 78 : 77;
}

// `plain` entries of one tick, then the end-marked one, held by a loop back onto it.
std::vector<AnimEntry> one_shot(u16 plain)
{
    std::vector<AnimEntry> s;
    for (u16 i = 0; i < plain; ++i)
        s.push_back({static_cast<u16>(1 + i), 1, 0});
    s.push_back({static_cast<u16>(0x8000 | (plain + 1)), 1, 0});
    s.push_back({1, 0, 0});
    return s;
}

struct Rig {
    GameMachine g;
    Rig()
    {
        set_up_player_states(g);
    }
};

TEST(PlayerFreeMove, TheFirstFrameFacesRightAndEveryFrameMovesShootsAndAnimates)
{
    Rig rig;
    GameMachine& g = rig.g;
    put_player(g, 18, 0, 60, 80);
    put_pbyte(g, kObjFlip, 0xC0);
    const std::vector<u32> order{kPlayerAnimByState, kPlayerFreeMoveStep, kPlayerShotCheck, kPlayerAnimStepByState};
    ASSERT_EQ(player_frame(g, kPlayerFreeMoveState), End::Returned);
    EXPECT_EQ(pbyte(g, kObjFlip), 0x40) << "the vertical flip cleared";
    EXPECT_EQ(pbyte(g, kPlayerAirborne), 1);
    EXPECT_EQ(pbyte(g, kPlayerSubState), 1);
    EXPECT_EQ(g.m.sequence_of(order), order);
    put_pbyte(g, kObjFlip, 0);
    g.forget_calls();
    ASSERT_EQ(player_frame(g, kPlayerFreeMoveState), End::Returned);
    EXPECT_EQ(pbyte(g, kObjFlip), 0) << "not turned after the first frame";
    EXPECT_EQ(g.m.sequence_of(order), (std::vector<u32>{kPlayerFreeMoveStep, kPlayerShotCheck, kPlayerAnimStepByState}));
    for (u32 callee : {kPlayerAnimByState, kPlayerAnimStepByState})
        for (const auto& c : g.calls_of(callee)) {
            EXPECT_EQ(c.a[0], kPlayerRecord);
            EXPECT_EQ(c.a[1], 2u);
        }
}

// The floor at y 160: the map collision of the update would set the landing bit on the frame
// that begins there, so the case sets it before such a frame.
TEST(PlayerDrop, TheDropFallsEightPixelsAFrameAndTakesTheDamageOnceOnLanding)
{
    struct Case {
        const char* what;
        i16 y;
        u8 life, damage;
        int frames;  // to the stand
        i16 y_after;
        u8 life_after;
    } cases[] = {
        // Held through frame 1, 8 moves on frames 2-9 to y 164, the landing on frame 10, the
        // landing animation's end on frame 11.
        {"from y 100", 100, 40, 12, 11, 164, 28},
        {"already on the ground", 170, 40, 12, 3, 170, 28},
        {"damage beyond the life", 100, 5, 12, 11, 164, 0},
        {"damage equal to the life", 100, 12, 12, 11, 164, 0},
    };
    for (const Case& c : cases) {
        Rig rig;
        GameMachine& g = rig.g;
        put_player_anim(g, 76, one_shot(2));
        put_player_anim(g, 78, one_shot(0));
        g.put_word(kRngState, 0x0123);
        put_player(g, 19, 0, 60, c.y);
        put_pbyte(g, kObjLife, c.life);
        put_pbyte(g, kPlayerDropDamage, c.damage);
        put_pword(g, kObjVx, 0x50000);
        for (u32 f : {kPlayerAnimLockCount, kPlayerAnimLock, kPlayerGrapple, kPlayerActionBusy, kPlayerBurst,
                      kPlayerProtectScript})
            put_pbyte(g, f, 3);
        int frames = 0;
        i16 y = c.y;
        while (pbyte(g, kPlayerState) == 19 && frames < 40) {
            put_pbyte(g, kPlayerContact, phalf(g, kObjYPixel) >= 160 ? kContactFloor : 0);
            const bool lead_in = frames < 1;
            const bool landed = pbyte(g, kPlayerAirborne) == 0 && frames > 0;
            ASSERT_EQ(player_frame(g, kPlayerDropState), End::Returned) << c.what;
            ++frames;
            if (!lead_in && !landed && pbyte(g, kPlayerContact) == 0)
                y += 8;
            EXPECT_EQ(phalf(g, kObjYPixel), y) << c.what << " frame " << frames;
            EXPECT_EQ(phalf(g, kObjXPixel), 60) << c.what << ": never sideways";
            EXPECT_EQ(pbyte(g, kObjLife), pbyte(g, kPlayerAirborne) ? c.life : c.life_after) << c.what;
        }
        EXPECT_EQ(frames, c.frames) << c.what;
        EXPECT_EQ(phalf(g, kObjYPixel), c.y_after) << c.what;
        EXPECT_EQ(pbyte(g, kObjLife), c.life_after) << c.what;
        EXPECT_EQ(pbyte(g, kPlayerState), 0) << c.what;
        EXPECT_EQ(pbyte(g, kPlayerSubState), 0) << c.what;
        EXPECT_EQ(pbyte(g, kPlayerBlinkTimer), 90) << c.what;
        EXPECT_EQ(pbyte(g, kPlayerHitFlag), 1) << c.what;
        EXPECT_EQ(pword(g, kObjVx), 0u) << c.what;
        EXPECT_EQ(pword(g, kObjVy), 0xFFF80000u) << c.what;
        for (u32 f : {kPlayerAnimLockCount, kPlayerAnimLock, kPlayerGrapple, kPlayerActionBusy, kPlayerBurst,
                      kPlayerProtectScript})
            EXPECT_EQ(pbyte(g, f), 0) << c.what << " +" << f;
        u32 state = 0x0123;
        const u32 first = drop_sound_of(rng_step(state));
        const u32 second = drop_sound_of(rng_step(state));
        const auto& sounds = g.calls_of(kSfxPlay);
        ASSERT_EQ(sounds.size(), 2u) << c.what;
        EXPECT_EQ(sounds[0].a[0], first) << c.what;
        EXPECT_EQ(sounds[1].a[0], second) << c.what;
    }
}

TEST(PlayerDrop, AnInterruptAtAResumePointLeavesTheSameFrame)
{
    struct Case {
        u8 sub, airborne, contact;
        i16 frame_word_end;  // 1: the animation on its end-marked entry
    } cases[] = {{0, 0, 0, 0}, {1, 1, 0, 1}, {1, 1, kContactFloor, 1}, {1, 0, 0, 1}, {1, 1, 0, 0}};
    Rig rig;
    GameMachine& g = rig.g;
    put_player_anim(g, 76, one_shot(2));
    put_player_anim(g, 78, one_shot(0));
    const auto run = [&](size_t i) {
        const Case& c = cases[i];
        g.put_word(kRngState, 0x0456);
        put_player(g, 19, c.sub, 60, 100);
        g.call(kObjAnimSet, {kPlayerRecord, c.airborne ? 76u : 78u});
        if (c.frame_word_end)
            g.call(kObjAnimSetAt, {kPlayerRecord, c.airborne ? 76u : 78u, c.airborne ? 2u : 0u});
        put_pbyte(g, kPlayerAirborne, c.airborne);
        put_pbyte(g, kPlayerContact, c.contact);
        put_pbyte(g, kObjLife, 30);
        put_pbyte(g, kPlayerDropDamage, 7);
        const End end = player_frame(g, kPlayerDropState);
        return std::to_string(static_cast<int>(end)) + g.bytes(kPlayerRecord, kPlayerRecordBytes);
    };
    const std::vector<u32> starts{0x8010DA84, 0x8010DA9C, 0x8010DAC4, 0x8010DAD8, 0x8010DAFC,
                                  0x8010DB18, 0x8010DB20, 0x8010DB48, 0x8010DB80};
    EXPECT_EQ(check_resumes(g, starts, std::size(cases), run), std::vector<u32>{});
}

// The action animation ends on frame `end_frame`; the rising and falling steps return what the
// case scripts (non-zero: still rising, still in the air).
TEST(PlayerAction, EachSubStateMovesItsWayAndItsEndReturnsToTheStateThatFits)
{
    struct Case {
        const char* what;
        u8 sub;
        int end_frame;
        std::vector<u32> air, fall;  // the steps' results, frame by frame
        u8 state, sub_after;
        std::vector<u8> subs;        // +3 after each frame before the end
        u32 air_calls, fall_calls, free_calls;
        bool fall_anim;
    } cases[] = {
        {"on the ground", 0, 3, {}, {}, 0, 0, {0, 0}, 0, 0, 0, false},
        {"rising to the end", 1, 2, {1, 1}, {}, 4, 1, {1}, 2, 0, 0, true},
        {"rising, then falling", 1, 3, {1, 0, 1}, {1}, 4, 1, {1, 2}, 2, 1, 0, true},
        {"falling, landing before the end", 2, 3, {}, {0, 1, 1}, 0, 0, {0, 0}, 0, 1, 0, false},
        {"falling, landing in the end's frame", 2, 2, {}, {1, 0}, 4, 1, {2}, 0, 2, 0, true},
        {"on a ladder", 3, 2, {}, {}, 6, 0, {3}, 0, 0, 0, false},
        {"in free move", 4, 4, {}, {}, 18, 0, {4, 4, 4}, 0, 0, 4, false},
    };
    for (const Case& c : cases) {
        Rig rig;
        GameMachine& g = rig.g;
        size_t air = 0, fall = 0;
        g.record_calls(kPlayerAirStep, 0, 0, [&](CPUState* ctx) { ctx->gpr[2] = c.air.at(air++); });
        g.record_calls(kPlayerFallStep, 0, 0, [&](CPUState* ctx) { ctx->gpr[2] = c.fall.at(fall++); });
        put_player_anim(g, 40, one_shot(static_cast<u16>(c.end_frame)));
        put_player(g, 20, c.sub, 60, 80);
        g.call(kObjAnimSet, {kPlayerRecord, 40});
        put_pbyte(g, kPlayerSubState2, 7);
        put_pbyte(g, kPlayerActionBusy, 1);
        put_pbyte(g, kPlayerAirborne, c.sub == 0 ? 0 : 1);
        const u32 x = pword(g, kObjX), y = pword(g, kObjY);
        std::vector<u8> subs;
        int frames = 0;
        while (pbyte(g, kPlayerState) == 20 && frames < 10) {
            ASSERT_EQ(player_frame(g, kPlayerActionAnim), End::Returned) << c.what;
            ++frames;
            if (pbyte(g, kPlayerState) == 20) {
                subs.push_back(pbyte(g, kPlayerSubState));
                EXPECT_EQ(pbyte(g, kPlayerActionBusy), 1) << c.what << ": cleared only on the way out";
            }
        }
        EXPECT_EQ(frames, c.end_frame) << c.what;
        EXPECT_EQ(subs, c.subs) << c.what;
        EXPECT_EQ(pbyte(g, kPlayerState), c.state) << c.what;
        EXPECT_EQ(pbyte(g, kPlayerSubState), c.sub_after) << c.what;
        EXPECT_EQ(pbyte(g, kPlayerSubState2), 7) << c.what << ": never touched";
        EXPECT_EQ(pbyte(g, kPlayerActionBusy), 0) << c.what;
        EXPECT_EQ(g.calls_of(kPlayerAirStep).size(), c.air_calls) << c.what;
        EXPECT_EQ(g.calls_of(kPlayerFallStep).size(), c.fall_calls) << c.what;
        EXPECT_EQ(g.calls_of(kPlayerFreeMoveStep).size(), c.free_calls) << c.what;
        if (c.fall_anim) {
            ASSERT_EQ(g.calls_of(kPlayerAnimByState).size(), 1u) << c.what;
            EXPECT_EQ(g.calls_of(kPlayerAnimByState)[0].a[1], 6u) << c.what;
        } else {
            EXPECT_TRUE(g.calls_of(kPlayerAnimByState).empty()) << c.what;
        }
        if (c.sub == 0 || c.sub == 3) {
            EXPECT_EQ(pword(g, kObjX), x) << c.what << ": no motion";
            EXPECT_EQ(pword(g, kObjY), y) << c.what << ": no motion";
        }
        if (c.what == std::string("falling, landing before the end")) {
            EXPECT_EQ(pbyte(g, kPlayerAirborne), 0) << c.what;
        }
    }
}

} // namespace
