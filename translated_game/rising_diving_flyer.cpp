// The walker kind's flyer left behind when its first zone is spent (state 2): it rises facing
// the player, climbs, hovers, dives along a heading it steers two steps a frame toward the
// player, pulls its heading back up and, home again and high over the player, hovers and
// dives again. Out of its first sub-state it sounds its engine every fifth frame; the player's
// shots can end it, and it hurts the player on contact.
//
// The routines lie back to back, each range running to the next routine's entry; s0 holds the
// record across calls. The rise's three continuations run inside its call, in its frame.
#include "runtime/kit/translated_kit.h"
#include "translated_game/enemy_kind_steps.h"
#include "translated_game/guest_frames.h"
#include "translated_game/player_addresses.h"

using namespace kit;
using namespace game;

namespace {

// The heading two steps toward `target`, the short way round (8-bit).
constexpr u32 steered(u32 heading, u32 target)
{
    return ((heading - target) & 0xFF) <= 128 ? (heading - 2) & 0xFF : (heading + 2) & 0xFF;
}

// The heading two steps back toward 0 (up).
constexpr u32 pulled_up(u32 heading)
{
    return heading <= 128 ? (heading - 2) & 0xFF : (heading + 2) & 0xFF;
}

} // namespace

// The frame: the sub-state's handler, the engine sound once out of the rise, the shots test.
GAME_ROUTINE(kDiverUpdate, 56, 0x801237B0, not_taken(0x801237BC), not_taken(0x801237C8), 0x801237D8, label(0x801237E8),
             label(0x801237F0), 0x801237F8, not_taken(0x8012380C), 0x80123818, 0x80123824, 0x80123830, 0x80123838,
             label(0x80123840), 0x80123848)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        RUN(1);
        ENEMY_DISPATCH(kObjSubState, kDiverSteps, 0x801237B0);
    RESUME(0x801237B0)
        r[V0] = LOAD8U(r[S0] + kObjSubState);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x801237F0);
    NOT_TAKEN(0x801237BC)
        r[V0] = LOAD8U(r[S0] + kObjStepSound);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x801237E8);
    NOT_TAKEN(0x801237C8)
        RUN(2);
        THROWN_CALL(kSfxPlayPanned, kSfxFlyerEngine, 0x801237D8);
    RESUME(0x801237D8)
        RUN(1);
        STORE8(r[S0] + kObjStepSound, kFlyerEngineFrames);
        RUN(2);
        GOTO(0x801237F0);
    LABEL(0x801237E8)
        RUN(1);
        STORE8(r[S0] + kObjStepSound, r[V0] - 1);
    LABEL(0x801237F0)
        THROWN_CALL(kObjHitBySecondPool, 0, 0x801237F8);
    RESUME(0x801237F8)
        FLYER_HIT_OUTCOME(0x8012380C, 0x80123818, 0x80123824, 0x80123830, 0x80123838, 0x80123840, 0x80123848)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Sub-state 0's head: a later run goes on at the step; the first rises at 0.75 pixel a frame.
GAME_ROUTINE(kDiverRise, 12, not_taken(0x80123878))
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD8U(r[S0] + kObjByte3);
        RUN(2);
        JUMP_IF(r[V0] != 0, kDiverRiseStep);
    NOT_TAKEN(0x80123878)
        RUN(1);
        STORE8(r[S0] + kObjByte3, 1);
        RUN(1);
        STORE32(r[S0] + kObjVy, 0xC000);
        RUN(1);
        FALL_THROUGH(kDiverRiseTimerSet);
    ROUTINE_END
}

GAME_ROUTINE(kDiverRiseTimerSet, 1)
{
    ROUTINE_BEGIN
        STORE8(r[S0] + kObjCountdown, 15);
        FALL_THROUGH(kDiverRiseSetup);
    ROUTINE_END
}

// Its hitbox, no speed across, the engine count, and the wake sound back at the step.
GAME_ROUTINE(kDiverRiseSetup, 8)
{
    ROUTINE_BEGIN
        RUN(2);
        STORE32(r[S0] + kObjHitbox, kWalkerContactBox);
        STORE32(r[S0] + kObjVx, 0);
        RUN(1);
        STORE8(r[S0] + kObjStepSound, kFlyerEngineFrames);
        THROWN_CALL(kSfxPlayPanned, kSfxFlyerWake, kDiverRiseStep);
    ROUTINE_END
}

// The rise: a run that finds the count at 0 holds still; facing the player; at the
// animation's end the climb.
GAME_ROUTINE(kDiverRiseStep, 22, not_taken(0x801238C4), 0x801238CC, 0x801238D4, 0x801238DC, not_taken(0x801238E8),
             label(0x801238F4))
{
    ROUTINE_BEGIN
        r[V0] = LOAD8U(r[S0] + kObjCountdown);
        RUN(1);
        STORE8(r[S0] + kObjCountdown, r[V0] - 1);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x801238CC);
    NOT_TAKEN(0x801238C4)
        THROWN_CALL(kObjMove, 0, 0x801238CC);
    RESUME(0x801238CC)
        THROWN_CALL(kObjFacePlayer, 0, 0x801238D4);
    RESUME(0x801238D4)
        THROWN_CALL(kObjAnimStep, 0, 0x801238DC);
    RESUME(0x801238DC)
        ENEMY_UNLESS_ANIM_END(0x801238F4);
    NOT_TAKEN(0x801238E8)
        RUN(1);
        STORE8(r[S0] + kObjSubState, 1);
        STORE8(r[S0] + kObjByte3, 0);
    LABEL(0x801238F4)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Sub-state 1: 21 runs up at 1.5 pixels a frame facing the player, animation 3.
GAME_ROUTINE(kDiverClimb, 36, not_taken(0x80123924), 0x8012394C, 0x80123954, 0x8012395C, 0x80123964, not_taken(0x80123978),
             label(0x80123984))
{
    ROUTINE_BEGIN
        ENEMY_OPEN_UNLESS_SET(kObjByte3, 0x8012394C);
    NOT_TAKEN(0x80123924)
        RUN(1);
        STORE8(r[S0] + kObjByte3, 1);
        RUN(1);
        STORE8(r[S0] + kObjCountdown, 20);
        RUN(2);
        STORE32(r[S0] + kObjVy, 0x18000);
        STORE32(r[S0] + kObjVx, 0);
        THROWN_CALL(kObjAnimSet, 3, 0x8012394C);
    RESUME(0x8012394C)
        THROWN_CALL(kObjFacePlayer, 0, 0x80123954);
    RESUME(0x80123954)
        THROWN_CALL(kObjMove, 0, 0x8012395C);
    RESUME(0x8012395C)
        THROWN_CALL(kObjAnimStep, 0, 0x80123964);
    RESUME(0x80123964)
        ENEMY_COUNT_THEN(2, 0x80123978, 0x80123984)
    ROUTINE_END
}

// Sub-state 2: 31 runs animating in place.
GAME_ROUTINE(kDiverHover, 26, not_taken(0x801239B4), label(0x801239C4), 0x801239CC, not_taken(0x801239E0), label(0x801239EC))
{
    ROUTINE_BEGIN
        ENEMY_OPEN_UNLESS_SET(kObjByte3, 0x801239C4);
    NOT_TAKEN(0x801239B4)
        RUN(1);
        STORE8(r[S0] + kObjByte3, 1);
        RUN(1);
        STORE8(r[S0] + kObjCountdown, 30);
    LABEL(0x801239C4)
        THROWN_CALL(kObjAnimStep, 0, 0x801239CC);
    RESUME(0x801239CC)
        ENEMY_COUNT_THEN(3, 0x801239E0, 0x801239EC)
    ROUTINE_END
}

// Sub-state 3: 128 runs along a heading steered two steps a frame toward the player, from
// straight across the way it faces.
GAME_ROUTINE(kDiverDive, 56, 0x80123A14, not_taken(0x80123A20), label(0x80123A40), 0x80123A54, not_taken(0x80123A64),
             label(0x80123A78), 0x80123A9C, 0x80123AA4, 0x80123AAC, not_taken(0x80123AC0), label(0x80123ACC))
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(2);
        r[S0] = r[A0];
        CALL(kObjFacePlayer, 0x80123A14);
    RESUME(0x80123A14)
        r[V0] = LOAD8U(r[S0] + kObjByte3);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80123A40);
    NOT_TAKEN(0x80123A20)
        RUN(1);
        STORE8(r[S0] + kObjByte3, 1);
        r[V0] = LOAD8U(r[S0] + kObjFlip);
        RUN(2);
        STORE8(r[S0] + kObjFirstShot, r[V0] != 0 ? 64 : 192);
        RUN(1);
        STORE8(r[S0] + kObjCountdown, 127);
    LABEL(0x80123A40)
        RUN(5);
        r[A0] = r[S0];
        r[A1] = kPlayerRecord;
        CALL(kObjDirectionTo, 0x80123A54);
    RESUME(0x80123A54)
        r[V1] = LOAD8U(r[S0] + kObjFirstShot);
        RUN(3);
        r[V0] &= 0xFF;
        GOTO_IF(r[V0] == r[V1], 0x80123A78);
    NOT_TAKEN(0x80123A64)
        RUN(4);
        STORE8(r[S0] + kObjFirstShot, steered(r[V1], r[V0]));
    LABEL(0x80123A78)
        r[A2] = LOAD8U(r[S0] + kObjFirstShot);
        RUN(8);
        r[A0] = r[S0];
        r[A1] = kFlyerSpeed;
        CALL(kObjSetVelocityDir, 0x80123A9C);
    RESUME(0x80123A9C)
        THROWN_CALL(kObjMove, 0, 0x80123AA4);
    RESUME(0x80123AA4)
        THROWN_CALL(kObjAnimStep, 0, 0x80123AAC);
    RESUME(0x80123AAC)
        ENEMY_COUNT_THEN(4, 0x80123AC0, 0x80123ACC)
    ROUTINE_END
}

// Sub-state 4: the heading pulled back toward up; home (within 639 pixels of its stage
// entry's x) and more than 64 pixels over the player, the hover again.
GAME_ROUTINE(kDiverPullUp, 47, not_taken(0x80123AFC), label(0x80123B10), 0x80123B18, 0x80123B28, 0x80123B30, 0x80123B38,
             not_taken(0x80123B60), not_taken(0x80123B7C), label(0x80123B88))
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD8U(r[S0] + kObjFirstShot);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80123B10);
    NOT_TAKEN(0x80123AFC)
        RUN(4);
        STORE8(r[S0] + kObjFirstShot, pulled_up(r[V0]));
    LABEL(0x80123B10)
        THROWN_CALL(kObjFacePlayer, 0, 0x80123B18);
    RESUME(0x80123B18)
        r[A2] = LOAD8U(r[S0] + kObjFirstShot);
        RUN(3);
        r[A0] = r[S0];
        r[A1] = kFlyerSpeed;
        CALL(kObjSetVelocityDir, 0x80123B28);
    RESUME(0x80123B28)
        THROWN_CALL(kObjMove, 0, 0x80123B30);
    RESUME(0x80123B30)
        THROWN_CALL(kObjAnimStep, 0, 0x80123B38);
    RESUME(0x80123B38)
        r[V0] = LOAD32(r[S0] + kObjSpawnLink);
        r[V1] = LOAD16U(r[V0] + 4);
        r[V0] = LOAD16U(r[S0] + kObjXPixel);
        RUN(7);
        GOTO_IF(((r[V0] - r[V1] + 639) & 0xFFFF) >= 1279, 0x80123B88);
    NOT_TAKEN(0x80123B60)
        r[V0] = LOAD16S(kPlayerRecord + kObjYPixel);
        r[V1] = LOAD16S(r[S0] + kObjYPixel);
        RUN(5);
        GOTO_IF(static_cast<i32>(r[V0] - r[V1]) <= 64, 0x80123B88);
    NOT_TAKEN(0x80123B7C)
        RUN(1);
        STORE8(r[S0] + kObjSubState, 2);
        STORE8(r[S0] + kObjByte3, 0);
    LABEL(0x80123B88)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}
