// The player hit: the per-frame handler of its sub-states; the reaction chosen on the first
// frame (pushed left in the free-move mode, a forward slide under a low ceiling, else a
// knock-back stagger of 2 pixels a frame backwards), with vy, ay and the action flags
// cleared, a random hurt sound and, with stage flag 2, a kind-7 object of the third pool;
// and the three reactions, each arming the blink timer (90 frames, 120 with stage flag 2)
// when it ends.
#include "runtime/kit/translated_kit.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/object_addresses.h"
#include "translated_game/player_addresses.h"
#include "translated_game/player_state_steps.h"
#include "translated_game/tile_map_addresses.h"

using namespace kit;
using namespace game;

namespace {

constexpr u32 kHurtSlideSpeed = 0x30000, kFastSlideSpeed = 0x40000, kKnockbackSpeed = 0x20000;
constexpr u8 kAnimKnockback = 18, kAnimHurtLow = 29, kAnimKnockbackTimed = 63;
constexpr u8 kSubKnockback = 1, kSubHurtLow = 2, kSubPushed = 3;

constexpr u8 kSlideMoving = 2;
constexpr u8 kBlinkTime = 90, kBlinkTimeLong = 120;
constexpr u8 kKindHurtMark = 7;
constexpr u8 kInUseHidden = 0x80;

// The hurt sound of a random number: 4 for fourteen of the sixteen values of its low bits,
// else 78 when it is even and 77 when odd.
constexpr u32 hurt_sound(u32 r)
{
    if ((r & 15) <= 13)
        return 4;
    return (r & 1) == 0 ? 78 : 77;
}

constexpr u32 blink_time(u32 stage_flag)
{
    return stage_flag != 0 ? kBlinkTimeLong : kBlinkTime;
}

} // namespace

// player_hurt: the sub-state of +3, a0 passed on.
GAME_ROUTINE(kPlayerHurt, 15, 0x8010CDE4)
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        PLAYER_SUBSTATE_CALL(A0, kPlayerHurtSubstates, 0x8010CDE4);
    RESUME(0x8010CDE4)
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}

// player_hurt_start: the reaction, then what every reaction clears, the sound, the mark.
GAME_ROUTINE(kPlayerHurtStart, 98, not_taken(0x8010CE10), 0x8010CE24, label(0x8010CE2C), not_taken(0x8010CE38),
             0x8010CE78, label(0x8010CE80), 0x8010CED0, 0x8010CF08, not_taken(0x8010CF18), label(0x8010CF28),
             label(0x8010CF2C), 0x8010CF34, not_taken(0x8010CF48), 0x8010CF50, not_taken(0x8010CF58),
             label(0x8010CF68))
{
    ROUTINE_BEGIN
        PLAYER_OPEN();
        r[V0] = LOAD8U(r[S0] + kPlayerFreeMove);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x8010CE2C);
    NOT_TAKEN(0x8010CE10)
        // Pushed: vx as it was.
        RUN(1);
        r[V0] = kSubPushed;
        STORE8(r[S0] + kPlayerSubState, r[V0]);
        PLAYER_CALL_WITH(kObjAnimSet, kAnimKnockback, 0x8010CE24);
    RESUME(0x8010CE24)
        RUN(2);
        GOTO(0x8010CED0);
    LABEL(0x8010CE2C)
        r[V0] = LOAD8U(r[S0] + kPlayerLowCeiling);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x8010CE80);
    NOT_TAKEN(0x8010CE38)
        // Under a low ceiling: on the ground in the low posture, sliding on forward.
        RUN(1);
        r[V0] = kSubHurtLow;
        STORE8(r[S0] + kPlayerSubState, r[V0]);
        STORE8(r[S0] + kPlayerAirborne, 0);
        STORE8(r[S0] + kPlayerOnLadder, 0);
        RUN(1);
        r[V0] = 1;
        STORE8(r[S0] + kPlayerLowPosture, r[V0]);
        r[V0] = LOAD8U(r[S0] + kObjFlip);
        RUN(5);
        STORE32(r[S0] + kObjVx, r[V0] != 0 ? kHurtSlideSpeed : 0u - kHurtSlideSpeed);
        PLAYER_CALL_WITH(kObjAnimSet, kAnimHurtLow, 0x8010CE78);
    RESUME(0x8010CE78)
        RUN(2);
        GOTO(0x8010CED0);
    LABEL(0x8010CE80)
        // Knocked back: 2 pixels a frame against the facing, still in the timed mode or with
        // stage flag 2.
        RUN(1);
        r[V0] = kSubKnockback;
        STORE8(r[S0] + kPlayerSubState, r[V0]);
        STORE8(r[S0] + kPlayerAirborne, r[V0]);
        STORE8(r[S0] + kPlayerOnLadder, 0);
        STORE8(r[S0] + kPlayerLowPosture, 0);
        r[V0] = LOAD8U(r[S0] + kPlayerAltLife);
        r[V1] = LOAD8U(kStageFlagHurtStill);
        r[A1] = LOAD8U(r[S0] + kObjFlip);
        RUN(8);
        r[T0] = r[V0] != 0 ? kAnimKnockbackTimed : kAnimKnockback;
        r[V1] = (r[V0] | r[V1]) != 0 ? 0 : r[A1] != 0 ? 0u - kKnockbackSpeed : kKnockbackSpeed;
        STORE32(r[S0] + kObjVx, r[V1]);
        PLAYER_CALL_WITH(kObjAnimSet, r[T0], 0x8010CED0);
    RESUME(0x8010CED0)
        RUN(2);
        STORE32(r[S0] + kObjVy, 0);
        STORE32(r[S0] + kObjAy, 0);
        STORE8(r[S0] + kPlayerAnimLockCount, 0);
        STORE8(r[S0] + kPlayerAnimLock, 0);
        STORE8(r[S0] + kPlayerGrapple, 0);
        STORE8(r[S0] + kPlayerActionBusy, 0);
        STORE8(r[S0] + kPlayerBurst, 0);
        STORE8(r[S0] + kPlayerProtectScript, 0);
        STORE8(r[S0] + kPlayerByte103, 0);
        STORE8(r[S0] + kPlayerOnLadder, 0);
        RUN(2);
        CALL(kRngNext, 0x8010CF08);
    RESUME(0x8010CF08)
        RUN(4);
        GOTO_IF((r[V0] & 15) <= 13, 0x8010CF28);
    NOT_TAKEN(0x8010CF18)
        RUN(4);
        r[A0] = hurt_sound(r[V0]);
        GOTO(0x8010CF2C);
    LABEL(0x8010CF28)
        RUN(1);
        r[A0] = hurt_sound(r[V0]);
    LABEL(0x8010CF2C)
        RUN(2);
        CALL(kSfxPlay, 0x8010CF34);
    RESUME(0x8010CF34)
        r[V0] = LOAD8U(kStageFlagHurtStill);
        RUN(4);
        GOTO_IF(r[V0] == 0, 0x8010CF68);
    NOT_TAKEN(0x8010CF48)
        RUN(2);
        CALL(kObjAllocP3, 0x8010CF50);
    RESUME(0x8010CF50)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x8010CF68);
    NOT_TAKEN(0x8010CF58)
        RUN(1);
        r[V1] = kInUseHidden;
        STORE8(r[V0] + kObjInUse, r[V1]);
        RUN(1);
        r[V1] = kKindHurtMark;
        STORE8(r[V0] + kObjKind, r[V1]);
    LABEL(0x8010CF68)
        PLAYER_CLOSE();
    ROUTINE_END
}

// player_hurt_knockback, with its entries at its first call's delay slot and at that call's
// return: the animation stepped, the drift on frames whose parameter is 0, and on the last
// entry the blink timer armed and the stand (or the timed mode's state 24).
GAME_ALIAS_BODY(kPlayerHurtKnockback, 37, (kPlayerHurtKnockbackSlot), 0x8010CF90,
                not_taken(0x8010CF9C), 0x8010CFA4, not_taken(0x8010CFB8), label(0x8010CFFC))
{
    ALIAS_BODY_BEGIN
        OPEN_FRAME(24, 1);
        JAL(kObjAnimStep, DELAY_IN_NEXT(OP(addu, S0, A0, ZERO)));
    ALIAS_ENTRY(0x8010CF8C)
        OP(addu, S0, A0, ZERO);
    RESUME(0x8010CF90)
        r[V0] = LOAD8U(r[S0] + kObjFrameParam);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x8010CFA4);
    NOT_TAKEN(0x8010CF9C)
        PLAYER_CALL(kObjMove, 0x8010CFA4);
    RESUME(0x8010CFA4)
        GOTO_UNLESS_LAST_ENTRY(4, 0x8010CFFC);
    NOT_TAKEN(0x8010CFB8)
        STORE8(r[S0] + kPlayerAirborne, 0);
        STORE8(r[S0] + kPlayerSubState, 0);
        STORE8(r[S0] + kPlayerSubState2, 0);
        r[V0] = LOAD8U(kStageFlagHurtStill);
        RUN(5);
        STORE8(r[S0] + kPlayerBlinkTimer, blink_time(r[V0]));
        r[V0] = LOAD8U(r[S0] + kPlayerAltLife);
        RUN(5);
        STORE8(r[S0] + kPlayerState, r[V0] != 0 ? kStateTimed : kStateStand);
    LABEL(0x8010CFFC)
        PLAYER_CLOSE();
    ROUTINE_END
}

// player_hurt_low: the slide under the ceiling; off an edge the fall, on the ground on a
// frame with parameter 0 the stand, or the slide's moving sub-state while the ceiling stays
// low (4 pixels a frame with stage flag 15); the blink timer armed on each way out.
GAME_ROUTINE(kPlayerHurtLow, 66, 0x8010D028, 0x8010D030, not_taken(0x8010D044), label(0x8010D06C),
             not_taken(0x8010D078), not_taken(0x8010D084), label(0x8010D0A0), not_taken(0x8010D0CC),
             label(0x8010D0E8), label(0x8010D104))
{
    ROUTINE_BEGIN
        PLAYER_OPEN();
        PLAYER_CALL(kObjAnimStep, 0x8010D028);
    RESUME(0x8010D028)
        PLAYER_CALL(kObjMove, 0x8010D030);
    RESUME(0x8010D030)
        r[V0] = LOAD8U(r[S0] + kPlayerContact);
        RUN(4);
        GOTO_IF((r[V0] & kContactFloor) != 0, 0x8010D06C);
    NOT_TAKEN(0x8010D044)
        RUN(3);
        r[V0] = 1;
        STORE8(r[S0] + kPlayerAirborne, r[V0]);
        STORE8(r[S0] + kPlayerLowPosture, 0);
        RUN(1);
        r[V0] = kStateFall;
        STORE8(r[S0] + kPlayerState, r[V0]);
        STORE8(r[S0] + kPlayerSubState, 0);
        RUN(2);
        GOTO(0x8010D0E8);
    LABEL(0x8010D06C)
        r[V0] = LOAD8U(r[S0] + kObjFrameParam);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x8010D104);
    NOT_TAKEN(0x8010D078)
        r[V0] = LOAD8U(r[S0] + kPlayerLowCeiling);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x8010D0A0);
    NOT_TAKEN(0x8010D084)
        RUN(2);
        STORE8(r[S0] + kPlayerLowPosture, 0);
        STORE8(r[S0] + kPlayerState, kStateStand);
        STORE8(r[S0] + kPlayerSubState, 0);
        RUN(2);
        GOTO(0x8010D0E8);
    LABEL(0x8010D0A0)
        RUN(2);
        r[V0] = 1;
        STORE8(r[S0] + kPlayerLowPosture, r[V0]);
        RUN(2);
        r[V0] = kStateSlide;
        STORE8(r[S0] + kPlayerState, r[V0]);
        RUN(1);
        r[V0] = kSlideMoving;
        STORE8(r[S0] + kPlayerSubState, r[V0]);
        r[V0] = LOAD8U(kStageFlagFastSlide);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x8010D0E8);
    NOT_TAKEN(0x8010D0CC)
        r[V0] = LOAD32(r[S0] + kObjVx);
        RUN(5);
        STORE32(r[S0] + kObjVx, static_cast<i32>(r[V0]) < 0 ? 0u - kFastSlideSpeed : kFastSlideSpeed);
    LABEL(0x8010D0E8)
        r[V0] = LOAD8U(kStageFlagHurtStill);
        RUN(5);
        STORE8(r[S0] + kPlayerBlinkTimer, blink_time(r[V0]));
    LABEL(0x8010D104)
        PLAYER_CLOSE();
    ROUTINE_END
}

// player_hurt_pushed: 2 pixels a frame to the left (none with stage flag 2) on frames whose
// parameter is 0; on the last entry the free-move state and the blink timer.
GAME_ROUTINE(kPlayerHurtPushed, 39, 0x8010D130, not_taken(0x8010D13C), 0x8010D164, not_taken(0x8010D174),
             label(0x8010D1A0))
{
    ROUTINE_BEGIN
        PLAYER_OPEN();
        PLAYER_CALL(kObjAnimStep, 0x8010D130);
    RESUME(0x8010D130)
        r[V0] = LOAD8U(r[S0] + kObjFrameParam);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x8010D164);
    NOT_TAKEN(0x8010D13C)
        r[V0] = LOAD8U(kStageFlagHurtStill);
        RUN(5);
        STORE32(r[S0] + kObjVx, r[V0] != 0 ? 0 : 0u - kKnockbackSpeed);
        STORE32(r[S0] + kObjVy, 0);
        PLAYER_CALL(kObjMove, 0x8010D164);
    RESUME(0x8010D164)
        GOTO_UNLESS_LAST_ENTRY(3, 0x8010D1A0);
    NOT_TAKEN(0x8010D174)
        RUN(1);
        r[V0] = kStateFreeMove;
        STORE8(r[S0] + kPlayerState, r[V0]);
        STORE8(r[S0] + kPlayerSubState, 0);
        STORE8(r[S0] + kPlayerSubState2, 0);
        r[V0] = LOAD8U(kStageFlagHurtStill);
        RUN(5);
        STORE8(r[S0] + kPlayerBlinkTimer, blink_time(r[V0]));
    LABEL(0x8010D1A0)
        PLAYER_CLOSE();
    ROUTINE_END
}
