// The player-following object (second-pool kind 9): it appears below the camera, then follows a
// point to the player's right or circles one above it by the player's state, winds up and
// dashes right for 60 frames, changes its hit column for 20 frames after each hit, and flies
// off upward when the scene's permission byte is 0. Its movement routines: the hit timer, the
// two targets near the player, and the approach to a point at a speed by the distance.
#include "runtime/kit/translated_kit.h"
#include "translated_game/guest_frames.h"
#include "translated_game/homing_and_burst_addresses.h"

using namespace kit;
using namespace game;

namespace {

// Circling when a selection is pending with a selection made, or while the charge is low.
constexpr bool circles(u32 pending, u32 selection, u32 charge)
{
    return (pending != 0 && selection != 0) || charge <= kCircleBelow;
}

// 24 per pixel, held at 1536 while the product's low half reads above it as a signed value.
constexpr u32 approach_speed(u32 distance)
{
    const u32 product = kApproachPerPixel * distance;
    return static_cast<i32>(sext16(product)) > kApproachMost ? kApproachMost : product;
}

} // namespace

// State 0: the set-up 160 pixels right of and 256 below the camera, idle animation and sound.
GAME_ROUTINE(kFollowerSetUp, 50, 0x8011856C, 0x80118574, 0x8011857C)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        RUN(1);
        STORE8(r[S0] + kObjState, 1);
        RUN(1);
        STORE8(r[S0] + kObjDrawLayer, kFollowerLayer);
        RUN(1);
        STORE8(r[S0] + kObjAnimBank, kBank41);
        r[V0] = LOAD16U(kBank41Slot);
        STORE16(r[S0] + kObjVramSlot, r[V0]);
        RUN(1);
        STORE8(r[S0] + kObjLife, kFollowerLife);
        RUN(1);
        STORE8(r[S0] + kObjDamageClass, kFollowerColumn);
        RUN(1);
        STORE8(r[S0] + kObjFlip, kFlipX);
        STORE8(r[S0] + kObjHitLock, 0);
        STORE8(r[S0] + kFollowerUnused, 0);
        RUN(2);
        STORE32(r[S0] + kObjHitbox, kFollowerHitbox);
        STORE8(r[S0] + kFollowerRequest, 0);
        r[V0] = LOAD8U(kBank41Palette);
        RUN(1);
        STORE8(r[S0] + kObjPalette, r[V0] + kLobPaletteStep);
        r[V0] = LOAD16U(kCameraX);
        RUN(1);
        STORE16(r[S0] + kObjXPixel, r[V0] + kFollowerStartDx);
        r[V0] = LOAD16U(kCameraY);
        RUN(1);
        STORE16(r[S0] + kObjYPixel, r[V0] + kFollowerStartDy);
        RUN(2);
        r[A0] = r[S0];
        r[A1] = kFollowerAnimIdle;
        CALL(kObjAnimSet, 0x8011856C);
    RESUME(0x8011856C)
        RUN(2);
        r[A0] = kFollowerSfx;
        CALL(kSfxPlay, 0x80118574);
    RESUME(0x80118574)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjVisibleUpdate, 0x8011857C);
    RESUME(0x8011857C)
        RUN(6);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 1: carried with layer 0, the sub-state's routine from the guest's table, the animation
// stepped, and the visibility while the record is still in use.
GAME_ROUTINE(kFollowerRun, 27, 0x801185C0, 0x801185DC, 0x801185E4, not_taken(0x801185F0), 0x801185F8)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        RUN(2);
        CALL(kObjFollowLayer0, 0x801185C0);
    RESUME(0x801185C0)
        r[V0] = LOAD8U(r[S0] + kObjByte3);
        RUN(3);
        r[V0] = LOAD32(kFollowerSubStates + 4 * r[V0]);
        RUN(2);
        r[A0] = r[S0];
        CALL(r[V0], 0x801185DC);
    RESUME(0x801185DC)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjAnimStep, 0x801185E4);
    RESUME(0x801185E4)
        r[V0] = LOAD8U(r[S0] + kObjInUse);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x801185F8);
    NOT_TAKEN(0x801185F0)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjVisibleUpdate, 0x801185F8);
    RESUME(0x801185F8)
        RUN(2);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// States 2-4: the hit outcome becomes a request (2 for 2, 3 for 3 and 4) and the run goes on in
// the same frame.
#define FOLLOWER_HIT_REQUEST(request, ret)                                                                 \
    ROUTINE_BEGIN                                                                                          \
        OPEN_RA_FRAME(24);                                                                                 \
        RUN(1);                                                                                            \
        STORE8(r[A0] + kFollowerRequest, request);                                                         \
        STORE8(r[A0] + kObjState, 1);                                                                      \
        RUN(2);                                                                                            \
        CALL(kFollowerRun, ret);                                                                           \
    RESUME(ret)                                                                                            \
        CLOSE_RA_FRAME(24);                                                                                \
    ROUTINE_END

GAME_ROUTINE(kFollowerHit2, 11, 0x80118630)
{
    FOLLOWER_HIT_REQUEST(2, 0x80118630)
}

GAME_ROUTINE(kFollowerHit3, 11, 0x8011865C)
{
    FOLLOWER_HIT_REQUEST(3, 0x8011865C)
}

// Sub-state 0: circle or follow by the player's state (following with a full charge moves on
// to the wind-up), the hit timer, and the leave once permission is gone (the animation kept).
GAME_ROUTINE(kFollowerFollowOrCircle, 46, not_taken(0x8011869C), 0x801186A4, not_taken(0x801186B8),
             label(0x801186C8), 0x801186D0, 0x801186D8, not_taken(0x801186E8), label(0x801186FC))
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        RUN(1);
        r[V0] = LOAD8U(kPlayerPendingSelection);
        r[V1] = LOAD8U(kSelectedVariant);
        r[A1] = LOAD8U(kPlayerChargeByte);
        RUN(4);
        GOTO_IF(circles(r[V0], r[V1], r[A1]), 0x801186C8);
    NOT_TAKEN(0x8011869C)
        RUN(2);
        r[A0] = r[S0];
        CALL(kFollowerTrackPlayer, 0x801186A4);
    RESUME(0x801186A4)
        RUN(1);
        r[V0] = LOAD8U(kPlayerChargeByte);
        RUN(3);
        GOTO_IF(r[V0] != kChargeFull, 0x801186D0);
    NOT_TAKEN(0x801186B8)
        RUN(1);
        STORE8(r[S0] + kObjByte3, 1);
        STORE8(r[S0] + kObjByte4, 0);
        RUN(1);
        GOTO(0x801186D0);
    LABEL(0x801186C8)
        RUN(2);
        r[A0] = r[S0];
        CALL(kFollowerCirclePlayer, 0x801186D0);
    RESUME(0x801186D0)
        RUN(2);
        r[A0] = r[S0];
        CALL(kFollowerHitTimerStep, 0x801186D8);
    RESUME(0x801186D8)
        RUN(1);
        r[V0] = LOAD8U(kFollowerPermission);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x801186FC);
    NOT_TAKEN(0x801186E8)
        RUN(1);
        STORE8(r[S0] + kObjByte3, 4);
        STORE32(r[S0] + kObjVx, 0);
        RUN(1);
        STORE32(r[S0] + kObjVy, kFollowerSpeed);
    LABEL(0x801186FC)
        RUN(5);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Sub-state 1: following; before the wind-up a pending selection sends it back to sub-state 0
// and a charge of 0 starts the wind-up; at the wind-up's end mark the dash begins; and the
// leave, with the idle animation, once permission is gone.
GAME_ROUTINE(kFollowerWindUp, 66, 0x8011873C, 0x80118744, not_taken(0x80118750), not_taken(0x80118768),
             not_taken(0x80118774), 0x80118784, label(0x8011878C), label(0x80118794), not_taken(0x801187A4),
             0x801187D8, not_taken(0x801187E8), 0x80118804)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        RUN(2);
        CALL(kFollowerHitTimerStep, 0x8011873C);
    RESUME(0x8011873C)
        RUN(2);
        r[A0] = r[S0];
        CALL(kFollowerTrackPlayer, 0x80118744);
    RESUME(0x80118744)
        r[V0] = LOAD8U(r[S0] + kObjByte4);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80118794);
    NOT_TAKEN(0x80118750)
        RUN(1);
        r[V0] = LOAD8U(kPlayerPendingSelection);
        r[V1] = LOAD8U(kSelectedVariant);
        RUN(3);
        GOTO_IF(r[V0] != 0 && r[V1] != 0, 0x8011878C);
    NOT_TAKEN(0x80118768)
        r[V0] = LOAD8U(kPlayerChargeByte);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x801187D8);
    NOT_TAKEN(0x80118774)
        RUN(1);
        STORE8(r[S0] + kObjByte4, 1);
        RUN(2);
        r[A0] = r[S0];
        r[A1] = kFollowerAnimWindUp;
        CALL(kObjAnimSet, 0x80118784);
    RESUME(0x80118784)
        RUN(2);
        GOTO(0x801187D8);
    LABEL(0x8011878C)
        STORE8(r[S0] + kObjByte3, 0);
        RUN(1);
        GOTO(0x801187D8);
    LABEL(0x80118794)
        r[V0] = LOAD16U(r[S0] + kObjFrame);
        RUN(3);
        GOTO_IF((r[V0] & kAnimEndMark) == 0, 0x801187D8);
    NOT_TAKEN(0x801187A4)
        RUN(1);
        STORE8(r[S0] + kObjByte3, 2);
        RUN(2);
        STORE32(r[S0] + kObjVx, kFollowerSpeed);
        RUN(1);
        STORE8(r[S0] + kFollowerDashLeft, kFollowerDashFrames);
        STORE8(r[S0] + kObjByte4, 0);
        STORE32(r[S0] + kObjVy, 0);
        RUN(1);
        STORE8(r[S0] + kObjDamageClass, kFollowerColumn);
        RUN(2);
        r[A0] = r[S0];
        r[A1] = kFollowerAnimDash;
        CALL(kObjAnimSet, 0x801187D8);
    RESUME(0x801187D8)
        RUN(1);
        r[V0] = LOAD8U(kFollowerPermission);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80118804);
    NOT_TAKEN(0x801187E8)
        RUN(1);
        STORE8(r[S0] + kObjByte3, 4);
        STORE32(r[S0] + kObjVx, 0);
        RUN(1);
        STORE32(r[S0] + kObjVy, kFollowerSpeed);
        RUN(2);
        r[A0] = r[S0];
        r[A1] = kFollowerAnimIdle;
        CALL(kObjAnimSet, 0x80118804);
    RESUME(0x80118804)
        RUN(5);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Sub-state 2: the dash, 4 pixels right a frame for 60 moves, hit-tested again each frame; a
// request 3 breaks it off into the recoil, any other waits for sub-state 0 or 1.
GAME_ROUTINE(kFollowerDash, 34, 0x80118844, not_taken(0x80118858), 0x80118864, label(0x8011886C),
             not_taken(0x80118880), 0x80118888, 0x80118898)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        RUN(2);
        CALL(kObjMove, 0x80118844);
    RESUME(0x80118844)
        r[V0] = LOAD8U(r[S0] + kFollowerDashLeft);
        RUN(1);
        r[V0] = (r[V0] - 1) & 0xFF;
        STORE8(r[S0] + kFollowerDashLeft, r[V0]);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x8011886C);
    NOT_TAKEN(0x80118858)
        STORE8(r[S0] + kObjByte3, 0);
        RUN(2);
        r[A0] = r[S0];
        r[A1] = kFollowerAnimIdle;
        CALL(kObjAnimSet, 0x80118864);
    RESUME(0x80118864)
        RUN(2);
        GOTO(0x80118898);
    LABEL(0x8011886C)
        STORE8(r[S0] + kObjHitLock, 0);
        r[V0] = LOAD8U(r[S0] + kFollowerRequest);
        RUN(3);
        GOTO_IF(r[V0] != 3, 0x80118898);
    NOT_TAKEN(0x80118880)
        RUN(2);
        r[A0] = r[S0];
        CALL(kFollowerHitTimerStep, 0x80118888);
    RESUME(0x80118888)
        RUN(1);
        STORE8(r[S0] + kObjByte3, 3);
        RUN(2);
        r[A0] = r[S0];
        r[A1] = kFollowerAnimRecoil;
        CALL(kObjAnimSet, 0x80118898);
    RESUME(0x80118898)
        RUN(2);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Sub-state 3: the recoil animation, a second step a frame, back to idle at its end mark.
GAME_ROUTINE(kFollowerRecoil, 18, 0x801188D0, not_taken(0x801188DC), 0x801188E8)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        STORE8(r[S0] + kObjHitLock, 0);
        RUN(2);
        CALL(kObjAnimStep, 0x801188D0);
    RESUME(0x801188D0)
        r[V0] = LOAD16U(r[S0] + kObjFrame);
        RUN(2);
        GOTO_IF((r[V0] & kAnimEndMark) == 0, 0x801188E8);
    NOT_TAKEN(0x801188DC)
        STORE8(r[S0] + kObjByte3, 0);
        RUN(2);
        r[A0] = r[S0];
        r[A1] = kFollowerAnimIdle;
        CALL(kObjAnimSet, 0x801188E8);
    RESUME(0x801188E8)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Sub-state 4: the leave, up 4 pixels a frame, carried by the layer a second time, gone once
// the previous frame found it not visible.
GAME_ROUTINE(kFollowerLeave, 20, 0x80118914, 0x8011891C, 0x80118924, not_taken(0x80118930), 0x80118938)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        RUN(2);
        CALL(kObjMove, 0x80118914);
    RESUME(0x80118914)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjFollowLayer0, 0x8011891C);
    RESUME(0x8011891C)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjAnimStep, 0x80118924);
    RESUME(0x80118924)
        r[V0] = LOAD8U(r[S0] + kObjVisible);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80118938);
    NOT_TAKEN(0x80118930)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjFree, 0x80118938);
    RESUME(0x80118938)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// follower_hit_timer_step: a request sets hit column 8 for 20 calls (a new one restarts them);
// otherwise the timer counts down and column 9 comes back at 0.
GAME_ROUTINE(kFollowerHitTimerStep, 25, not_taken(0x80118958), label(0x80118974), not_taken(0x80118980),
             not_taken(0x80118990), label(0x80118998))
{
    ROUTINE_BEGIN
        r[V0] = LOAD8U(r[A0] + kFollowerRequest);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80118974);
    NOT_TAKEN(0x80118958)
        RUN(1);
        STORE8(r[A0] + kObjDamageClass, kFollowerHitColumn);
        STORE8(r[A0] + kFollowerRequest, 0);
        STORE8(r[A0] + kObjHitLock, 0);
        RUN(2);
        STORE8(r[A0] + kFollowerHitTimer, kFollowerHitFrames);
        RETURN();
    LABEL(0x80118974)
        r[V0] = LOAD8U(r[A0] + kFollowerHitTimer);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80118998);
    NOT_TAKEN(0x80118980)
        RUN(1);
        r[V0] = (r[V0] - 1) & 0xFF;
        STORE8(r[A0] + kFollowerHitTimer, r[V0]);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80118998);
    NOT_TAKEN(0x80118990)
        RUN(1);
        STORE8(r[A0] + kObjDamageClass, kFollowerColumn);
    LABEL(0x80118998)
        RUN(6);
        RETURN();
    ROUTINE_END
}

// follower_track_player: toward (player x + 40, player y), the x wrapped to 16 bits.
GAME_ROUTINE(kFollowerTrackPlayer, 14, 0x801189D8)
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        RUN(1);
        r[A1] = LOAD16U(kPlayerRecord + kObjXPixel);
        r[A2] = LOAD16U(kPlayerRecord + kObjYPixel);
        RUN(3);
        r[A1] = sext16(r[A1] + kTrackDx);
        r[A2] = sext16(r[A2]);
        RUN(2);
        CALL(kObjApproachPoint, 0x801189D8);
    RESUME(0x801189D8)
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}

// follower_circle_player: the velocity of speed 32 along the mode counter's phase (twice its
// low 7 bits) is the offset, added on both axes, from (player x + 48, player y - 24).
GAME_ROUTINE(kFollowerCirclePlayer, 33, 0x80118A14, 0x80118A50)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        RUN(1);
        r[V0] = LOAD32(kPlayFrameCounter);
        RUN(3);
        r[A2] = (r[V0] & 0x7F) * 2;
        r[A1] = kCircleSpeed;
        RUN(2);
        CALL(kObjSetVelocityDir, 0x80118A14);
    RESUME(0x80118A14)
        RUN(1);
        r[A1] = LOAD16U(kPlayerRecord + kObjXPixel);
        r[A2] = LOAD16U(kPlayerRecord + kObjYPixel);
        r[V0] = LOAD32(r[S0] + kObjVx);
        r[V1] = LOAD32(r[S0] + kObjVy);
        RUN(8);
        r[A1] = sext16(r[A1] + static_cast<u32>(static_cast<i32>(r[V0]) >> 8) + kCircleDx);
        r[A2] = sext16(r[A2] + static_cast<u32>(static_cast<i32>(r[V1]) >> 8) + kCircleDy);
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjApproachPoint, 0x80118A50);
    RESUME(0x80118A50)
        RUN(2);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// obj_approach_point: a1, a2 the target (signed 16-bit). Closer than 7 pixels: nothing moves;
// otherwise the direction toward it at 24 per pixel of the distance, held at 1536, and a move.
GAME_ROUTINE(kObjApproachPoint, 48, 0x80118AA8, not_taken(0x80118AB8), 0x80118AE8, 0x80118AFC, 0x80118B04)
{
    ROUTINE_BEGIN
        OPEN_FRAME(40, 4);
        RUN(3);
        r[S0] = r[A0];
        r[S1] = sext16(r[A1]);
        r[S2] = sext16(r[A2]);
        r[A0] = LOAD16S(r[S0] + kObjXPixel);
        r[A1] = LOAD16S(r[S0] + kObjYPixel);
        RUN(2);
        r[A2] = r[S1];
        r[A3] = r[S2];
        RUN(2);
        CALL(kPointDistance, 0x80118AA8);
    RESUME(0x80118AA8)
        RUN(4);
        GOTO_IF(static_cast<i32>(sext16(r[V0])) < kApproachNear, 0x80118B04);
    NOT_TAKEN(0x80118AB8)
        RUN(6);
        r[S3] = approach_speed(r[V0]);
        r[A0] = LOAD16S(r[S0] + kObjXPixel);
        r[A1] = LOAD16S(r[S0] + kObjYPixel);
        RUN(2);
        r[A2] = r[S1];
        r[A3] = r[S2];
        RUN(2);
        CALL(kDirectionTo, 0x80118AE8);
    RESUME(0x80118AE8)
        RUN(3);
        r[A2] = r[V0] & 0xFF;
        r[A1] = r[S3];
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjSetVelocityDir, 0x80118AFC);
    RESUME(0x80118AFC)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjMove, 0x80118B04);
    RESUME(0x80118B04)
        RUN(2);
        CLOSE_FRAME(40, 4);
    ROUTINE_END
}
