// The homing shot (second-pool kind 12) with its per-frame routine: it leaves the player's
// attach point level, the way the player faces, claims the nearest of the least-claimed
// targets (a raised claim count and a third-pool marker linking the two), turns toward it at
// most 6 units a frame, flies at a fixed speed, and shows one of 16 heading sectors; any hit
// bursts it into an effect, and off screen it goes, giving its claim and the count back.
#include "runtime/kit/translated_kit.h"
#include "translated_game/guest_frames.h"
#include "translated_game/homing_and_burst_addresses.h"
#include "translated_game/second_pool_addresses.h"

using namespace kit;
using namespace game;

namespace {

// The heading after one turn toward d: 6 units the short way round (exactly behind turns up).
constexpr u32 turned(u32 heading, u32 d)
{
    return ((d - heading) & 0xFF) < 129 ? (heading + kHomingShotTurn) & 0xFF : (heading - kHomingShotTurn) & 0xFF;
}

// The nearest of 16 sectors of 16 units.
constexpr u32 sector_of(u32 heading)
{
    return ((heading + 8) >> 4) & 15;
}

} // namespace

// v1 the claimed target (not 0): its claim count lowered unless it is 0 already; on at `next`.
#define CLAIM_GIVEN_BACK(lower, next)                                                                      \
    r[V0] = LOAD8U(r[V1] + kObjTargetCount);                                                               \
    RUN(2);                                                                                                \
    GOTO_IF(r[V0] == 0, next);                                                                             \
    NOT_TAKEN(lower)                                                                                       \
    RUN(1);                                                                                                \
    STORE8(r[V1] + kObjTargetCount, r[V0] - 1)

// The live count lowered (no test at 0) and the shot in s0 freed, returning to `ret`.
#define SHOT_GONE(ret)                                                                                     \
    RUN(1);                                                                                                \
    r[V0] = LOAD8U(kHomingShotLive);                                                                       \
    RUN(1);                                                                                                \
    STORE8(kHomingShotLive, r[V0] - 1);                                                                    \
    RUN(2);                                                                                                \
    r[A0] = r[S0];                                                                                         \
    CALL(kObjFree, ret)

// Kind 12: the frame counter raised first; after the state routine, a shot still in use and
// not visible gives back its target's claim (never below 0) and the live count (no test at
// 0) and goes.
GAME_ROUTINE(kHomingShotFrame, 49, 0x801191F0, not_taken(0x801191FC), 0x80119204, not_taken(0x80119210),
             not_taken(0x8011921C), not_taken(0x80119228), label(0x80119230), 0x80119248)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD8U(r[S0] + kHomingShotClock);
        RUN(1);
        STORE8(r[S0] + kHomingShotClock, r[V0] + 1);
        r[V0] = LOAD8U(r[S0] + kObjState);
        RUN(3);
        r[V0] = LOAD32(kHomingShotStates + 4 * r[V0]);
        RUN(2);
        CALL(r[V0], 0x801191F0);
    RESUME(0x801191F0)
        r[V0] = LOAD8U(r[S0] + kObjInUse);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80119248);
    NOT_TAKEN(0x801191FC)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjVisibleUpdate, 0x80119204);
    RESUME(0x80119204)
        r[V0] = LOAD8U(r[S0] + kObjVisible);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80119248);
    NOT_TAKEN(0x80119210)
        r[V1] = LOAD32(r[S0] + kObjTarget);
        RUN(2);
        GOTO_IF(r[V1] == 0, 0x80119230);
    NOT_TAKEN(0x8011921C)
        CLAIM_GIVEN_BACK(0x80119228, 0x80119230);
    LABEL(0x80119230)
        SHOT_GONE(0x80119248);
    RESUME(0x80119248)
        RUN(8);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 0: placed at the attach point and moved 4 pixels on the way it faces; the heading
// level that way, a random frame clock, and the look for the heading.
GAME_ROUTINE(kHomingShotSetUp, 49, 0x801192BC, 0x80119308, 0x8011931C, 0x80119324)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        RUN(1);
        STORE8(r[S0] + kObjState, 1);
        RUN(1);
        STORE8(r[S0] + kObjAnimBank, kBank9);
        RUN(1);
        STORE8(r[S0] + kObjPalette, kHomingShotPalette);
        RUN(1);
        r[V0] = LOAD16U(kBankSlot9);
        RUN(1);
        STORE16(r[S0] + kObjVramSlot, r[V0]);
        RUN(2);
        r[A0] = r[S0];
        CALL(kAttachToPlayerFrame, 0x801192BC);
    RESUME(0x801192BC)
        RUN(1);
        r[V0] = LOAD8U(kPlayerFlipByte);
        RUN(2);
        r[A1] = LOAD16U(r[S0] + kObjXPixel);
        RUN(3);
        r[V1] = r[V0] != 0 ? kDirectionRight : kDirectionLeft;
        r[A1] = r[V0] != 0 ? r[A1] + kHomingShotStartOffset : r[A1] - kHomingShotStartOffset;
        STORE8(r[S0] + kHomingShotHeading, r[V1]);
        STORE16(r[S0] + kObjXPixel, r[A1]);
        RUN(1);
        STORE8(r[S0] + kObjDrawLayer, kHomingShotLayer);
        RUN(2);
        STORE32(r[S0] + kObjHitbox, kHomingShotHitbox);
        STORE8(r[S0] + kObjHitLock, 0);
        STORE8(r[S0] + kHomingShotLooked, r[V1]);
        RUN(2);
        CALL(kRngNext, 0x80119308);
    RESUME(0x80119308)
        STORE8(r[S0] + kHomingShotClock, r[V0]);
        RUN(1);
        STORE8(r[S0] + kObjDamageClass, kHomingShotColumn);
        RUN(2);
        r[A0] = r[S0];
        CALL(kHomingShotLook, 0x8011931C);
    RESUME(0x8011931C)
        RUN(2);
        r[A0] = kHomingShotSfx;
        CALL(kSfxPlay, 0x80119324);
    RESUME(0x80119324)
        RUN(2);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 1: without a target, the nearest one is claimed (its count raised, a marker made when
// the third pool has room); a target gone, spent or not visible is dropped, its claim kept;
// with one the heading turns toward it; the look follows the heading at most every 8 frames;
// then the speed along the heading, the animation, the move and the layer.
GAME_ROUTINE(kHomingShotSteer, 88, not_taken(0x80119360), 0x80119370, not_taken(0x80119380), 0x80119394,
             not_taken(0x8011939C), label(0x801193B4), not_taken(0x801193C0), not_taken(0x801193CC),
             label(0x801193D8), label(0x801193E4), 0x801193EC, label(0x8011940C), not_taken(0x80119418),
             not_taken(0x80119428), 0x80119434, 0x80119444, 0x8011944C, 0x80119454, 0x8011945C)
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 2);
        RUN(1);
        r[S0] = r[A0];
        r[S1] = LOAD32(r[S0] + kObjTarget);
        RUN(2);
        GOTO_IF(r[S1] != 0, 0x801193B4);
    NOT_TAKEN(0x80119360)
        r[A0] = sext16(LOAD16U(r[S0] + kObjXPixel));
        r[A1] = sext16(LOAD16U(r[S0] + kObjYPixel));
        RUN(2);
        CALL(kNearestTarget, 0x80119370);
    RESUME(0x80119370)
        RUN(1);
        r[S1] = r[V0];
        STORE32(r[S0] + kObjTarget, r[S1]);
        RUN(2);
        GOTO_IF(r[S1] == 0, 0x8011940C);
    NOT_TAKEN(0x80119380)
        r[V0] = LOAD8U(r[S1] + kObjTargetCount);
        RUN(1);
        STORE8(r[S1] + kObjTargetCount, r[V0] + 1);
        RUN(2);
        CALL(kObjAllocP3, 0x80119394);
    RESUME(0x80119394)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x801193B4);
    NOT_TAKEN(0x8011939C)
        RUN(1);
        STORE8(r[V0] + kObjInUse, 1);
        RUN(1);
        STORE8(r[V0] + kObjKind, kHomingMarkerKind);
        STORE32(r[V0] + kHomingMarkerTarget, r[S1]);
        STORE32(r[V0] + kHomingMarkerShot, r[S0]);
    LABEL(0x801193B4)
        r[V0] = LOAD8U(r[S1] + kObjInUse);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x801193D8);
    NOT_TAKEN(0x801193C0)
        r[V0] = LOAD8U(r[S1] + kObjLife);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x801193D8);
    NOT_TAKEN(0x801193CC)
        r[V0] = LOAD8U(r[S1] + kObjVisible);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x801193E4);
    LABEL(0x801193D8)
        RUN(1);
        STORE32(r[S0] + kObjTarget, 0);
        RUN(1);
        GOTO(0x8011940C);
    LABEL(0x801193E4)
        RUN(2);
        r[A0] = r[S0];
        r[A1] = r[S1];
        CALL(kObjDirectionTo, 0x801193EC);
    RESUME(0x801193EC)
        r[V1] = LOAD8U(r[S0] + kHomingShotHeading);
        RUN(6);
        r[V0] &= 0xFF;
        STORE8_OR_RUN(r[V0] != r[V1], r[S0] + kHomingShotHeading, turned(r[V1], r[V0]));
    LABEL(0x8011940C)
        r[V0] = LOAD8U(r[S0] + kHomingShotClock);
        RUN(2);
        GOTO_IF((r[V0] & 7) != 0, 0x80119434);
    NOT_TAKEN(0x80119418)
        r[V0] = LOAD8U(r[S0] + kHomingShotLooked);
        r[V1] = LOAD8U(r[S0] + kHomingShotHeading);
        RUN(2);
        GOTO_IF(r[V0] == r[V1], 0x80119434);
    NOT_TAKEN(0x80119428)
        STORE8(r[S0] + kHomingShotLooked, r[V1]);
        RUN(2);
        r[A0] = r[S0];
        CALL(kHomingShotLook, 0x80119434);
    RESUME(0x80119434)
        r[A2] = LOAD8U(r[S0] + kHomingShotHeading);
        RUN(1);
        r[A1] = kHomingShotSpeed;
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjSetVelocityDir, 0x80119444);
    RESUME(0x80119444)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjAnimStep, 0x8011944C);
    RESUME(0x8011944C)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjMove, 0x80119454);
    RESUME(0x80119454)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjFollowLayer0, 0x8011945C);
    RESUME(0x8011945C)
        RUN(11);
        CLOSE_FRAME(32, 2);
    ROUTINE_END
}

// States 2-4: the claim given back (never below 0), an effect at the shot, the live count
// lowered (no test at 0), the shot gone.
GAME_ROUTINE(kHomingShotBurst, 30, not_taken(0x801194BC), not_taken(0x801194C8), label(0x801194D0), 0x801194D8,
             0x801194F0)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        r[V1] = LOAD32(r[S0] + kObjTarget);
        RUN(2);
        GOTO_IF(r[V1] == 0, 0x801194D0);
    NOT_TAKEN(0x801194BC)
        CLAIM_GIVEN_BACK(0x801194C8, 0x801194D0);
    LABEL(0x801194D0)
        RUN(2);
        r[A0] = r[S0];
        CALL(kFxSpawnAt, 0x801194D8);
    RESUME(0x801194D8)
        SHOT_GONE(0x801194F0);
    RESUME(0x801194F0)
        RUN(5);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// The look for the heading: the sector's animation and its quarter's flip byte, from the
// guest's tables.
GAME_ROUTINE(kHomingShotLook, 26, 0x80119548)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD8U(r[S0] + kHomingShotHeading);
        RUN(4);
        r[A1] = LOAD8U(kHomingShotAnims + sector_of(r[V0]));
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjAnimSet, 0x80119548);
    RESUME(0x80119548)
        r[V0] = LOAD8U(r[S0] + kHomingShotHeading);
        RUN(4);
        r[V0] = LOAD8U(kHomingShotFlips + sector_of(r[V0]) / 4);
        RUN(1);
        STORE8(r[S0] + kObjFlip, r[V0]);
        RUN(1);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}
