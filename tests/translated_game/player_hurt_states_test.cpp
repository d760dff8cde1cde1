// The player hurt: an enemy's hit (obj_hit_player, run for real) taking its damage off the
// life and sending the player into the hurt state, which plays its reaction out and arms the
// blink timer; the three reactions chosen on the first frame with what each sets, the random
// sound, the kind-7 object of stage flag 2; the reactions' movement on frames whose parameter
// is 0; the ways out of the hurt under a low ceiling; an interrupt at each resume point of
// the first frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/player_states_rig.h"
#include "tests/translated_game/tile_map_fixtures.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/hit_solid_addresses.h"
#include "translated_game/tile_map_addresses.h"

namespace {

using namespace gametest;
using namespace game;

// Knock-back and push (18, and 63 in the timed mode): the second entry holds the player still.
const std::vector<AnimEntry> kHurtAnim{{1, 2, 0}, {2, 1, 1}, {3, 1, 0}, {0x8004, 1, 0}};
const std::vector<AnimEntry> kHurtLowAnim{{5, 1, 1}, {6, 1, 0}, {0x8007, 1, 0}};
constexpr u32 kEnemy = 0x8015B174 + 96 * 2;

struct Rig {
    GameMachine g;
    Rig()
    {
        set_up_player_states(g);
        for (u32 n : {18u, 63u})
            put_player_anim(g, n, kHurtAnim);
        put_player_anim(g, 29, kHurtLowAnim);
    }
};

u32 hurt_sound_of(u32 r)
{
    return (r & 15) <= 13 ? 4 : (r & 1) == 0 ? 78 : 77;
}

// The enemy's hit: life 40 less the damage, the hurt state's first frame next.
TEST(PlayerHurt, AnEnemyHitTakesItsDamageAndTheReactionEndsWithTheBlinkTimer)
{
    struct Case {
        const char* what;
        u8 damage, stage_flag2;
        u8 life_after, blink;
        i32 drift;  // pixels of x over the reaction
    } cases[] = {
        {"damage 6", 6, 0, 34, 90, -6},
        {"damage beyond the life", 60, 0, 0, 90, -6},
        {"stage flag 2: no drift, a longer blink", 6, 1, 34, 120, 0},
    };
    for (const Case& c : cases) {
        Rig rig;
        GameMachine& g = rig.g;
        put_byte(g, kStageFlagHurtStill, c.stage_flag2);
        g.put_bytes(kPlayerHitBox, probe_box_bytes(8, 12, 0, 0, 0));
        g.put_bytes(0x80150800, probe_box_bytes(8, 8, 0, 0, 0));
        put_player(g, 0, 0, 100, 100);
        put_pbyte(g, kObjLife, 40);
        put_pbyte(g, kObjFlip, 0x40);
        put_pword(g, kObjHitbox, kPlayerHitBox);
        put_byte(g, kEnemy + kObjInUse, 1);
        put_byte(g, kEnemy + kObjLife, 1);
        put_byte(g, kEnemy + kObjContactDamage, c.damage);
        g.put_word(kEnemy + kObjX, 110u << 16);
        g.put_word(kEnemy + kObjY, 100u << 16);
        g.put_word(kEnemy + kObjHitbox, 0x80150800);
        ASSERT_EQ(g.call(kObjHitPlayer, {kEnemy}), End::Returned) << c.what;
        EXPECT_EQ(pbyte(g, kObjLife), c.life_after) << c.what;
        EXPECT_EQ(pbyte(g, kPlayerState), 8) << c.what;
        EXPECT_EQ(pbyte(g, kPlayerSubState), 0) << c.what;
        EXPECT_EQ(pbyte(g, kPlayerHitFlag), 1) << c.what;

        ScriptModel anim{kHurtAnim};
        int frames = 0;
        while (pbyte(g, kPlayerState) == 8 && frames < 20) {
            EXPECT_EQ(pbyte(g, kPlayerBlinkTimer), 0) << c.what << ": armed only at the end";
            ASSERT_EQ(player_frame(g, kPlayerHurt), End::Returned) << c.what;
            ++frames;
        }
        anim.start();
        int moves = 0;
        for (int f = 1; f < frames; ++f) {
            anim.step();
            moves += anim.param() == 0 ? 1 : 0;
        }
        EXPECT_EQ(frames, 5) << c.what << ": the first frame and the four ticks of the script";
        EXPECT_EQ(moves, 3) << c.what;
        EXPECT_EQ(phalf(g, kObjXPixel), 100 + c.drift) << c.what;
        EXPECT_EQ(pbyte(g, kPlayerState), 0) << c.what;
        EXPECT_EQ(pbyte(g, kPlayerBlinkTimer), c.blink) << c.what;
        EXPECT_EQ(pbyte(g, kPlayerAirborne), 0) << c.what;
        EXPECT_EQ(pbyte(g, kObjLife), c.life_after) << c.what << ": the reaction takes no more";
    }
}

// The first frame: which reaction, its sub-state, animation, velocity and flags; what every
// reaction clears; the sound from one random number; the mark of stage flag 2.
TEST(PlayerHurt, TheFirstFrameChoosesTheReaction)
{
    struct Case {
        const char* what;
        u8 free_move, low_ceiling, timed, stage_flag2, flip;
        u32 rng;  // the random word before (below 0x5556 the next number is its low half)
        u8 sub, anim, airborne, low_posture;
        u32 vx;
        u32 sound;
    } cases[] = {
        {"knock-back facing right", 0, 0, 0, 0, 0x40, 3, 1, 18, 1, 0, 0xFFFE0000, 4},
        {"knock-back facing left", 0, 0, 0, 0, 0, 13, 1, 18, 1, 0, 0x20000, 4},
        {"knock-back in the timed mode", 0, 0, 1, 0, 0x40, 14, 1, 63, 1, 0, 0, 78},
        {"knock-back with stage flag 2", 0, 0, 0, 1, 0x40, 15, 1, 18, 1, 0, 0, 77},
        {"under a low ceiling facing right", 0, 1, 0, 0, 0x40, 0x1E, 2, 29, 0, 1, 0x30000, 78},
        {"under a low ceiling facing left", 0, 1, 0, 0, 0, 0x2F, 2, 29, 0, 1, 0xFFFD0000, 77},
        {"pushed in the free-move mode", 1, 1, 1, 0, 0x40, 0x20, 3, 18, 7, 7, 0x12345, 4},
    };
    for (const Case& c : cases) {
        Rig rig;
        GameMachine& g = rig.g;
        put_byte(g, kStageFlagHurtStill, c.stage_flag2);
        g.put_word(kRngState, c.rng);
        put_player(g, 8, 0, 100, 100);
        put_pbyte(g, kObjFlip, c.flip);
        put_pbyte(g, kPlayerFreeMove, c.free_move);
        put_pbyte(g, kPlayerLowCeiling, c.low_ceiling);
        put_pbyte(g, kPlayerAltLife, c.timed);
        put_pbyte(g, kPlayerAirborne, 7);
        put_pbyte(g, kPlayerLowPosture, 7);
        put_pword(g, kObjVx, 0x12345);
        put_pword(g, kObjVy, 0x30000);
        put_pword(g, kObjAy, 0x4000);
        for (u32 f : {kPlayerAnimLockCount, kPlayerAnimLock, kPlayerGrapple, kPlayerActionBusy, kPlayerBurst,
                      kPlayerProtectScript, kPlayerByte103, kPlayerOnLadder})
            put_pbyte(g, f, 9);
        ASSERT_EQ(player_frame(g, kPlayerHurt), End::Returned) << c.what;
        EXPECT_EQ(pbyte(g, kPlayerState), 8) << c.what;
        EXPECT_EQ(pbyte(g, kPlayerSubState), c.sub) << c.what;
        EXPECT_EQ(pbyte(g, kObjAnimNumber), c.anim) << c.what;
        EXPECT_EQ(pbyte(g, kPlayerAirborne), c.airborne) << c.what;
        EXPECT_EQ(pbyte(g, kPlayerLowPosture), c.low_posture) << c.what;
        EXPECT_EQ(pword(g, kObjVx), c.vx) << c.what;
        EXPECT_EQ(pword(g, kObjVy), 0u) << c.what;
        EXPECT_EQ(pword(g, kObjAy), 0u) << c.what;
        for (u32 f : {kPlayerAnimLockCount, kPlayerAnimLock, kPlayerGrapple, kPlayerActionBusy, kPlayerBurst,
                      kPlayerProtectScript, kPlayerByte103, kPlayerOnLadder})
            EXPECT_EQ(pbyte(g, f), 0) << c.what << " +" << f;
        EXPECT_EQ(pbyte(g, kPlayerBlinkTimer), 0) << c.what;
        u32 state = c.rng;
        const u32 r = rng_step(state);
        EXPECT_EQ(g.word(kRngState), state) << c.what << ": one number drawn";
        ASSERT_EQ(g.calls_of(kSfxPlay).size(), 1u) << c.what;
        EXPECT_EQ(g.calls_of(kSfxPlay)[0].a[0], hurt_sound_of(r)) << c.what;
        EXPECT_EQ(g.calls_of(kSfxPlay)[0].a[0], c.sound) << c.what;
        // Stage flag 2's mark: the first free record of the third pool, hidden, kind 7.
        EXPECT_EQ(byte_at(g, kPoolP3.base + kObjInUse), c.stage_flag2 ? 0x80 : 0) << c.what;
        EXPECT_EQ(byte_at(g, kPoolP3.base + kObjKind), c.stage_flag2 ? 7 : 0) << c.what;
    }
}

TEST(PlayerHurt, AFullThirdPoolMakesNoMark)
{
    Rig rig;
    GameMachine& g = rig.g;
    put_byte(g, kStageFlagHurtStill, 1);
    for (u32 i = 0; i < kPoolP3.records; ++i)
        put_byte(g, kPoolP3.base + kPoolP3.record_bytes * i, 1);
    const std::string pool = g.bytes(kPoolP3.base, kPoolP3.bytes());
    put_player(g, 8, 0, 100, 100);
    ASSERT_EQ(player_frame(g, kPlayerHurt), End::Returned);
    EXPECT_EQ(g.bytes(kPoolP3.base, kPoolP3.bytes()), pool);
    EXPECT_EQ(pbyte(g, kPlayerSubState), 1);
}

// The push: 2 pixels a frame to the left whatever the facing, on frames with parameter 0,
// into the free-move state 18.
TEST(PlayerHurt, ThePushMovesLeftIntoTheFreeMoveState)
{
    for (u8 flip : {0, 0x40}) {
        Rig rig;
        GameMachine& g = rig.g;
        put_player(g, 8, 0, 100, 100);
        put_pbyte(g, kObjFlip, flip);
        put_pbyte(g, kPlayerFreeMove, 1);
        for (int f = 0; f < 5; ++f)
            ASSERT_EQ(player_frame(g, kPlayerHurt), End::Returned);
        EXPECT_EQ(phalf(g, kObjXPixel), 100 - 6) << int(flip);
        EXPECT_EQ(pbyte(g, kPlayerState), 18) << int(flip);
        EXPECT_EQ(pbyte(g, kPlayerSubState), 0) << int(flip);
        EXPECT_EQ(pbyte(g, kPlayerBlinkTimer), 90) << int(flip);
    }
}

// One frame of the hurt under a low ceiling after its first.
TEST(PlayerHurt, TheHurtUnderALowCeilingStandsSlidesOnOrFalls)
{
    struct Case {
        const char* what;
        u8 contact, ceiling, fast, flag2;
        u32 vx;
        u8 state, sub, low_posture, airborne, blink;
        u32 vx_after;
    } cases[] = {
        {"off an edge", 0, 1, 0, 0, 0x30000, 4, 0, 0, 1, 90, 0x30000},
        {"off an edge, stage flag 2", 0, 1, 0, 1, 0x30000, 4, 0, 0, 1, 120, 0x30000},
        {"on the ground, the ceiling ended", kContactFloor, 0, 0, 0, 0x30000, 0, 0, 0, 0, 90, 0x30000},
        {"on the ground under the ceiling", kContactFloor, 1, 0, 0, 0xFFFD0000, 7, 2, 1, 0, 90, 0xFFFD0000},
        {"under the ceiling, fast, left", kContactFloor, 1, 1, 0, 0xFFFD0000, 7, 2, 1, 0, 90, 0xFFFC0000},
        {"under the ceiling, fast, right", kContactFloor, 1, 1, 0, 0x30000, 7, 2, 1, 0, 90, 0x40000},
    };
    for (const Case& c : cases) {
        Rig rig;
        GameMachine& g = rig.g;
        put_byte(g, kStageFlagFastSlide, c.fast);
        put_byte(g, kStageFlagHurtStill, c.flag2);
        put_player(g, 8, 2, 100, 100);
        g.call(kObjAnimSetAt, {kPlayerRecord, 29, 0});
        put_pbyte(g, kObjFrameTimer, 1);
        put_pbyte(g, kPlayerContact, c.contact);
        put_pbyte(g, kPlayerLowCeiling, c.ceiling);
        put_pbyte(g, kPlayerLowPosture, 1);
        put_pbyte(g, kPlayerTimer, 13);
        put_pword(g, kObjVx, c.vx);
        // The first entry (parameter 1) with one tick left: the step reaches the second, parameter 0.
        ASSERT_EQ(player_frame(g, kPlayerHurt), End::Returned) << c.what;
        EXPECT_EQ(static_cast<i32>(pword(g, kObjX)), (100 << 16) + static_cast<i32>(c.vx)) << c.what;
        EXPECT_EQ(pbyte(g, kPlayerState), c.state) << c.what;
        EXPECT_EQ(pbyte(g, kPlayerSubState), c.sub) << c.what;
        EXPECT_EQ(pbyte(g, kPlayerLowPosture), c.low_posture) << c.what;
        EXPECT_EQ(pbyte(g, kPlayerAirborne), c.airborne) << c.what;
        EXPECT_EQ(pbyte(g, kPlayerBlinkTimer), c.blink) << c.what;
        EXPECT_EQ(pword(g, kObjVx), c.vx_after) << c.what;
        EXPECT_EQ(pbyte(g, kPlayerTimer), 13) << c.what << ": the slide goes on with its timer as it was";
    }
}

// The knock-back entered at its first call's delay slot, inside a caller's frame: s0 taken from
// a0 there and the frame's rest run without the first animation step.
TEST(PlayerHurt, TheKnockbackEnteredAtTheDelaySlotSkipsTheFirstStep)
{
    Rig rig;
    GameMachine& g = rig.g;
    put_player(g, 8, 1, 100, 100);
    g.call(kObjAnimSet, {kPlayerRecord, 18});
    put_pword(g, kObjVx, 0xFFFE0000);
    g.forget_calls();
    ASSERT_EQ(g.call(kPlayerHurtKnockbackSlot, {kPlayerRecord}, {0, kSentinel}), End::Returned);
    EXPECT_TRUE(g.m.calls_to(kObjAnimStep).empty());
    EXPECT_EQ(pbyte(g, kObjFrameTimer), 2) << "the animation not stepped";
    EXPECT_EQ(phalf(g, kObjXPixel), 98) << "the first entry's parameter is 0: the drift";
    EXPECT_EQ(pbyte(g, kPlayerSubState), 1);
}

TEST(PlayerHurt, AnInterruptAtAResumePointOfTheFirstFrameLeavesTheSameFrame)
{
    struct Case {
        u8 free_move, low_ceiling, flag2, full_pool;
    } cases[] = {{0, 0, 0, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 1, 1}};
    Rig rig;
    GameMachine& g = rig.g;
    const auto run = [&](size_t i) {
        const Case& c = cases[i];
        put_byte(g, kStageFlagHurtStill, c.flag2);
        g.put_bytes(kPoolP3.base, std::string(kPoolP3.bytes(), '\0'));
        if (c.full_pool)
            for (u32 k = 0; k < kPoolP3.records; ++k)
                put_byte(g, kPoolP3.base + kPoolP3.record_bytes * k, 1);
        g.put_word(kRngState, 0x1234);
        put_player(g, 8, 0, 100, 100);
        put_pbyte(g, kPlayerFreeMove, c.free_move);
        put_pbyte(g, kPlayerLowCeiling, c.low_ceiling);
        const End end = player_frame(g, kPlayerHurtStart);
        return std::to_string(static_cast<int>(end)) + g.bytes(kPlayerRecord, kPlayerRecordBytes) +
               g.bytes(kPoolP3.base, 8);
    };
    EXPECT_EQ(check_resumes(g, {0x8010CE24, 0x8010CE78, 0x8010CED0, 0x8010CF08, 0x8010CF34, 0x8010CF50},
                            std::size(cases), run),
              std::vector<u32>{});
}

} // namespace
