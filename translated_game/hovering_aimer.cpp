// The hovering aimer: an object that swings about a home point (up and down, and left and
// right when its spawn byte is non-zero), carries an attached kind-25 effect, looks for the
// player below on the side it faces every 129 frames, turns its aim toward the player in
// steps of 16 and launches a main-pool object along the aim with a flash, then holds the
// launch pose before looking again. Shots of the second pool wear it down; on the hit that
// ends its life it bursts, rolls a drop and goes.
#include "runtime/kit/translated_kit.h"
#include "translated_game/aimer_and_variant_addresses.h"
#include "translated_game/enemy_kind_addresses.h"
#include "translated_game/enemy_steps.h"
#include "translated_game/guest_frames.h"
#include "translated_game/object_idioms.h"
#include "translated_game/object_state_dispatch.h"

using namespace kit;
using namespace game;

namespace {

// The frame of the aiming and launch animations that shows an aim direction: 0 along the
// facing side, 4 straight down.
constexpr u32 aim_frame(u32 aim, u32 flip)
{
    const u32 rounded = aim & 0xF0;
    return (((flip & kFlipX) != 0 ? rounded - 64 : 192 - rounded) & 0xF0) >> 4;
}

// A point moved by an offset written for a left-facing aimer.
constexpr u32 facing_point(u32 at, u32 dx, u32 flip)
{
    return static_cast<u32>(static_cast<i16>((flip & kFlipX) != 0 ? at - dx : at + dx));
}

// Whether a swing's acceleration flips: more than `limit` pixels past the home point (`past`,
// the position less the home) on the side the acceleration still drives the aimer toward.
constexpr bool swing_flips(i32 past, u32 accel, i32 limit)
{
    return past > limit ? static_cast<i32>(accel) > 0 : -past > limit && static_cast<i32>(accel) < 0;
}

// The acceleration after a flip: back toward the home point.
constexpr u32 swing_back(i32 past, i32 limit, u32 accel)
{
    return past > limit ? 0u - accel : accel;
}

} // namespace

// Per frame: the state's routine; unless it left the aimer destroyed, the bank's palette
// again, the player's shots (a hit with life left flashes palette 0, the last one destroys
// it), the player, the draw queue and the release off screen.
GAME_ROUTINE(kHoverAimerUpdate, 49, 0x801246A4, not_taken(0x801246B4), 0x801246CC, 0x801246F4, 0x801246FC,
             0x80124704, not_taken(0x8012470C), 0x80124718)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        r[V0] = LOAD8U(r[S0] + kObjState);
        RUN(6);
        r[V0] = LOAD32(kHoverStates + 4 * r[V0]);
        RUN(2);
        CALL(r[V0], 0x801246A4);
    RESUME(0x801246A4)
        r[V0] = LOAD8U(r[S0] + kObjState);
        RUN(3);
        GOTO_IF(r[V0] == 2, 0x80124718);
    NOT_TAKEN(0x801246B4)
        r[V0] = LOAD8U(r[S0] + kObjAnimBank);
        RUN(1);
        r[V0] = LOAD8U(kBankPaletteTable + r[V0]);
        STORE8(r[S0] + kObjPalette, r[V0]);
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjHitBySecondPool, 0x801246CC);
    RESUME(0x801246CC)
        RUN(4);
        r[V0] &= 0xFF;
        STORE8_OR_RUN(r[V0] == kHitDamaged, r[S0] + kObjPalette, 0);
        RUN(2);
        STORE8_OR_RUN(r[V0] == kHitKilled, r[S0] + kObjState, 2);
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjHitPlayer, 0x801246F4);
    RESUME(0x801246F4)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjVisibleUpdate, 0x801246FC);
    RESUME(0x801246FC)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjOnScreen, 0x80124704);
    RESUME(0x80124704)
        RUN(2);
        GOTO_IF((r[V0] & 0xFF) != 0, 0x80124718);
    NOT_TAKEN(0x8012470C)
        RUN(3);
        r[A0] = r[S0];
        CALL(kObjFreeClearLink, 0x80124718);
    RESUME(0x80124718)
        RUN(1);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 0: the kind's entry, the attached effect (without one the start waits for the next
// frame), facing the player with the aim along the facing side, the swing's first home point
// and, for a swinging aimer, an acceleration toward the player.
GAME_ROUTINE(kHoverAimerStart, 73, 0x8012474C, 0x80124754, not_taken(0x8012475C), 0x80124790, 0x801247A0,
             not_taken(0x801247FC), label(0x80124818), 0x80124838)
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 2);
        RUN(1);
        r[S0] = r[A0];
        RUN(2);
        CALL(kObjInitKind, 0x8012474C);
    RESUME(0x8012474C)
        RUN(2);
        CALL(kObjAllocFx, 0x80124754);
    RESUME(0x80124754)
        RUN(2);
        r[S1] = r[V0];
        GOTO_IF(r[V0] == 0, 0x80124838);
    NOT_TAKEN(0x8012475C)
        RUN(2);
        STORE8(r[S1] + kObjInUse, 1);
        STORE8(r[S1] + kObjParam, 0);
        STORE8(r[S1] + kObjKind, kHoverFxKind);
        STORE8(r[S1] + kObjState, 0);
        r[V0] = LOAD32(r[S0] + kObjX);
        STORE32(r[S1] + kObjX, r[V0]);
        r[V0] = LOAD32(r[S0] + kObjY);
        STORE32(r[S1] + kObjY, r[V0]);
        RUN(3);
        r[A0] = r[S1];
        CALL(kObjFacePlayer, 0x80124790);
    RESUME(0x80124790)
        STORE32(r[S1] + kHoverFxParent, r[S0]);
        STORE32(r[S0] + kHoverEffect, r[S1]);
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjFacePlayer, 0x801247A0);
    RESUME(0x801247A0)
        r[V0] = LOAD8U(r[S0] + kObjFlip);
        RUN(3);
        r[V1] = (r[V0] & kFlipX) != 0 ? kHoverAimRight : kHoverAimLeft;
        STORE8(r[S0] + kHoverAim, r[V1]);
        STORE8(r[S1] + kObjFlip, r[V0]);
        RUN(3);
        STORE8(r[S0] + kObjDrawLayer, kHoverLayer);
        STORE8(r[S0] + kHoverTurnTimer, kHoverTurnEvery);
        STORE8(r[S0] + kHoverCountdown, kHoverLookEvery);
        STORE8(r[S0] + kObjState, 1);
        STORE8(r[S0] + kObjSubState, 0);
        STORE8(r[S0] + kObjByte3, 0);
        RUN(2);
        STORE32(r[S0] + kObjAy, kHoverAy);
        r[V0] = LOAD16U(r[S0] + kObjYPixel);
        STORE16(r[S0] + kHoverHomeY, r[V0]);
        r[V0] = LOAD8U(r[S0] + kObjParam);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80124818);
    NOT_TAKEN(0x801247FC)
        r[V0] = LOAD8U(r[S0] + kObjFlip);
        RUN(3);
        r[V1] = r[V0] != 0 ? kHoverAx : 0u - kHoverAx;
        STORE32(r[S0] + kObjAx, r[V1]);
        r[V0] = LOAD16U(r[S0] + kObjXPixel);
        STORE16(r[S0] + kHoverHomeX, r[V0]);
    LABEL(0x80124818)
        RUN(2);
        STORE32(r[S0] + kObjHitbox, kHoverHitbox);
        RUN(5);
        r[A0] = r[S0];
        r[A1] = kHoverAnimAim;
        CALL(kObjAnimSet, 0x80124838);
    RESUME(0x80124838)
        RUN(1);
        CLOSE_FRAME(32, 2);
    ROUTINE_END
}

// State 1: the swing, then the aiming step of the sub-state byte.
GAME_ROUTINE(kHoverAimerActive, 18, 0x80124868, 0x8012488C)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(2);
        r[S0] = r[A0];
        CALL(kHoverFloatStep, 0x80124868);
    RESUME(0x80124868)
        r[V0] = LOAD8U(r[S0] + kObjSubState);
        RUN(3);
        r[V0] = LOAD32(kHoverSubStates + 4 * r[V0]);
        RUN(4);
        r[A0] = r[S0];
        CALL(r[V0], 0x8012488C);
    RESUME(0x8012488C)
        CLOSE_FRAME_SHORT(24, 1);
    ROUTINE_END
}

// The word before the swing: an entry of its own that only goes on into it.
GAME_ROUTINE(kHoverFloatStepEntry, 1)
{
    ROUTINE_BEGIN
        RUN(1);
        FALL_THROUGH(kHoverFloatStep);
    ROUTINE_END
}

// The swing: an acceleration flips once the aimer is more than 128 pixels (16 vertically)
// past the point of the last flip on the side it still drives toward, and that point moves
// to where the flip happened. A vertical flip goes on into the home y's store, everything
// else straight to the move.
GAME_ROUTINE(kHoverFloatStep, 55, not_taken(0x801248BC), label(0x8012491C))
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        r[V0] = LOAD8U(r[S0] + kObjParam);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x8012491C);
    NOT_TAKEN(0x801248BC)
        r[V0] = LOAD16S(r[S0] + kObjXPixel);
        r[V1] = LOAD16S(r[S0] + kHoverHomeX);
        r[A1] = LOAD32(r[S0] + kObjAx);
        RUN(19);
        // a2: the new acceleration, a3: whether it flips.
        r[A2] = swing_back(static_cast<i32>(r[V0] - r[V1]), kHoverSwingX, kHoverAx);
        r[A3] = swing_flips(static_cast<i32>(r[V0] - r[V1]), r[A1], kHoverSwingX);
        STORE32_OR_RUN(r[A3] != 0, r[S0] + kObjAx, r[A2]);
        STORE16_OR_RUN(r[A3] != 0, r[S0] + kHoverHomeX, r[V0]);
    LABEL(0x8012491C)
        r[V1] = LOAD16S(r[S0] + kObjYPixel);
        r[V0] = LOAD16S(r[S0] + kHoverHomeY);
        r[A1] = LOAD32(r[S0] + kObjAy);
        RUN(18);
        r[A2] = swing_back(static_cast<i32>(r[V1] - r[V0]), kHoverSwingY, kHoverAy);
        r[A3] = swing_flips(static_cast<i32>(r[V1] - r[V0]), r[A1], kHoverSwingY);
        STORE32_OR_RUN(r[A3] != 0, r[S0] + kObjAy, r[A2]);
        RUN(2);
        JUMP_IF(r[A3] == 0, kHoverFloatMove);
        FALL_THROUGH(kHoverFloatHomeY);
    ROUTINE_END
}

// The home y moved to where the vertical swing flipped (v1), on into the move.
GAME_ROUTINE(kHoverFloatHomeY, 1)
{
    ROUTINE_BEGIN
        STORE16(r[S0] + kHoverHomeY, r[V1]);
        FALL_THROUGH(kHoverFloatMove);
    ROUTINE_END
}

// The move, then the speeds held to a pixel a frame vertically and half a pixel across, on
// the side the acceleration drives them; the swing's frame closed.
GAME_ROUTINE(kHoverFloatMove, 37, 0x80124988)
{
    ROUTINE_BEGIN
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjMoveAccel, 0x80124988);
    RESUME(0x80124988)
        r[V0] = LOAD32(r[S0] + kObjAy);
        r[V1] = LOAD32(r[S0] + kObjVy);
        RUN(12);
        r[A1] = static_cast<i32>(r[V0]) > 0 ? 0u - kHoverVyMost : kHoverVyMost;
        r[A2] = static_cast<i32>(r[V0]) > 0 ? static_cast<i32>(r[V1]) < static_cast<i32>(r[A1])
                                            : static_cast<i32>(r[V1]) > static_cast<i32>(r[A1]);
        STORE32_OR_RUN(r[A2] != 0, r[S0] + kObjVy, r[A1]);
        r[V0] = LOAD32(r[S0] + kObjAx);
        r[V1] = LOAD32(r[S0] + kObjVx);
        RUN(12);
        r[A1] = static_cast<i32>(r[V0]) > 0 ? kHoverVxMost : 0u - kHoverVxMost;
        r[A2] = static_cast<i32>(r[V0]) > 0 ? static_cast<i32>(r[V1]) > static_cast<i32>(r[A1])
                                            : static_cast<i32>(r[V1]) < static_cast<i32>(r[A1]);
        STORE32_OR_RUN(r[A2] != 0, r[S0] + kObjVx, r[A1]);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Sub-state 0: every 129 frames the direction to the player, rounded to a multiple of 16,
// becomes the target; one within the quarter from the facing side down to straight below
// starts a turn 17 frames on.
GAME_ROUTINE(kHoverAimCheck, 36, not_taken(0x80124A38), 0x80124A4C, label(0x80124A90))
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        COUNT_DOWN_AT(r[S0] + kHoverCountdown);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80124A90);
    NOT_TAKEN(0x80124A38)
        RUN(1);
        STORE8(r[S0] + kHoverCountdown, kHoverLookEvery);
        RUN(3);
        r[A0] = r[S0];
        r[A1] = kPlayerRecord;
        CALL(kObjDirectionTo, 0x80124A4C);
    RESUME(0x80124A4C)
        RUN(3);
        r[V0] = (r[V0] + 8) & ~15u;
        STORE8(r[S0] + kHoverTarget, r[V0]);
        r[V1] = LOAD8U(r[S0] + kObjFlip);
        RUN(10);
        r[A1] = ((r[V1] & kFlipX) != 0 ? r[V0] - 64 : r[V0] - 128) & 0xFF;
        STORE8_OR_RUN(r[A1] <= 64, r[S0] + kHoverTurnTimer, kHoverTurnFirst);
        STORE8_OR_RUN(r[A1] <= 64, r[S0] + kObjSubState, 1);
    LABEL(0x80124A90)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Sub-state 1: after the timer a step of 16 the shorter way toward the target with its
// frame shown, every 6 frames; the aim on the target moves on to the launch.
GAME_ROUTINE(kHoverAimTurn, 48, not_taken(0x80124AC8), not_taken(0x80124AE0), label(0x80124AF0), 0x80124B54)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        COUNT_DOWN_AT(r[S0] + kHoverTurnTimer);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80124B54);
    NOT_TAKEN(0x80124AC8)
        RUN(1);
        STORE8(r[S0] + kHoverTurnTimer, kHoverTurnEvery);
        r[V0] = LOAD8U(r[S0] + kHoverAim);
        r[V1] = LOAD8U(r[S0] + kHoverTarget);
        RUN(2);
        GOTO_IF(r[V0] != r[V1], 0x80124AF0);
    NOT_TAKEN(0x80124AE0)
        RUN(1);
        STORE8(r[S0] + kObjSubState, 2);
        RUN(2);
        GOTO(0x80124B54);
    LABEL(0x80124AF0)
        RUN(6);
        r[V0] = (static_cast<i8>(r[V1] - r[V0]) > 0 ? r[V0] + 16 : r[V0] - 16) & 0xFF;
        STORE8(r[S0] + kHoverAim, r[V0]);
        r[V1] = LOAD8U(r[S0] + kObjFlip);
        RUN(17);
        r[A0] = r[S0];
        r[A1] = kHoverAnimAim;
        r[A2] = aim_frame(r[V0], r[V1]);
        CALL(kObjAnimSetAt, 0x80124B54);
    RESUME(0x80124B54)
        CLOSE_FRAME_SHORT(24, 1);
    ROUTINE_END
}

// Sub-state 2: a main-pool object of kind 0 launched along the aim from the launch point of
// the current frame, the launch frame shown, the pose held 6 frames, and the flash placed by
// the launch frame's own offset. A full effect pool leaves the flash out.
GAME_ROUTINE(kHoverLaunch, 79, 0x80124C08, 0x80124C50, 0x80124C5C, not_taken(0x80124C64))
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 2);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD8U(r[S0] + kObjFrameParam);
        RUN(1);
        r[T0] = LOAD8S(kHoverLaunchOffsets + 2 * r[V0]);
        r[T1] = LOAD8S(kHoverLaunchOffsets + 2 * r[V0] + 1);
        r[V0] = LOAD16U(r[S0] + kObjXPixel);
        r[V1] = LOAD16U(r[S0] + kObjYPixel);
        r[T2] = LOAD8U(r[S0] + kObjFlip);
        RUN(26);
        r[A2] = facing_point(r[V0], r[T0], r[T2]);
        r[A3] = signed_half(r[V1] + r[T1]);
        r[A1] = LOAD8U(r[S0] + kHoverAim);
        RUN(2);
        CALL(kObjSpawn, 0x80124C08);
    RESUME(0x80124C08)
        STORE8(r[S0] + kObjSubState, 3);
        r[V0] = LOAD8U(r[S0] + kHoverAim);
        r[V1] = LOAD8U(r[S0] + kObjFlip);
        RUN(15);
        r[A0] = r[S0];
        r[A1] = kHoverAnimLaunch;
        r[A2] = aim_frame(r[V0], r[V1]);
        CALL(kObjAnimSetAt, 0x80124C50);
    RESUME(0x80124C50)
        RUN(2);
        STORE8(r[S0] + kHoverCountdown, kHoverPose);
        CALL(kObjAllocFx, 0x80124C5C);
    RESUME(0x80124C5C)
        RUN(2);
        r[S1] = r[V0];
        JUMP_IF(r[V0] == 0, kHoverLaunchExit);
    NOT_TAKEN(0x80124C64)
        RUN(4);
        STORE8(r[S1] + kObjInUse, 1);
        STORE8(r[S1] + kObjParam, 1);
        STORE8(r[S1] + kObjKind, kHoverFxKind);
        STORE8(r[S1] + kObjState, 0);
        r[V0] = LOAD8U(r[S0] + kHoverAim);
        r[V1] = LOAD8U(r[S0] + kObjFlip);
        STORE8(r[S1] + kObjSubState, aim_frame(r[V0], r[V1]));
        r[V0] = LOAD32(r[S0] + kObjX);
        STORE32(r[S1] + kObjX, r[V0]);
        r[V0] = LOAD32(r[S0] + kObjY);
        STORE32(r[S1] + kObjY, r[V0]);
        FALL_THROUGH(kHoverLaunchFlash);
    ROUTINE_END
}

// The flash (s1) moved by the launch frame's flash offset and linked to the aimer (s0).
GAME_ROUTINE(kHoverLaunchFlash, 40)
{
    ROUTINE_BEGIN
        r[V0] = LOAD8U(r[S0] + kObjFrameParam);
        r[T0] = LOAD8S(kHoverFlashOffsets + 2 * r[V0]);
        r[T1] = LOAD8S(kHoverFlashOffsets + 2 * r[V0] + 1);
        r[V0] = LOAD16U(r[S1] + kObjXPixel);
        r[V1] = LOAD16U(r[S1] + kObjYPixel);
        r[T2] = LOAD8U(r[S0] + kObjFlip);
        RUN(30);
        STORE16(r[S1] + kObjXPixel, facing_point(r[V0], r[T0], r[T2]));
        STORE16(r[S1] + kObjYPixel, r[V1] + r[T1]);
        STORE32(r[S1] + kHoverFxParent, r[S0]);
        STORE8(r[S1] + kObjFlip, r[T2]);
        FALL_THROUGH(kHoverLaunchExit);
    ROUTINE_END
}

// The launch's frame closed.
GAME_ROUTINE(kHoverLaunchExit, 6)
{
    ROUTINE_BEGIN
        CLOSE_FRAME(32, 2);
    ROUTINE_END
}

// Sub-state 3: the launch pose held, then the aiming frame of the aim again and the next
// look 129 frames on.
GAME_ROUTINE(kHoverAimRecover, 28, not_taken(0x80124D7C), 0x80124DB8)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        COUNT_DOWN_AT(r[S0] + kHoverCountdown);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80124DB8);
    NOT_TAKEN(0x80124D7C)
        r[V0] = LOAD8U(r[S0] + kHoverAim);
        r[V1] = LOAD8U(r[S0] + kObjFlip);
        RUN(6);
        STORE8(r[S0] + kHoverCountdown, kHoverLookEvery);
        STORE8(r[S0] + kObjSubState, 0);
        RUN(5);
        r[A0] = r[S0];
        r[A1] = kHoverAnimAim;
        r[A2] = aim_frame(r[V0], r[V1]);
        CALL(kObjAnimSetAt, 0x80124DB8);
    RESUME(0x80124DB8)
        CLOSE_FRAME_SHORT(24, 1);
    ROUTINE_END
}

// State 2: an effect, a burst, a drop from weight row 0, and the aimer goes (its stage entry
// may spawn it again). The attached effect sees its parent go through its own link.
GAME_ROUTINE(kHoverAimerDestroyed, 18, 0x80124DDC, 0x80124DE8, 0x80124DF4, 0x80124DFC)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(2);
        r[S0] = r[A0];
        CALL(kFxSpawnAt, 0x80124DDC);
    RESUME(0x80124DDC)
        RUN(3);
        r[A0] = r[S0];
        r[A1] = 0;
        CALL(kFxBurstRandom, 0x80124DE8);
    RESUME(0x80124DE8)
        RUN(3);
        r[A0] = r[S0];
        r[A1] = 0;
        CALL(kSpawnWeightedRandom, 0x80124DF4);
    RESUME(0x80124DF4)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjFreeClearLink, 0x80124DFC);
    RESUME(0x80124DFC)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}
